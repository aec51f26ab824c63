/*
 * Writes advance titles and cash or bank postings into FIN_TITULO on a connection the caller
 * names. Each business call runs its work in a lambda under ZbChamada, where a thrown ZbFalha
 * becomes a false result, and only then fills its outputs and warns through the callback. Both
 * advance calls collect their data in an AdiantamentoNovo and share GravaAdiantamento; the cash
 * posting reads the payment with its title and inserts its own row. The session context supplies
 * the processing date and the fallback connection, so DLL_AtualizaTAplicacaoFinanceiro01 belongs
 * before them.
 */
#include "platform/libs/ZbFinanceiro01/ZbFinanceiro01.h"

#include <QDate>
#include <cmath>

#include "platform/libs/ZbGeral01/ZbComum.h"
#include "platform/numeracao/Numeracao.h"

namespace {

// Reads "24,12" and "24.12" alike as 24.12. An empty or non-numeric text returns false, and n is
// then not to be used.
bool LeVersaoFinanceiro(const QString& texto, double& n) {
  QString v = texto.trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  n = v.toDouble(&ok);
  return ok;
}

// Output texts of their own: a call fills two of them at once.
const char16_t* DevolveMensagemFinanceiro(const QString& t) {
  // The buffer outlives the call, so the returned pointer holds until the next message on the same
  // thread overwrites it.
  thread_local QString buffer;
  buffer = t;
  return reinterpret_cast<const char16_t*>(buffer.utf16());
}
// Must stay apart from the message buffer: DLL_CriaAdiantamentoTitulo hands out both pointers
// together, and a shared buffer would let the second text destroy the first.
const char16_t* DevolveDuplicataFinanceiro(const QString& t) {
  thread_local QString buffer;
  buffer = t;
  return reinterpret_cast<const char16_t*>(buffer.utf16());
}

// The text lives only while Execute runs, so a receiver that wants to keep it must copy it. A
// missing callback is skipped.
void AvisaFinanceiro(const ZbCallback* cb, const QString& texto) {
  if (cb && cb->Execute) {
    const QString m = QStringLiteral("mtError#$#") + texto;
    cb->Execute(cb->Contexto, reinterpret_cast<const char16_t*>(m.utf16()));
  }
}

// An empty name falls back to the session's connection; a given name wins over it.
QSqlDatabase ConexaoFinanceiro(const char16_t* conexao) {
  const QString nome = ZbTexto(conexao);
  return nome.isEmpty() ? ZbConexaoSessao() : ZbConexao(nome);
}

// Takes the part before the first blank, so "05/03/2026 14:30" is read as 05/03/2026. An empty
// text gives the session's processing date, or today when the session has none; a text that is no
// date throws, which the calls turn into a refusal.
QDate DataFinanceiro(const QString& texto) {
  const QString t = texto.trimmed().section(QLatin1Char(' '), 0, 0);
  if (t.isEmpty()) {
    // The processing date is a count of days from 30/12/1899 with the time as its fraction: 2.75
    // is floored to 2 and gives 01/01/1900.
    if (ZbSessao().DataProcessamento > 0)
      return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(ZbSessao().DataProcessamento)));
    return QDate::currentDate();
  }
  const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) throw ZbFalha(QStringLiteral("Data da operação [%1] inválida para o adiantamento.").arg(texto));
  return d;
}

// Zero and negative codes are written as a typed NULL instead of as a number that refers to
// nothing.
QVariant NuloSeZeroFinanceiro(int v) { return v > 0 ? QVariant(v) : QVariant(QMetaType::fromType<int>()); }

// Everything GravaAdiantamento needs for one advance. The defaults describe a receivable, and
// DLL_CriaAdiantamentoTEF relies on them, as it sets neither PagarReceber nor TipoCobranca.
struct AdiantamentoNovo {
  int Empresa = 0, Revenda = 0, Cliente = 0, Operacao = 0, Banco = 0, Usuario = 0, Origem = 0, Departamento = 0;
  int Condicao = 0;
  double Valor = 0, Taxa = 0;
  QString PagarReceber = QStringLiteral("R"), TipoCobranca = QStringLiteral("C"), Historico, Lote;
  QDate Data;
};

// Writes the advance title and its origin row; returns the number.
int GravaAdiantamento(const QSqlDatabase& db, const AdiantamentoNovo& a) {
  // Both checks come before the number is drawn, so a refused advance writes nothing.
  if (a.Cliente <= 0) throw ZbFalha(QStringLiteral("Cliente do adiantamento não informado."));
  // The negated comparison refuses NaN as well, which a plain "less or equal" test would let pass.
  if (!(a.Valor > 0.004)) throw ZbFalha(QStringLiteral("Valor do adiantamento tem que ser maior que zero."));
  // The customer's advances run as their highest + 1, drawn in the writing transaction.
  const TSerieNumerada serie{
      QStringLiteral("FIN_TITULO"),
      QStringLiteral("TITULO"),
      {QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("TIPO"), QStringLiteral("CLIENTE")},
      {a.Empresa, a.Revenda, QStringLiteral("AD"), a.Cliente},
      QStringLiteral("o adiantamento do cliente %1").arg(a.Cliente)};
  // Rounded to whole cents before it is stored: 10.006 becomes 1000.6, then 1001, then 10.01.
  const double valor = std::round(a.Valor * 100.0) / 100.0;
  // The lambda receives the drawn number and does all the writing under it; the three statements
  // must use the same one, or the title, its origin row and the update would not meet.
  return Numeracao::Grava(db, serie, [&](int titulo) {
    // The order follows the question marks of the insert below; a value added or moved here must
    // move there too, and shifts the history's position 14.
    const QVariantList valores{a.Empresa,
                               a.Revenda,
                               titulo,
                               a.Cliente,
                               a.TipoCobranca,
                               NuloSeZeroFinanceiro(a.Operacao),
                               NuloSeZeroFinanceiro(a.Departamento),
                               NuloSeZeroFinanceiro(a.Banco),
                               NuloSeZeroFinanceiro(a.Usuario),
                               NuloSeZeroFinanceiro(a.Origem),
                               a.Data,
                               a.Data,
                               a.Data,
                               a.PagarReceber,
                               a.Historico.left(2000),
                               valor};
    // One statement and one value list serve both tables, which keeps the title and its origin row
    // equal in key and values.
    for (const char* tabela : {"FIN_TITULO", "FIN_TITULO_ORIGEM"}) {
      ZbExecuta(db,
                QStringLiteral("insert into %1 (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, TIPO_COBRANCA, "
                               "AUTORIZACAO, STATUS, OPERACAO, DEPARTAMENTO, BANCO, USUARIO, ORIGEM, DTA_EMISSAO, "
                               "DTA_VENCIMENTO, DTA_CONTABIL, PAGAR_RECEBER, HISTORICO, VAL_TITULO) values (?, ?, ?, "
                               "'00', 'AD', ?, ?, 'S', 'EM', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(QLatin1String(tabela)),
                [&] {
                  QVariantList v = valores;
                  // Position 14 is the history, counted from 0. The origin table gets at most 200
                  // characters of it, while the title gets up to 2000.
                  if (QLatin1String(tabela) == QLatin1String("FIN_TITULO_ORIGEM")) v[14] = a.Historico.left(200);
                  return v;
                }());
    }
    // Batch, fee and condition go to FIN_TITULO alone, so they are kept out of the shared insert.
    // The key has to repeat the literals '00' and 'AD' written above. An advance made from a
    // payment passes through here too, with a NULL batch, a fee of 0 and a NULL condition.
    ZbExecuta(
        db,
        QStringLiteral("update FIN_TITULO set NUMERO_LOTE_CARTAO = ?, TAXA_ADMINISTRADORA = ?, CONDICAO_PAGAMENTO = ? "
                       "where EMPRESA = ? and REVENDA = ? and TITULO = ? and DUPLICATA = '00' and TIPO = 'AD' and "
                       "CLIENTE = ?"),
        {a.Lote.trimmed().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(a.Lote.trimmed()), a.Taxa,
         NuloSeZeroFinanceiro(a.Condicao), a.Empresa, a.Revenda, titulo, a.Cliente});
  });
}

}  // namespace

extern "C" {

// The versions are compared as plain numbers, not part by part: "24,12" is accepted, but "24.9"
// counts as newer than 24.12 and is refused. The tiny margin keeps both limits inclusive despite
// binary rounding.
bool DLL_InicializaFinanceiro01(const char16_t* VersaoBD, int32_t /*ChaveSessao*/) {
  double n = 0;
  if (!LeVersaoFinanceiro(ZbTexto(VersaoBD), n)) return false;
  return n >= ZBFINANCEIRO01_VERSAO_BD_MINIMA - 1e-9 && n <= ZBFINANCEIRO01_VERSAO_BD_MAXIMA + 1e-9;
}

void DLL_VersaoFinanceiro01(const char16_t** Versao) {
  if (Versao) *Versao = ZbDevolveTexto(QStringLiteral(ZBFINANCEIRO01_VERSAO));
}

void DLL_AtualizaTAplicacaoFinanceiro01(const ZbAplicacao* Aplicacao, const char16_t* Conexao, int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

// Replaces the session context with an empty one, so the processing date and connection given
// before are gone until the next DLL_AtualizaTAplicacaoFinanceiro01.
void DLL_FinalizaFinanceiro01(int32_t /*ChaveSessao*/) { ZbSessao() = ZbContexto(); }

const char16_t* DLL_UltimoErroFinanceiro01(void) { return ZbDevolveTexto(ZbErro()); }

bool DLL_CriaAdiantamentoTEF(const char16_t* cPfConexao, int32_t iPfEmpresa, int32_t iPfRevenda, int32_t iPfOperacao,
                             int32_t iPfCliente, int32_t iPfBanco, int32_t iPfUsuario, const char16_t* sPfNroLote,
                             int32_t /*iPfParcelas*/, int32_t iPfOrigem, int32_t iPfDepartamento, double dPfValor,
                             const char16_t* /*sPfBancoDados*/, const char16_t* sPfHistorico,
                             const char16_t* tPfDataOperacao, int32_t* iPfTitulo, const char16_t** vMensagemErro,
                             const ZbCallback* cbPfMensagem, int32_t /*ChaveSessao*/, int32_t /*iPfOrigemCartao*/,
                             bool /*PixStoneBanking*/, int32_t /*iPfGrupo*/, int32_t /*iPfTransacao*/,
                             int32_t iPfCondPag, double dPfTaxaAdmin) {
  // Declared outside the lambda because that one returns only success; the number comes out
  // through the captured variable.
  int titulo = 0;
  const bool ok = ZbChamada<bool>(false, [&] {
    const QSqlDatabase db = ConexaoFinanceiro(cPfConexao);
    AdiantamentoNovo a;
    a.Empresa = iPfEmpresa;
    a.Revenda = iPfRevenda;
    a.Operacao = iPfOperacao;
    a.Cliente = iPfCliente;
    a.Banco = iPfBanco;
    a.Usuario = iPfUsuario;
    a.Lote = ZbTexto(sPfNroLote);
    a.Origem = iPfOrigem;
    a.Departamento = iPfDepartamento;
    a.Valor = dPfValor;
    a.Historico = ZbTexto(sPfHistorico);
    // An unreadable date throws here, before anything is written.
    a.Data = DataFinanceiro(ZbTexto(tPfDataOperacao));
    a.Condicao = iPfCondPag;
    a.Taxa = dPfTaxaAdmin;
    titulo = GravaAdiantamento(db, a);
    return true;
  });
  // On a refusal the caller's title variable is left untouched, so the return value has to be
  // looked at first.
  if (ok && iPfTitulo) *iPfTitulo = titulo;
  // Set on success too, then to an empty text, so that no earlier message remains in the caller's
  // pointer.
  if (vMensagemErro) *vMensagemErro = DevolveMensagemFinanceiro(ok ? QString() : ZbErro());
  if (!ok) AvisaFinanceiro(cbPfMensagem, ZbErro());
  return ok;
}

bool DLL_CriaAdiantamentoTitulo(const char16_t* pConexao, int32_t pEmpresa, int32_t pRevenda, int32_t pOperacaoPagto,
                                int32_t pNroPagamento, const char16_t* /*pBancoDados*/, const char16_t* pHistorico,
                                const char16_t* pTipo, int32_t* vTitulo, const char16_t** vDuplicata,
                                const char16_t** vMensagemErro, const ZbCallback* cbPfMensagem,
                                int32_t /*ChaveSessao*/) {
  int titulo = 0;
  const bool ok = ZbChamada<bool>(false, [&] {
    const QSqlDatabase db = ConexaoFinanceiro(pConexao);
    // The payment is found by operation and payment number within the company and dealership; its
    // row supplies customer, value, date, department and user of the advance.
    QSqlQuery p = ZbExecuta(db,
                            QStringLiteral("select CLIENTE, VAL_PAGAMENTO, DTA_PAGAMENTO, DEPARTAMENTO, USUARIO from "
                                           "FIN_TITULO_PAGAMENTO where EMPRESA = ? and REVENDA = ? and OPERACAO = ? and "
                                           "NRO_PAGAMENTO = ?"),
                            {pEmpresa, pRevenda, pOperacaoPagto, pNroPagamento});
    if (!p.next())
      throw ZbFalha(QStringLiteral("Pagamento %1 da operação %2 não encontrado para gerar o adiantamento.")
                        .arg(pNroPagamento)
                        .arg(pOperacaoPagto));
    AdiantamentoNovo a;
    a.Empresa = pEmpresa;
    a.Revenda = pRevenda;
    // A null customer reads as 0 and is refused later by GravaAdiantamento, as is a payment of
    // zero or negative value.
    a.Cliente = p.value(0).toInt();
    a.Valor = p.value(1).toDouble();
    // A payment without a date takes the processing date, or today when the session has none.
    a.Data = p.value(2).toDate().isValid() ? p.value(2).toDate() : DataFinanceiro(QString());
    a.Departamento = p.value(3).toInt();
    a.Usuario = p.value(4).toInt();
    a.Operacao = pOperacaoPagto;
    a.Historico = ZbTexto(pHistorico);
    // Only "P", in either case and with blanks around it, makes a payable; every other text, empty
    // included, gives "R". TIPO_COBRANCA follows that choice: "P" for a payable, "C" otherwise.
    const QString tipo = ZbTexto(pTipo).trimmed().toUpper();
    a.PagarReceber = tipo == u"P" ? QStringLiteral("P") : QStringLiteral("R");
    a.TipoCobranca = a.PagarReceber == u"P" ? QStringLiteral("P") : QStringLiteral("C");
    titulo = GravaAdiantamento(db, a);
    return true;
  });
  if (ok && vTitulo) *vTitulo = titulo;
  // Must match the literal '00' that GravaAdiantamento writes as DUPLICATA; after a refusal the
  // text is empty.
  if (vDuplicata) *vDuplicata = DevolveDuplicataFinanceiro(ok ? QStringLiteral("00") : QString());
  if (vMensagemErro) *vMensagemErro = DevolveMensagemFinanceiro(ok ? QString() : ZbErro());
  if (!ok) AvisaFinanceiro(cbPfMensagem, ZbErro());
  return ok;
}

// Reads the payment joined with its title, refuses a missing, worthless or repeated one, then
// inserts the cash title. OperacaoPagamento is bound twice in the query: at 0 or less the first
// test is true and the operation does not filter. RevendaTitulo only finds the payment; the new
// row and both counts belong to Revenda.
bool DLL_LancaCaixaBancos(const char16_t* Conexao, int32_t Empresa, int32_t Revenda, int32_t RevendaTitulo,
                          int32_t Operacao, int32_t OperacaoPagamento, int32_t NrPagamento,
                          const char16_t* /*BancoDados*/, const char16_t* /*TipoIntegracao*/,
                          const char16_t* DataLancamento, const ZbCallback* cbPfMensagem, int32_t pUsuario,
                          double pTitulo, const char16_t* pDuplicata, const char16_t* pTipo, int32_t /*ChaveSessao*/) {
  const bool ok = ZbChamada<bool>(false, [&] {
    const QSqlDatabase db = ConexaoFinanceiro(Conexao);
    const int revendaTitulo = RevendaTitulo > 0 ? RevendaTitulo : Revenda;
    // The title number arrives as a floating value, so it is rounded and not cut: 1233.9999999
    // gives 1234, where a cast would give 1233.
    const int titulo = static_cast<int>(std::llround(pTitulo));
    const QString duplicata = ZbTexto(pDuplicata).trimmed(), tipo = ZbTexto(pTipo).trimmed().toUpper();
    // The payment and the title it paid.
    QSqlQuery p = ZbExecuta(
        db,
        QStringLiteral("select P.CLIENTE, P.VAL_PAGAMENTO, P.DEPARTAMENTO, T.PAGAR_RECEBER, T.CAIXA, T.BANCO from "
                       "FIN_TITULO_PAGAMENTO P join FIN_TITULO T on T.EMPRESA = P.EMPRESA and T.REVENDA = P.REVENDA "
                       "and T.TITULO = P.TITULO and T.DUPLICATA = P.DUPLICATA and T.CLIENTE = P.CLIENTE and T.TIPO = "
                       "P.TIPO where P.EMPRESA = ? and P.REVENDA = ? and P.TITULO = ? and P.DUPLICATA = ? and P.TIPO = "
                       "? and P.NRO_PAGAMENTO = ? and (? <= 0 or P.OPERACAO = ?)"),
        {Empresa, revendaTitulo, titulo, duplicata, tipo, NrPagamento, OperacaoPagamento, OperacaoPagamento});
    if (!p.next())
      throw ZbFalha(QStringLiteral("Pagamento %1 do título %2-%3 (%4) não encontrado para o lançamento de caixa.")
                        .arg(NrPagamento)
                        .arg(titulo)
                        .arg(duplicata, tipo));
    const int cliente = p.value(0).toInt();
    // Rounding to cents comes before the test for no value: a payment of 0.004 becomes 0.00 and is
    // refused, while 0.01 passes.
    const double valor = std::round(p.value(1).toDouble() * 100.0) / 100.0;
    if (!(std::abs(valor) > 0.001))
      throw ZbFalha(QStringLiteral("Pagamento %1 do título %2-%3 sem valor para o lançamento de caixa.")
                        .arg(NrPagamento)
                        .arg(titulo)
                        .arg(duplicata));
    // Money comes in for a receivable, goes out for a payable; a negative payment turns it.
    bool entra = p.value(3).toString().trimmed() != u"P";
    // A payment of -50.00 on a receivable is thus posted as 50.00 with "P": the sign goes into the
    // direction, since the stored value is absolute.
    if (valor < 0) entra = !entra;
    // This text is also the key of the check for a repeated posting. With other wording, rows
    // already written would no longer be recognised and the payment could be posted twice.
    const QString historico = QStringLiteral("Lançamento de caixa/bancos do pagamento %1 do título %2-%3 %4")
                                  .arg(NrPagamento)
                                  .arg(titulo)
                                  .arg(duplicata, tipo);
    // Once only: the same payment under the same operation.
    if (ZbEscalar(db,
                  QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = ? and REVENDA = ? and TIPO = 'CX' "
                                 "and OPERACAO = ? and HISTORICO = ?"),
                  {Empresa, Revenda, Operacao, historico})
            .toInt() > 0)
      throw ZbFalha(QStringLiteral("Pagamento %1 do título %2-%3 já lançado no caixa na operação %4.")
                        .arg(NrPagamento)
                        .arg(titulo)
                        .arg(duplicata)
                        .arg(Operacao));
    // Counts the customer's cash titles under this title number: two existing rows give 3, stored
    // as "03".
    const int proxima =
        ZbEscalar(db,
                  QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = ? and REVENDA = ? and TIPO = 'CX' and "
                                 "TITULO = ? and CLIENTE = ?"),
                  {Empresa, Revenda, titulo, cliente})
            .toInt() +
        1;
    // One date fills issue, accounting, due and last change alike.
    const QDate data = DataFinanceiro(ZbTexto(DataLancamento));
    // Columns 4, 5 and 2 of the payment query are CAIXA, BANCO and DEPARTAMENTO; reordering that
    // select would put them in the wrong fields. They are passed on as read, nulls included.
    ZbExecuta(db,
              QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, CLIENTE, VAL_TITULO, "
                             "STATUS, PAGAR_RECEBER, TIPO_COBRANCA, AUTORIZACAO, OPERACAO, CAIXA, BANCO, DEPARTAMENTO, "
                             "USUARIO, DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, DTA_ULTIMA_ALTERACAO, HISTORICO) "
                             "values (?, ?, ?, ?, 'CX', ?, ?, 'PT', ?, 'C', 'S', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {Empresa, Revenda, titulo, QString::asprintf("%02d", proxima), cliente, std::abs(valor),
               entra ? QStringLiteral("R") : QStringLiteral("P"), Operacao, p.value(4), p.value(5), p.value(2),
               NuloSeZeroFinanceiro(pUsuario), data, data, data, data,
               historico});
    return true;
  });
  // With no message argument here, the reason reaches the caller through the callback or
  // DLL_UltimoErroFinanceiro01.
  if (!ok) AvisaFinanceiro(cbPfMensagem, ZbErro());
  return ok;
}

}  // extern "C"
