// The planning of a return note's settlement: one planner per kind of payment condition fills the
// lists of the settlement context from the titles of the source note and the current condition
// row of the return note.
#include "finance/NotaFiscalDevolucao.h"

#include <cmath>

#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SQLDataSet.h"
#include "util/QelUtils.h"

namespace {

// The planner created last. The constructor sets it and the destructor clears it; the object is
// not owned through this pointer.
TNotaFiscalDevolucao* gNotaFiscalDevolucaoAtual = nullptr;

using TFin = TdmIntegracaoFinanceiraServer;

// Amounts are doubles, so they are compared with a tolerance of a tenth of a cent. A difference of
// 0.0005 counts as equal, and a remainder of 0.0005 counts as nothing left.
constexpr double kTolDevolucao = 0.001;
bool AcimaDeZeroDevolucao(double v) { return v > kTolDevolucao; }
bool IguaisDevolucao(double a, double b) { return std::abs(a - b) <= kTolDevolucao; }

// The open balance of the title of alias A: value less payments and, with returns, less returns.
QString SaldoAbertoDevolucao(const char* a, bool comDevolucoes) {
  // Ties a row X of the payment or return table to the title by its six key columns. The title's
  // own alias must therefore not be X.
  const QString chave = QStringLiteral(
                            "X.EMPRESA = %1.EMPRESA and X.REVENDA = %1.REVENDA and X.TITULO = %1.TITULO and X.DUPLICATA "
                            "= %1.DUPLICATA and X.CLIENTE = %1.CLIENTE and X.TIPO = %1.TIPO")
                            .arg(QLatin1String(a));
  // Yields SQL text, not a number. A title without payments has a null sum, which coalesce turns
  // into 0. For a title of 1000 with 300 paid and 200 returned, the balance is 700 without returns
  // and 500 with them. The outer brackets let callers add further terms to it.
  QString s = QStringLiteral("(coalesce(%1.VAL_TITULO, 0) - coalesce((select sum(X.VAL_PAGAMENTO) from "
                             "FIN_TITULO_PAGAMENTO X where %2), 0)")
                  .arg(QLatin1String(a), chave);
  if (comDevolucoes)
    s += QStringLiteral(" - coalesce((select sum(X.VAL_DEVOLUCAO) from FIN_DEVOLUCAO X where %1), 0)").arg(chave);
  return s + QStringLiteral(")");
}

// The condition rows of the source note MC that take part (operation kind not "S").
const char* const kCondicaoOrigemDevolucao =
    "OC.EMPRESA = MC.EMPRESA and OC.REVENDA = MC.REVENDA and OC.OPERACAO = MC.FATOPERACAO and (OC.TIPO_OPERACAO is "
    "null or OC.TIPO_OPERACAO <> 'S')";

// The source note MC of the session company and dealership, billed.
const char* const kNotaOrigemDevolucao =
    "MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and MC.FATOPERACAO = :FATOPERACAO and MC.STATUS = 'F'";

// Gives the word null as text when the value is blank. The planned titles carry some optional
// columns in this form, and NumeroOuMenosUm reads the word back as -1.
QString TextoOuNullDevolucao(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("null") : v.trimmed(); }

// Zero is treated like an empty column: both become the word null, while 7 becomes "7".
QString NumeroNaoZeroOuNullDevolucao(const TDataSet& ds, const char* campo) {
  if (TFin::Nulo(ds, campo) || TFin::Int(ds, campo) == 0) return QStringLiteral("null");
  return QString::number(TFin::Int(ds, campo));
}

// The columns every title read of a return note's planners has.
TTituloOrigem TituloOrigemDaLinha(const TDataSet& l) {
  // The query behind the row must select all the columns read here. Status, condition and amounts
  // keep their defaults until the calling planner sets them.
  TTituloOrigem t;
  t.Empresa = TFin::Int(l, "EMPRESA");
  t.Revenda = TFin::Int(l, "REVENDA");
  t.Titulo = TFin::Int(l, "TITULO");
  t.Duplicata = TFin::Txt(l, "DUPLICATA");
  t.Cliente = TFin::Int(l, "CLIENTE");
  t.Tipo = TFin::Txt(l, "TIPO");
  t.Caixa = TFin::Txt(l, "CAIXA");
  t.Banco = TFin::Txt(l, "BANCO");
  t.Origem = TFin::Txt(l, "ORIGEM");
  t.TipoCobranca = TFin::Txt(l, "TIPO_COBRANCA");
  t.Operacao = TFin::Int(l, "OPERACAO");
  return t;
}

}  // namespace

// Null while no planner exists.
TNotaFiscalDevolucao* NotaFiscalDevolucaoAtual() { return gNotaFiscalDevolucaoAtual; }

// Converts text to a number and gives -1 for anything that is not an integer in range: " 12 "
// gives 12, while an empty text or the word "null" gives -1.
int NumeroOuMenosUm(const QString& Texto) {
  bool ok = false;
  const int n = Texto.trimmed().toInt(&ok);
  return ok ? n : -1;
}

// Keeps plain pointers to the module and the application, so both must outlive the planner.
// FLinhas is the one row buffer that the loading methods take turns with: each fills it, walks it
// and closes it, so none of them may call another while its loop is running.
TNotaFiscalDevolucao::TNotaFiscalDevolucao(TdmIntegracaoFinanceiraServer* Modulo, TAplicacao* Apl, int AEmpresa,
                                           int ARevenda)
    : dmIntegracaoFinanceiraServer(Modulo),
      Aplicacao(Apl),
      Empresa(AEmpresa),
      Revenda(ARevenda),
      FLinhas(std::make_unique<TClientDataSet>()) {
  gNotaFiscalDevolucaoAtual = this;
}

TNotaFiscalDevolucao::~TNotaFiscalDevolucao() {
  // Clears the pointer only if it still names this object, so that destroying an older planner
  // does not hide a newer one.
  if (gNotaFiscalDevolucaoAtual == this) gNotaFiscalDevolucaoAtual = nullptr;
}

// Chooses the planner by the kind of the condition, ignoring case and outer blanks; a kind not
// listed plans nothing. Calls for one return note build on each other: "ADT" adds to the module's
// ValorAdTroco, which a later "F" or "N" call spends, so the advances must be loaded before the
// titles they are to pay.
void TNotaFiscalDevolucao::ProcessaDevolucaoAutomatica(const QString& Tipo, int FatOperacaoOriginal,
                                                       TDBXCallback* cbPfMensagem) {
  const QString t = Tipo.trimmed().toUpper();
  if (t == u"ADT") CarregaAdiantamentosTroca(FatOperacaoOriginal, cbPfMensagem);
  if (t == u"F" || t == u"N") CarregaTitulosFinanceiros(FatOperacaoOriginal, cbPfMensagem);
  if (t == u"P") GeraDiferencaCondicao();
  if (t == u"T") CarregaTitulosCartao(FatOperacaoOriginal);
  if (t == u"FC") CarregaTitulosFormulaCusteio(FatOperacaoOriginal, cbPfMensagem);
}

// Finds the OPERACAO of the billed source note from its FATOPERACAO. The result is 0 when the
// query yields no value.
int TNotaFiscalDevolucao::OperacaoOrigem(int FatOperacaoOriginal) {
  return dmIntegracaoFinanceiraServer
      ->Escalar(QStringLiteral("select MC.OPERACAO from FAT_MOVIMENTO_CAPA MC where ") +
                    QLatin1String(kNotaOrigemDevolucao),
                {Empresa, Revenda, FatOperacaoOriginal})
      .toInt();
}

// Collects the source note's titles of type 'AD' that match a negative condition row, and adds
// their balances to the module's ValorAdTroco. It plans no return amounts itself.
void TNotaFiscalDevolucao::CarregaAdiantamentosTroca(int FatOperacaoOriginal, TDBXCallback* /*cbPfMensagem*/) {
  TFin& m = *dmIntegracaoFinanceiraServer;
  TClientDataSet& l = *FLinhas;
  // A condition row of -500 is matched with a title of 500: the two are paired by value, not by
  // condition code. The inner grouping reduces conditions of equal value to one row, taking the
  // highest code, so that a title is not listed once per condition. Titles that have a 'CR' title
  // with the same number, duplicate and customer are left out, and the balance counts payments but
  // not returns.
  m.CarregaCds(
      l,
      QStringLiteral(
          "select distinct T.EMPRESA, T.REVENDA, T.TITULO, T.DUPLICATA, T.CLIENTE, T.TIPO, T.OPERACAO, T.STATUS, "
          "T.TIPO_COBRANCA, T.DEPARTAMENTO, T.BANCO, T.CAIXA, T.ORIGEM, C.CONDICAO, CP.DES_CONDICAO, "
          "CP.DEVOLUCAO_AUTOMATICA, %1 as SALDO from FIN_TITULO T join FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = "
          "T.EMPRESA and MC.REVENDA = T.REVENDA and MC.OPERACAO = T.OPERACAO join (select OC.EMPRESA, OC.REVENDA, "
          "OC.OPERACAO, OC.VAL_OPERACAO_CONDICAO, OC.TIPO_OPERACAO, max(OC.CONDICAO) as CONDICAO from "
          "FAT_OPERACAO_CONDICAO OC where OC.TIPO_OPERACAO is null or OC.TIPO_OPERACAO <> 'S' group by OC.EMPRESA, "
          "OC.REVENDA, OC.OPERACAO, OC.VAL_OPERACAO_CONDICAO, OC.TIPO_OPERACAO) C on C.EMPRESA = MC.EMPRESA and "
          "C.REVENDA = MC.REVENDA and C.OPERACAO = MC.FATOPERACAO and C.VAL_OPERACAO_CONDICAO < 0 and "
          "C.VAL_OPERACAO_CONDICAO = -T.VAL_TITULO join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = C.EMPRESA and "
          "CP.CONDICAO = C.CONDICAO and CP.TIPO_PAGTO = 'A' where %2 and T.TIPO = 'AD' and T.PROPOSTA is null and "
          "coalesce(T.STATUS, '') <> 'CA' and not exists (select 1 from FIN_TITULO X where X.EMPRESA = T.EMPRESA and "
          "X.REVENDA = T.REVENDA and X.TITULO = T.TITULO and X.DUPLICATA = T.DUPLICATA and X.CLIENTE = T.CLIENTE and "
          "X.TIPO = 'CR') order by T.TIPO")
          .arg(SaldoAbertoDevolucao("T", false), QLatin1String(kNotaOrigemDevolucao)),
      {Empresa, Revenda, FatOperacaoOriginal});
  // Read once before the loop, because it belongs to the return note's current condition row and
  // not to the titles.
  const bool peloTitulo = TFin::Txt(*m.cdsCondicoesNota, "INT_CONTABIL_DEV") == u"T";
  for (l.First(); !l.Eof(); l.Next()) {
    TTituloOrigem t = TituloOrigemDaLinha(l);
    t.Condicao = TFin::Int(l, "CONDICAO");
    t.DescricaoCondicao = TFin::Txt(l, "DES_CONDICAO");
    t.Departamento = TFin::Int(l, "DEPARTAMENTO");
    t.Status = TFin::Txt(l, "STATUS");
    t.DevolucaoAutomatica = TFin::Txt(l, "DEVOLUCAO_AUTOMATICA") == u"S";
    t.ValorPagamento = TFin::Num(l, "SALDO");
    t.IntegraPeloTitulo = peloTitulo;
    // Adds to what is already there: balances of 300 and 200 raise the pool by 500. Nothing here
    // resets it.
    m.ValorAdTroco += t.ValorPagamento;
    AdiantamentosTrocoNaTroca.Add(t);
  }
  l.Close();
}

// Spreads the value of the current condition row over the source note's card titles, in order of
// duplicate, until it is used up. Whatever the titles cannot absorb becomes a difference title.
void TNotaFiscalDevolucao::CarregaTitulosCartao(int FatOperacaoOriginal) {
  TFin& m = *dmIntegracaoFinanceiraServer;
  TClientDataSet& l = *FLinhas;
  TClientDataSet& cond = *m.cdsCondicoesNota;
  // A title qualifies when its own condition is one of the source note's conditions and is of card
  // kind. The select is distinct because the source note may hold the same condition in several
  // rows, which would repeat the title.
  const bool achou = m.CarregaCds(
      l,
      QStringLiteral("select distinct T.EMPRESA, T.REVENDA, T.TITULO, T.DUPLICATA, T.CLIENTE, T.TIPO, T.STATUS, "
                     "T.CAIXA, T.BANCO, T.ORIGEM, T.TIPO_COBRANCA, T.OPERACAO, %1 as SALDO from FIN_TITULO T join "
                     "FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = T.EMPRESA and MC.REVENDA = T.REVENDA and MC.OPERACAO = "
                     "T.OPERACAO join FAT_OPERACAO_CONDICAO OC on %2 and OC.CONDICAO = T.CONDICAO join "
                     "FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = OC.EMPRESA and CP.CONDICAO = OC.CONDICAO and "
                     "CP.TIPO_PAGTO in ('T', 'Q') and CP.TIPO_CARTAO = 'C' where %3 and T.TIPO = 'CT' and "
                     "T.ORIGEM_FORMULA_CUSTEIO is null and coalesce(T.STATUS, '') <> 'CA' order by T.TIPO, "
                     "T.DUPLICATA")
          .arg(SaldoAbertoDevolucao("T", true), QLatin1String(kCondicaoOrigemDevolucao),
               QLatin1String(kNotaOrigemDevolucao)),
      {Empresa, Revenda, FatOperacaoOriginal});
  // When the load reports nothing, the method ends here and no difference title is planned either.
  if (!achou) {
    l.Close();
    return;
  }
  // What is still to be returned. For a condition of 500 and two titles of 300, the first title
  // takes 300 and leaves 200, and the second takes the last 200.
  double b = TFin::Num(cond, "VAL_OPERACAO_CONDICAO");
  bool esgotado = false;
  for (l.First(); !l.Eof(); l.Next()) {
    TTituloOrigem t = TituloOrigemDaLinha(l);
    t.Status = TFin::Txt(l, "STATUS");
    t.Condicao = TFin::Int(cond, "CONDICAO");
    t.DescricaoCondicao = TFin::Txt(cond, "DES_CONDICAO");
    t.DevolucaoAutomatica = true;
    const double saldo = TFin::Num(l, "SALDO");
    // Once the value is used up, or when a title has no balance, the title is still added to the
    // list, but with no return planned for it.
    if (!esgotado && AcimaDeZeroDevolucao(saldo)) {
      t.Devolver = true;
      // The tolerance makes a remainder that equals the balance up to rounding count as a full
      // return.
      if (b < saldo - kTolDevolucao) {
        t.ValorDevolucao = b;
        // A partial return leaves the title in the status it had.
        t.StatusDevolucao = t.Status;
        esgotado = true;
      } else {
        t.ValorDevolucao = saldo;
        // A full return ends an 'EM' title as 'DE' and a title in another status as 'PT'.
        t.StatusDevolucao = t.Status == u"EM" ? QStringLiteral("DE") : QStringLiteral("PT");
        b -= saldo;
        if (!AcimaDeZeroDevolucao(b)) esgotado = true;
      }
      t.HistoricoDevolucao = QStringLiteral("Devolução efetuada no processo de devolução automática.");
    }
    TitulosCartao.Add(t);
  }
  // After the loop, a remainder goes to a new title: a condition of 500 against titles worth 300
  // plans a difference of 200.
  l.Close();
  if (!esgotado && AcimaDeZeroDevolucao(b)) PlanejaTituloDiferenca(b, u'T', nullptr);
}

void TNotaFiscalDevolucao::GeraDiferencaCondicao() {
  // Puts the whole condition value into one new title, without looking at the titles of the source
  // note.
  PlanejaTituloDiferenca(TFin::Num(*dmIntegracaoFinanceiraServer->cdsCondicoesNota, "VAL_OPERACAO_CONDICAO"), u'P',
                         nullptr);
}

// Plans the return of the source note's own titles against the current condition row, helped by
// the advances in ValorAdTroco. It reads the parameters, loads the titles in the customer's order,
// handles the aggregated-discount titles first, then spreads the condition value over the others
// and puts any remainder into a difference title. Besides planning, it can write: the discount
// titles' payments are reversed in the database at once.
void TNotaFiscalDevolucao::CarregaTitulosFinanceiros(int FatOperacaoOriginal, TDBXCallback* cbPfMensagem) {
  TFin& m = *dmIntegracaoFinanceiraServer;
  TClientDataSet& l = *FLinhas;
  TClientDataSet& cond = *m.cdsCondicoesNota;
  TClientDataSet& nota = *m.cdsInformacaoNota;
  // 1. Parameters.
  bool abertos = false, ad = false, cp = true;
  {
    // With no parameter row the defaults above stand. A null type acts like type 1 (cp), type 2
    // sets ad, and another number sets neither.
    TSQLDataSet& p = m.Abre(*m.sdsParametro,
                            QStringLiteral("select DEVOLUCAO_AUTOMATICA_ABERTOS, TIPO_DEVOLUCAO_AUTOMATICA from "
                                           "FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            {Empresa, Revenda});
    if (!p.Eof()) {
      abertos = TFin::Txt(p, "DEVOLUCAO_AUTOMATICA_ABERTOS") == u"S";
      ad = !TFin::Nulo(p, "TIPO_DEVOLUCAO_AUTOMATICA") && TFin::Int(p, "TIPO_DEVOLUCAO_AUTOMATICA") == 2;
      cp = TFin::Nulo(p, "TIPO_DEVOLUCAO_AUTOMATICA") || TFin::Int(p, "TIPO_DEVOLUCAO_AUTOMATICA") == 1;
    }
    p.Close();
  }
  QString novos, usados;
  {
    // Two condition codes, either of which marks a title as an aggregated discount in the steps
    // below. An empty code marks nothing.
    TSQLDataSet& p = m.Abre(*m.sdsParametro,
                            QStringLiteral("select DESC_AGREGADO_CON_PAG_NOVOS, DESC_AGREGADO_CON_PAG_USADOS from "
                                           "VEI_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            {Empresa, Revenda});
    if (!p.Eof()) {
      novos = TFin::Txt(p, "DESC_AGREGADO_CON_PAG_NOVOS");
      usados = TFin::Txt(p, "DESC_AGREGADO_CON_PAG_USADOS");
    }
    p.Close();
  }
  // 2. The titles, in the customer's order.
  QString ordem = m.Escalar(QStringLiteral("select COMO_ABATER_TITULOS_DEVOLUCAO from FAT_CLIENTE where CLIENTE = "
                                           ":CLIENTE"),
                            {TFin::Int(nota, "CLIENTE")})
                      .toString()
                      .trimmed();
  // A customer without a setting gets "C", ascending duplicates; "D" means descending. Another
  // value ends the method with nothing planned.
  if (ordem.isEmpty()) ordem = QStringLiteral("C");
  if (ordem != u"C" && ordem != u"D") return;
  // Ties a vehicle or item row X to the note header MC; numeroNota uses it for both tables.
  const QString linhaNota = QStringLiteral(
      "X.EMPRESA = MC.EMPRESA and X.REVENDA = MC.REVENDA and X.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and "
      "X.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and X.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and X.CONTADOR = "
      "MC.CONTADOR");
  // Requires the title's number to be the note's own number. That number is taken from the vehicle
  // rows or, when there are none, from the item rows.
  const auto numeroNota = [&](const char* a) {
    return QStringLiteral("%1.TITULO = coalesce((select max(X.NUMERO_NOTA_FISCAL) from FAT_MOVIMENTO_VEICULO X where "
                          "%2), (select max(X.NUMERO_NOTA_FISCAL) from FAT_MOVIMENTO_ITEM X where %2))")
        .arg(QLatin1String(a), linhaNota);
  };
  // Both halves of the union use this list, so their columns line up. The final order by refers to
  // positions: 6 is TIPO, 3 is TITULO and 4 is DUPLICATA, so a column added before these changes
  // the order in which titles are consumed. TomaTitulosDe is given the text up to the last " order
  // by ", which must therefore stay the final clause.
  const QString colunas = QStringLiteral(
      "%1.EMPRESA, %1.REVENDA, %1.TITULO, %1.DUPLICATA, %1.CLIENTE, %1.TIPO, %1.DEPARTAMENTO, %1.TIPO_COBRANCA, "
      "OC.CONDICAO, CP.DES_CONDICAO as DESCRICAO_CONDICAO, OC.VAL_OPERACAO_CONDICAO as VALOR_CONDICAO, %2 as SALDO, "
      "%1.STATUS, %1.CAIXA, %1.BANCO, %1.ORIGEM, %1.OPERACAO");
  // Both sets bind the note's key by name (one value each).
  const QString sql =
      QStringLiteral(
          "select %1 from FIN_TITULO T join FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = T.EMPRESA and MC.REVENDA = "
          "T.REVENDA and MC.OPERACAO = T.OPERACAO join FAT_OPERACAO_CONDICAO OC on %3 and OC.CONDICAO = T.CONDICAO "
          "join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = OC.EMPRESA and CP.CONDICAO = OC.CONDICAO and CP.TIPO_PAGTO "
          "in ('F', 'N') where %4 and T.ORIGEM_FORMULA_CUSTEIO is null and coalesce(T.STATUS, '') <> 'CA' and %5 "
          "union all select %2 from FIN_TITULO AD join FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = AD.EMPRESA and "
          "MC.REVENDA = AD.REVENDA and MC.OPERACAO = AD.OPERACAO join FIN_TITULO CR on CR.EMPRESA = AD.EMPRESA and "
          "CR.REVENDA = AD.REVENDA and CR.CLIENTE = AD.CLIENTE and CR.PROPOSTA = AD.PROPOSTA and CR.TIPO = 'CR' and "
          "coalesce(CR.STATUS, '') <> 'CA' join FAT_OPERACAO_CONDICAO OC on %3 join FAT_CONDICAO_PAGAMENTO CP on "
          "CP.EMPRESA = OC.EMPRESA and CP.CONDICAO = OC.CONDICAO and CP.TIPO_PAGTO = 'B' where %4 and AD.TIPO = "
          "'AD' and coalesce(AD.STATUS, '') <> 'CA' and %6 order by 6, 3, %7")
          .arg(colunas.arg(QStringLiteral("T"), SaldoAbertoDevolucao("T", true)),
               colunas.arg(QStringLiteral("CR"), SaldoAbertoDevolucao("CR", true)),
               QLatin1String(kCondicaoOrigemDevolucao), QLatin1String(kNotaOrigemDevolucao), numeroNota("T"),
               numeroNota("CR"), ordem == u"D" ? QStringLiteral("4 desc") : QStringLiteral("4"));
  // The source note's titles are this return note's before their balances are read: a second
  // return (or a payment) of the same titles at the same time waits here, then reads what the
  // first one wrote.
  if (!m.TomaTitulosDe(sql.left(sql.lastIndexOf(QLatin1String(" order by "))), {Empresa, Revenda, FatOperacaoOriginal}))
    return;
  // The first half gives the titles of the note's operation under conditions 'F' and 'N'. The
  // second starts from the operation's 'AD' titles and, for a condition of kind 'B', takes the
  // 'CR' title of the same customer and proposal. That half does not tie the title to one
  // condition, so it can repeat a title.
  m.CarregaCds(l, sql, {Empresa, Revenda, FatOperacaoOriginal});

  const bool peloTitulo = TFin::Txt(cond, "INT_CONTABIL_DEV") == u"T";
  // Kept unchanged beside v, which counts down, because the rule for a condition of value zero has
  // to see the original amount.
  const double valorCondicao = TFin::Num(cond, "VAL_OPERACAO_CONDICAO");
  double v = valorCondicao;
  bool esgotado = false;
  // An empty parameter must not match, or titles without a condition code would be treated as
  // discounts.
  const auto agregado = [&](const QString& condicao) {
    return (!novos.isEmpty() && condicao == novos) || (!usados.isEmpty() && condicao == usados);
  };
  // The condition code and text come from the return note's current row, not from the row the
  // title was sold under.
  const auto itemDaLinha = [&] {
    TTituloOrigem t = TituloOrigemDaLinha(l);
    t.Departamento = TFin::Int(l, "DEPARTAMENTO");
    t.Condicao = TFin::Int(cond, "CONDICAO");
    t.DescricaoCondicao = TFin::Txt(cond, "DES_CONDICAO");
    t.DevolucaoAutomatica = true;
    t.IntegraPeloTitulo = peloTitulo;
    return t;
  };
  // 3. Aggregated-discount titles: their payments reversed, returned whole.
  for (l.First(); !l.Eof(); l.Next()) {
    // This pass takes the discount titles and the next one takes the rest. It runs first because
    // each reversal lowers v by the payments it undoes, and the next pass spreads what is left:
    // with v at 1000 and 400 reversed, 600 remains.
    if (!agregado(TFin::Txt(l, "CONDICAO"))) continue;
    TTituloOrigem t = itemDaLinha();
    EstornaPagamentos(t.Empresa, t.Revenda, t.Tipo, t.Duplicata, t.Cliente, QString::number(t.Titulo), t.Origem, v,
                      cbPfMensagem);
    // 'EM' is the status a reversal writes to the title, so the plan starts from it and not from
    // the status read earlier.
    t.Status = QStringLiteral("EM");
    t.StatusDevolucao = QStringLiteral("DE");
    // The amount is the value of the source condition. The balance in the row was read before the
    // reversal and would still have the payments deducted.
    t.ValorDevolucao = TFin::Num(l, "VALOR_CONDICAO");
    t.ValorPagamento = 0;
    TitulosFatDupFinanADCR.Add(t);
  }
  // 4. Every other title, in order.
  QString chaveAnterior;
  for (l.First(); !l.Eof(); l.Next()) {
    if (agregado(TFin::Txt(l, "CONDICAO"))) continue;
    TTituloOrigem t = itemDaLinha();
    // The separators keep neighbouring numbers apart: without them 1 and 23 would give the same
    // text as 12 and 3.
    const QString chave = QStringLiteral("%1|%2|%3|%4|%5|%6")
                              .arg(t.Empresa)
                              .arg(t.Revenda)
                              .arg(t.Titulo)
                              .arg(t.Duplicata)
                              .arg(t.Cliente)
                              .arg(t.Tipo);
    // Drops the repeats that the union can produce. Comparing with the previous key is enough for
    // rows that the sort has placed side by side.
    if (chave == chaveAnterior) continue;
    chaveAnterior = chave;
    const double saldo = TFin::Num(l, "SALDO");
    // x is the part of the balance still unplanned when an earlier condition row has already used
    // this title; it stays 0 for a title not met before. s drops to 0 in that case and later marks
    // the title as completed.
    double x = 0, s = saldo;
    bool pular = false;
    for (int i = 0; i < TitulosPagoOuDevolvido.Count(); ++i) {
      // Taken by reference, because the stored entry is raised below.
      TTituloPagoOuDevolvido& p = TitulosPagoOuDevolvido.GetTituloPagoOuDevolvido(i);
      if (p.Empresa != t.Empresa || p.Revenda != t.Revenda || p.Titulo != t.Titulo || p.Duplicata != t.Duplicata ||
          p.Cliente != t.Cliente || p.Tipo != t.Tipo)
        continue;
      // Earlier rows have already planned the whole balance, so the title is not listed again.
      if (IguaisDevolucao(p.ValorPago + p.ValorDevolvido, saldo)) {
        pular = true;
      } else {
        // With a balance of 1000 and 400 planned earlier, x is 600. The stored entry then adds up
        // to 1000, so the next condition row will skip this title.
        x = saldo - (p.ValorPago + p.ValorDevolvido);
        p.ValorDevolvido += x;
        s = 0;
      }
      break;
    }
    if (pular) continue;
    t.Status = TFin::Txt(l, "STATUS");
    t.ValorDevolucao = t.ValorPagamento = 0;
    // A title gets amounts only while the condition has value left and the title has a balance.
    // With parameter type 2 and the open-titles option on, 'CR' titles get none. A title that
    // fails the test is still listed, with both amounts at zero.
    if (!esgotado && AcimaDeZeroDevolucao(saldo) && !(ad && abertos && t.Tipo == u"CR")) {
      // a is the advance pool, and y is how much of the title this row settles: the part left over
      // from earlier rows if there is one, else the whole balance if v covers it, else v.
      const double a = m.ValorAdTroco;
      const bool cobre = v >= saldo - kTolDevolucao;
      const double y = AcimaDeZeroDevolucao(x) ? x : cobre ? saldo : v;
      // The pool alone covers y, so the advance pays it all and nothing is returned. For a pool of
      // 900 and y of 800, the payment is 800 and 100 stays in the pool.
      if (a - y > kTolDevolucao) {
        t.ValorDevolucao = 0;
        t.ValorPagamento = y;
      } else {
        // The advance is spent first and the rest is returned. With v at 1000, a balance of 800
        // and a pool of 300, the title is paid 300 and returned 500.
        t.ValorPagamento = a;
        t.ValorDevolucao = y - a;
        if (!cobre && !AcimaDeZeroDevolucao(x)) {
          // The whole remaining condition is returned; what the advance pays is what the title
          // still owes after it, so that the title is never settled beyond its balance.
          t.ValorDevolucao = v;
          // With v at 500, a balance of 800 and a pool of 400, the return is 500 and the advance
          // pays only the 300 still owed; the other 100 stays in the pool.
          t.ValorPagamento = std::max(0.0, std::min(a, saldo - v));
        }
      }
      // Rounded before the pool and v are reduced, so that both fall by exactly the amounts
      // planned.
      t.ValorPagamento = TFin::Arredonda2(t.ValorPagamento);
      t.ValorDevolucao = TFin::Arredonda2(t.ValorDevolucao);
      // The next title, or the next condition row, finds only what this one left.
      m.ValorAdTroco -= t.ValorPagamento;
      t.HistoricoDevolucao = QStringLiteral("Devolução efetuada no processo de devolução automática.");
      const bool pago = AcimaDeZeroDevolucao(t.ValorPagamento), devolvido = AcimaDeZeroDevolucao(t.ValorDevolucao);
      if (cobre) {
        // When the condition covers the balance, a title settled by the advance alone becomes
        // 'PT'; as soon as some of it is returned it becomes 'DE'.
        t.StatusDevolucao = pago && !devolvido ? QStringLiteral("PT") : QStringLiteral("DE");
      } else if (IguaisDevolucao(s, 0) || IguaisDevolucao(t.ValorPagamento + t.ValorDevolucao, saldo)) {
        // The condition alone did not cover the balance, but the title is complete all the same:
        // either earlier rows planned the other part, or payment and return together reach the
        // balance, as with 300 and 500 on a title of 800.
        t.StatusDevolucao = QStringLiteral("DE");
      } else if (pago) {
        t.StatusDevolucao = QStringLiteral("PP");
      } else {
        // Reached when nothing is paid by the advance and the return falls short. The balance is
        // read again from the database for the comparison: a return of 500 on an open 800 gives
        // 'PP'.
        const double saldoTitulo =
            SaldoTitulo(t.Empresa, t.Revenda, t.Tipo, t.Duplicata, t.Cliente, QString::number(t.Titulo));
        t.StatusDevolucao = IguaisDevolucao(t.ValorDevolucao, saldoTitulo) ? QStringLiteral("EM") : QStringLiteral("PP");
      }
      // Only the returned part uses up the condition; what the advance pays does not. After a
      // payment of 300 and a return of 500, a v of 1000 falls to 500.
      v -= t.ValorDevolucao;
      if (!AcimaDeZeroDevolucao(v)) esgotado = true;
      // Remembers the amounts under the title's full key, so that a later condition row of the
      // same return can tell what is already planned for it.
      TTituloPagoOuDevolvido p;
      p.Empresa = t.Empresa;
      p.Revenda = t.Revenda;
      p.Titulo = t.Titulo;
      p.Duplicata = t.Duplicata;
      p.Cliente = t.Cliente;
      p.Tipo = t.Tipo;
      p.ValorDevolvido = t.ValorDevolucao;
      p.ValorPago = t.ValorPagamento;
      TitulosPagoOuDevolvido.Add(p);
    }
    // A condition of value zero returns whole every open title (the advance pool with the first).
    if (valorCondicao == 0 && cp) {
      if (TFin::Txt(cond, "DEVOLUCAO_AUTOMATICA") == u"S") {
        // Titles in another status get a return of zero here.
        const bool aberto = t.Status == u"EM" || t.Status == u"PP";
        // The balance is returned in full although the condition is worth nothing. With balances
        // of 300 and 200 and a pool of 50, the first title returns 350 and the second 200.
        t.ValorDevolucao = aberto ? saldo + m.ValorAdTroco : 0;
        if (aberto) {
          t.Devolver = true;
          t.StatusDevolucao = QStringLiteral("DE");
          t.HistoricoDevolucao = QStringLiteral("Devolução efetuada no processo de devolução automática.");
        }
      }
      t.ValorPagamento = 0;
      // Emptied so that the pool is not added to the next title as well.
      m.ValorAdTroco = 0;
    }
    // The list receives every title that was not skipped, including those without amounts.
    TitulosFatDupFinanADCR.Add(t);
  }
  // What is left of v now goes to a difference title: a condition of 1000 against titles that take
  // 700 gives a new title of 300.
  l.Close();
  // 5.
  if (!esgotado && AcimaDeZeroDevolucao(v)) PlanejaTituloDiferenca(v, u'F', cbPfMensagem);
}

// Returns the titles that carry ORIGEM_FORMULA_CUSTEIO and are flagged for exclusion on return.
// These are not tied to a condition row: the open balance of each is returned whole, and the part
// already settled becomes a new payable.
void TNotaFiscalDevolucao::CarregaTitulosFormulaCusteio(int FatOperacaoOriginal, TDBXCallback* cbPfMensagem) {
  TFin& m = *dmIntegracaoFinanceiraServer;
  TClientDataSet& l = *FLinhas;
  TClientDataSet& nota = *m.cdsInformacaoNota;
  // The titles are found by the source FATOPERACAO stored on the title itself, without going
  // through the note header.
  m.CarregaCds(l,
               QStringLiteral("select T.EMPRESA, T.REVENDA, T.TITULO, T.DUPLICATA, T.CLIENTE, T.TIPO, "
                              "T.EXCLUI_TITULO_NA_DEVOLUCAO, %1 as SALDO, T.VAL_TITULO, T.STATUS, T.CAIXA, T.BANCO, "
                              "T.ORIGEM, T.TIPO_COBRANCA, T.OPERACAO from FIN_TITULO T where T.EMPRESA = :EMPRESA and "
                              "T.REVENDA = :REVENDA and T.FATOPERACAO = :FATOPERACAO and T.ORIGEM_FORMULA_CUSTEIO is not "
                              "null and coalesce(T.STATUS, '') <> 'CA'")
                   .arg(SaldoAbertoDevolucao("T", true)),
               {Empresa, Revenda, FatOperacaoOriginal});
  for (l.First(); !l.Eof(); l.Next()) {
    // A title without the flag is skipped altogether: it is neither listed nor given a payable.
    if (TFin::Txt(l, "EXCLUI_TITULO_NA_DEVOLUCAO") != u"S") continue;
    TTituloOrigem t = TituloOrigemDaLinha(l);
    t.DevolucaoAutomatica = true;
    t.Status = TFin::Txt(l, "STATUS");
    const double saldo = TFin::Num(l, "SALDO");
    t.ValorDevolucao = saldo;
    t.StatusDevolucao = t.Status == u"EM" ? QStringLiteral("DE") : QStringLiteral("PT");
    // A title with nothing open is listed but not marked for return. It can still lead to a
    // payable below.
    if (AcimaDeZeroDevolucao(saldo)) {
      t.Devolver = true;
      t.HistoricoDevolucao = QStringLiteral(
          "Devolução efetuada devido ao fato de ter sido gerado pela fórmula de custeio e a linha da fórmula que gerou "
          "o mesmo, estava com a opção <Devolver título na devolução do veículo> marcada.");
    }
    TitulosFormulaCusteio.Add(t);
    // The part already settled: a payable for it.
    const double pago = TFin::Num(l, "VAL_TITULO") - saldo;
    if (!AcimaDeZeroDevolucao(pago)) continue;
    TTituloDiferenca d;
    d.Empresa = Empresa;
    d.Revenda = Revenda;
    d.FatOperacao = TFin::Int(nota, "FATOPERACAO");
    d.Tipo = QStringLiteral("CP");
    d.PagarReceber = QStringLiteral("P");
    d.Titulo = TFin::Int(nota, "NUMERO_NOTA_FISCAL");
    // The payable takes the return note's number, so a free duplicate has to keep it apart from
    // titles already stored under that number.
    d.Duplicata = BuscaDuplicataLivre(d, d.Tipo);
    d.ValorTitulo = TFin::Arredonda2(pago);
    d.TipoCobranca = QStringLiteral("S");
    d.Autorizacao = QStringLiteral("S");
    d.Status = QStringLiteral("EM");
    d.Cliente = t.Cliente;
    d.Operacao = TFin::Int(nota, "OPERACAO");
    d.Departamento = TFin::Int(nota, "DEPARTAMENTO");
    d.Usuario = TFin::Int(nota, "USUARIO");
    // Issue and posting follow the return note's date, while the due date is the moment of
    // planning.
    d.DataEmissao = d.DataContabil = TFin::Dta(nota, "DTA_ENTRADA_SAIDA");
    d.DataVencimento = d.DataUltimaAtualizacao = Now();
    d.Historico = QStringLiteral(
        "Título gerado porque na nota fiscal de venda tiveram títulos de bônus e a linha da fórmula que gerou o título "
        "estava com a opção <Devolver título na devolução do veículo> marcada.");
    // The word null as text, the same form TextoOuNullDevolucao gives.
    d.Banco = d.Caixa = QStringLiteral("null");
    d.Previsao = QStringLiteral("N");
    d.Origem = TextoOuNullDevolucao(t.Origem);
    d.Condicao = QStringLiteral("null");
    int revendaRef = d.Revenda;
    QString mensagem;
    // Looks up the accounting cross reference with -1 in the places of cash box and bank, since
    // this payable has neither. The dealership goes in as the title's own and is read back from
    // revendaRef after the call, because the lookup may change it.
    d.RefCruzada = QString::number(BuscaRefCruzadaContabil(d.Empresa, d.Revenda, -1, -1, NumeroOuMenosUm(t.Origem),
                                                           QStringLiteral("CP"), QStringLiteral("LC"),
                                                           QStringLiteral("S"), revendaRef, mensagem, cbPfMensagem,
                                                           true, QStringLiteral("P")));
    d.RevendaRefCruzada = revendaRef;
    TitulosDiferenca.Add(d);
  }
  l.Close();
}

// Tries 01, 02, 03 and so on, and returns the first duplicate for which no title is stored under
// the return note's number and customer and the given type. With 01 and 02 taken it returns 03.
// The title parameter is not used: the number and the customer come from the return note.
QString TNotaFiscalDevolucao::BuscaDuplicataLivre(const TTituloDiferenca& /*Titulo*/, const QString& Tipo) {
  TFin& m = *dmIntegracaoFinanceiraServer;
  const TClientDataSet& nota = *m.cdsInformacaoNota;
  for (int i = 1;; ++i) {
    const QString candidata = CompletaZerosEsquerda(i, 2);
    if (m.Escalar(QStringLiteral("select count(*) from FIN_TITULO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                 "TITULO = :TITULO and DUPLICATA = :DUPLICATA and TIPO = :TIPO and CLIENTE = :CLIENTE"),
                  {Empresa, Revenda, TFin::Int(nota, "NUMERO_NOTA_FISCAL"), candidata, Tipo.trimmed(),
                   TFin::Int(nota, "CLIENTE")})
            .toInt() == 0)
      return candidata;
  }
}

// Reads one title's open balance, net of payments and returns, from the database as it is now.
double TNotaFiscalDevolucao::SaldoTitulo(int AEmpresa, int ARevenda, const QString& Tipo, const QString& Duplicata,
                                         int Cliente, const QString& Titulo) {
  const QString tipo = Tipo.trimmed();
  // Other types have no balance here and give 0 without a query.
  if (tipo != u"CR" && tipo != u"CP" && tipo != u"CH" && tipo != u"AD" && tipo != u"CT") return 0;
  QString sql = QStringLiteral("select %1").arg(SaldoAbertoDevolucao("T", true));
  // For a cheque, the sums in FIN_DEVOLUCAO_CHEQUE are added back: a cheque of 500 with a payment
  // of 500 and 500 recorded there is open for 500 again.
  if (tipo == u"CH")
    sql += QStringLiteral(
        " + coalesce((select sum(X.VAL_DEVOLUCAO) from FIN_DEVOLUCAO_CHEQUE X where X.EMPRESA = T.EMPRESA and "
        "X.REVENDA = T.REVENDA and X.TITULO = T.TITULO and X.DUPLICATA = T.DUPLICATA and X.CLIENTE = T.CLIENTE and "
        "X.TIPO = T.TIPO), 0)");
  sql += QStringLiteral(
      " from FIN_TITULO T where T.EMPRESA = :EMPRESA and T.REVENDA = :REVENDA and T.TIPO = :TIPO and T.DUPLICATA = "
      ":DUPLICATA and T.CLIENTE = :CLIENTE and T.TITULO = :TITULO");
  // The values follow the order of the placeholders. A title number that is not numeric is bound
  // as -1.
  const QVariant v = dmIntegracaoFinanceiraServer->Escalar(
      sql, {AEmpresa, ARevenda, tipo, Duplicata.trimmed(), Cliente, NumeroOuMenosUm(Titulo)});
  // A title that is not found gives 0, the same as a settled one.
  return v.isValid() && !v.isNull() ? v.toDouble() : 0;
}

// Undoes all payments of one title with a single negative payment row, puts the title back to 'EM'
// and posts the reversal. It writes to the database at once. The caller's ValorCondicao is lowered
// by the amount reversed and stays as it was when the method returns early.
void TNotaFiscalDevolucao::EstornaPagamentos(int AEmpresa, int ARevenda, const QString& Tipo,
                                             const QString& Duplicata, int Cliente, const QString& Titulo,
                                             const QString& Origem, double& ValorCondicao,
                                             TDBXCallback* cbPfMensagem) {
  TFin& m = *dmIntegracaoFinanceiraServer;
  // The order of these values must follow the placeholders of the condition below; the statements
  // here that address the title share both.
  const QVariantList chave{AEmpresa, ARevenda, NumeroOuMenosUm(Titulo), Duplicata.trimmed(), Cliente, Tipo.trimmed()};
  const QString doTitulo = QStringLiteral(
      " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO and DUPLICATA = :DUPLICATA and CLIENTE = "
      ":CLIENTE and TIPO = :TIPO");
  const QString status = m.Escalar(QStringLiteral("select STATUS from FIN_TITULO") + doTitulo, chave).toString().trimmed();
  // Only titles in status 'PT' or 'PP' are reversed; in another status nothing is written.
  if (status != u"PT" && status != u"PP") return;
  // The payments' postings are offset by this reversal's: without the accounting module only
  // payments never posted can be reversed.
  if (m.FaltaContabilParaEstornar(AEmpresa, ARevenda, 0, NumeroOuMenosUm(Titulo), Duplicata.trimmed(), Tipo.trimmed(),
                                  QStringLiteral("P")))
    return;
  // 1.
  TSQLDataSet& p = m.Abre(*m.sdsAuxiliarA,
                          QStringLiteral("select coalesce(sum(VAL_PAGAMENTO), 0) as PAGO, max(DEPARTAMENTO) as "
                                         "DEPARTAMENTO from FIN_TITULO_PAGAMENTO") +
                              doTitulo,
                          chave);
  // The sum is 0 when there are no payment rows. Both values are copied out before the dataset is
  // closed.
  const double pago = TFin::Num(p, "PAGO");
  const QVariant departamento = TFin::ValorOuNulo(p, "DEPARTAMENTO");
  p.Close();
  // Works on the caller's variable, so the titles planned next have this much less to share.
  ValorCondicao -= pago;
  // 2.
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  // The reversal gets a financial operation of its own, which both the payment row and the posting
  // carry.
  const int operacao = m.CriaOperacaoFinanceira(AEmpresa, ARevenda, QString(), usuario, m.DataAtual, cbPfMensagem);
  // 3.
  int revendaRef = ARevenda;
  QString mensagem;
  // Cash box and bank are passed as -1. revendaRef goes in as the title's dealership and is stored
  // as the lookup leaves it; a reference that is not positive is stored as null.
  const int ref = BuscaRefCruzadaContabil(AEmpresa, ARevenda, -1, -1, NumeroOuMenosUm(Origem), QStringLiteral("CR"),
                                          QStringLiteral("ES"), QStringLiteral("P"), revendaRef, mensagem,
                                          cbPfMensagem, true, QString());
  // 4. The reversal row, numbered per title; it names the return note (its operation), whose
  // cancellation takes it back.
  const int operacaoDevolucao = TFin::Int(*m.cdsInformacaoNota, "OPERACAO");
  // Builds the row for a given number, so that GravaNumerado can supply the number when it writes.
  // The same number serves as payment number and sequence.
  const auto v = [&](int numero) {
    QVariantList r = chave;
    // The payment is written with a negative value: after payments of 400, a row of -400 brings
    // their sum to 0 and the title's balance back up. The order follows the placeholders of the
    // insert, where the date appears twice by name but is bound once.
    r << numero << numero << departamento << (usuario > 0 ? QVariant(usuario) : TFin::NuloInt())
      << TFin::DataSQL(m.DataAtual) << -pago << ARevenda << operacao << revendaRef
      << (ref > 0 ? QVariant(ref) : TFin::NuloInt()) << operacaoDevolucao;
    return r;
  };
  m.GravaNumerado(
      TFin::SeriePagamento(AEmpresa, ARevenda, NumeroOuMenosUm(Titulo), Duplicata.trimmed(), Cliente, Tipo.trimmed()),
      QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                     "NRO_PAGAMENTO, SEQUENCIA, DEPARTAMENTO, USUARIO, TIPO_COBRANCA, DTA_PAGAMENTO, DTA_CONTABIL, "
                     "VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_CONTRIBUICAO, VAL_FLOOR_PLAN, "
                     "VAL_HOLD_BACK, VAL_BONUS, REVENDA_PAGAMENTO, TIPO_TRANSACAO, OPERACAO, REVENDA_REFCRUZADA, "
                     "REFCRUZADA, LCTO_ESTORNO, OPERACAO_DEVOLUCAO) values (:EMPRESA, :REVENDA, :TITULO, :DUPLICATA, "
                     ":CLIENTE, :TIPO, :NRO_PAGAMENTO, :SEQUENCIA, :DEPARTAMENTO, :USUARIO, 'P', :DTA, :DTA, "
                     ":VAL_PAGAMENTO, 0, 0, 0, 0, 0, 0, 0, :REVENDA_PAGAMENTO, 'EN', :OPERACAO, :REVENDA_REFCRUZADA, "
                     ":REFCRUZADA, 1, :OPERACAO_DEVOLUCAO)"),
      v, QStringLiteral("o estorno dos pagamentos do título %1-%2").arg(Titulo, Duplicata));
  // 5.
  QVariantList s{TFin::DataSQL(m.DataAtual)};
  s += chave;
  // The status goes back to 'EM' now that the payments cancel out. The accounting entry that
  // follows is made only while m.Erro is not set and the accounting module is present.
  m.Grava(QStringLiteral("update FIN_TITULO set STATUS = 'EM', DTA_ULTIMA_ALTERACAO = :DTA") + doTitulo, s,
          QStringLiteral("a situação do título %1-%2").arg(Titulo, Duplicata));
  // 6.
  if (!m.Erro && dmIntegracaoContabilServer)
    dmIntegracaoContabilServer->LancaContabilidade(QStringLiteral("EP"), m.sdsInformacaoNota->SQLConnection(),
                                                   AEmpresa, ARevenda, operacao,
                                                   m.Escalar(QStringLiteral("select OPERACAO from FIN_TITULO") +
                                                                 doTitulo,
                                                             chave)
                                                       .toInt(),
                                                   usuario, cbPfMensagem, QStringLiteral("null"), QStringLiteral("0"), 0,
                                                   QString(), 0, QString());
}

// Plans one new title of value R for the part that existing titles did not absorb. Modo says which
// planner asks: 'T' for cards, 'F' for financed titles and 'P' for the whole condition; 'A' refers
// to an advance, which Adiantamento then names in the history. The title is only added to
// TitulosDiferenca here.
void TNotaFiscalDevolucao::PlanejaTituloDiferenca(double R, QChar Modo, TDBXCallback* cbPfMensagem,
                                                  const TTituloOrigem* Adiantamento) {
  TFin& m = *dmIntegracaoFinanceiraServer;
  const TClientDataSet& nota = *m.cdsInformacaoNota;
  const TClientDataSet& cond = *m.cdsCondicoesNota;
  TTituloDiferenca d;
  // 1.
  d.Empresa = Empresa;
  d.Revenda = Revenda;
  d.FatOperacao = TFin::Int(nota, "FATOPERACAO");
  // 2. The type and its origin.
  QString tipoParametro, origemCP, origemAD;
  {
    // Parameter 1 stands for 'CP' and 2 for 'AD'. Any other value, or no row at all, leaves the
    // type empty, and 'CP' is used below.
    TSQLDataSet& p = m.Abre(*m.sdsParametro,
                            QStringLiteral("select case TIPO_DEVOLUCAO_AUTOMATICA when 1 then 'CP' when 2 then 'AD' end "
                                           "as TIPO_TITULO_GERAR, ORIGEM_CP, ORIGEM_AD from FIN_PARAMETRO where EMPRESA "
                                           "= :EMPRESA and REVENDA = :REVENDA"),
                            {Empresa, Revenda});
    if (!p.Eof()) {
      tipoParametro = TFin::Txt(p, "TIPO_TITULO_GERAR");
      origemCP = TFin::Txt(p, "ORIGEM_CP");
      origemAD = TFin::Txt(p, "ORIGEM_AD");
    }
    p.Close();
  }
  // Outside mode 'A', a note whose TIPO is not 'E' gets a receivable. Otherwise the type comes
  // from the parameter.
  if (Modo != u'A' && TFin::Txt(nota, "TIPO") != u"E")
    d.Tipo = QStringLiteral("CR");
  else
    d.Tipo = tipoParametro.isEmpty() ? QStringLiteral("CP") : tipoParametro;
  QString origem;
  // Kept apart from the text itself: when the parameter applies but is empty, the origin becomes
  // null and does not fall back to the one of the condition row.
  bool origemDefinida = false;
  // Titles of type 'CR', and all titles of mode 'P', take the origin of the condition row instead.
  if (Modo != u'P' && d.Tipo == u"CP") {
    origem = origemCP;
    origemDefinida = true;
  } else if (Modo != u'P' && d.Tipo == u"AD") {
    origem = origemAD;
    origemDefinida = true;
  }
  // 3. The number.
  if (d.Tipo == u"CP") {
    d.PagarReceber = QStringLiteral("P");
    // 'CP' and 'CR' titles reuse the return note's number, so the duplicate is what makes them
    // unique.
    d.Titulo = TFin::Int(nota, "NUMERO_NOTA_FISCAL");
    d.Duplicata = BuscaDuplicataLivre(d, d.Tipo);
  } else if (d.Tipo == u"AD") {
    d.PagarReceber = QStringLiteral("P");
    // The customer's next advance as planned; drawn again when the title is written.
    d.Titulo = Numeracao::Previsto(
        m.Conexao()->Database(), TFin::SerieTitulo(Empresa, Revenda, QStringLiteral("AD"), TFin::Int(nota, "CLIENTE")));
    // The duplicate can be fixed because each advance has a number of its own in the customer's
    // series.
    d.Duplicata = QStringLiteral("00");
  } else {
    d.PagarReceber = QStringLiteral("R");
    d.Titulo = TFin::Int(nota, "NUMERO_NOTA_FISCAL");
    d.Duplicata = BuscaDuplicataLivre(d, d.Tipo);
  }
  // 4.
  d.ValorTitulo = TFin::Arredonda2(R);
  // The two types decide differently. An advance is 'S' with a bank and 'C' without one, whereas
  // other types are 'C' with a cash box and 'S' without one. With neither filled in, an advance
  // gets 'C' and a payable 'S'.
  const bool temCaixa = TFin::Int(cond, "CAIXA") != 0, temBanco = TFin::Int(cond, "BANCO") != 0;
  if (d.Tipo == u"AD")
    d.TipoCobranca = temBanco ? QStringLiteral("S") : QStringLiteral("C");
  else
    d.TipoCobranca = temCaixa ? QStringLiteral("C") : QStringLiteral("S");
  // In mode 'P' the charge type of the note, when filled in, replaces the one just derived.
  if (Modo == u'P' && !TFin::Txt(nota, "TIPO_COBRANCA").isEmpty()) d.TipoCobranca = TFin::Txt(nota, "TIPO_COBRANCA");
  // 5.
  d.Autorizacao = QStringLiteral("S");
  d.Status = QStringLiteral("EM");
  d.Cliente = TFin::Int(nota, "CLIENTE");
  d.Operacao = TFin::Int(nota, "OPERACAO");
  d.Departamento = TFin::Int(nota, "DEPARTAMENTO");
  d.Usuario = TFin::Int(nota, "USUARIO");
  // In this method the three dates follow the return note's date and not the clock.
  d.DataEmissao = d.DataContabil = d.DataUltimaAtualizacao = TFin::Dta(nota, "DTA_ENTRADA_SAIDA");
  // 6.
  d.Banco = NumeroNaoZeroOuNullDevolucao(cond, "BANCO");
  // A cash box of 0 becomes the word null, which the cross reference lookup below turns into -1.
  d.Caixa = NumeroNaoZeroOuNullDevolucao(cond, "CAIXA");
  d.Previsao = TFin::Txt(nota, "PREVISAO").isEmpty() ? QStringLiteral("N") : TFin::Txt(nota, "PREVISAO");
  d.Origem = origemDefinida ? TextoOuNullDevolucao(origem) : TextoOuNullDevolucao(TFin::Txt(cond, "ORIGEM"));
  // 7. The withheld-contribution base.
  if (m.incide_pis_st == u"S" || m.incide_cofins_st == u"S" || m.incide_csll == u"S") {
    // The PIS base is preferred, and the COFINS base serves when the first is not positive.
    double base = TFin::Num(nota, "VAL_BASE_PIS_SUBTRIBUTA");
    if (!(base > 0)) base = TFin::Num(nota, "VAL_BASE_COFINS_SUBTRIBUTA");
    const double total = TFin::Num(nota, "TOT_NOTA_FISCAL");
    // The title gets its share of the note's base: a title of 500 on a note of 2000 with a base of
    // 1600 gives 400. The test on the total prevents a division by zero.
    if (base > 0 && total != 0) d.BasePCC = TFin::Arredonda2(d.ValorTitulo / total * base);
  }
  // 8.
  d.Condicao = TFin::Nulo(cond, "CONDICAO") ? QStringLiteral("null") : QString::number(TFin::Int(cond, "CONDICAO"));
  // Stays null unless the title is posted by itself, in which case the lookup below replaces it.
  d.RefCruzada = QStringLiteral("null");
  // The due date and the history.
  const QString padrao = QStringLiteral("Título gerado no processo de devolução automática.");
  if (Modo == u'T') {
    d.DataVencimento = TFin::Dta(nota, "DTA_ENTRADA_SAIDA");
    d.Historico = padrao;
  } else if (Modo == u'P') {
    // In mode 'P' the due date is the cheque date of the condition row.
    d.DataVencimento = TFin::Dta(cond, "DTA_VENCIMENTO_CHEQUE");
    d.Historico = padrao;
  } else {
    const TClientDataSet& dias = *m.cdsCondicaoDias;
    // A dataset that is closed or empty counts as 0 days, which makes the title due on the
    // document date; with 30 days it falls due 30 days later.
    const int qtd = dias.Active() && !dias.IsEmpty() ? TFin::Int(dias, "QUANTIDADE_DIAS") : 0;
    d.DataVencimento = TFin::Dta(nota, "DTA_DOCUMENTO") + qtd;
    if (Modo == u'A' && Adiantamento)
      d.Historico = QStringLiteral(
                        "Título gerado no processo de devolução automática referente ao adiantamento de troco na troca "
                        "%1 - %2")
                        .arg(Adiantamento->Titulo)
                        .arg(Adiantamento->Duplicata);
    else
      d.Historico = QStringLiteral("Título gerado no processo de devolução automática da Nota Fiscal %1 operação %2. ")
                        .arg(TFin::Int(nota, "NUMERO_NOTA_FISCAL"))
                        .arg(TFin::Int(nota, "FATOPERACAO"));
    // 9. Posted by title.
    d.IntegraPeloTitulo = TFin::Txt(cond, "INT_CONTABIL_DEV") == u"T";
    // Modes 'T' and 'P' do not reach this point, so their titles keep a null reference.
    if (d.IntegraPeloTitulo) {
      int revendaRef = d.Revenda;
      QString mensagem;
      // The cash box, bank, origin, type and charge type must already be set, because the lookup
      // depends on them; the word null is passed on as -1. The dealership is read back from
      // revendaRef afterwards.
      d.RefCruzada = QString::number(BuscaRefCruzadaContabil(
          d.Empresa, d.Revenda, NumeroOuMenosUm(d.Caixa), NumeroOuMenosUm(d.Banco), NumeroOuMenosUm(d.Origem), d.Tipo,
          QStringLiteral("LC"), d.TipoCobranca, revendaRef, mensagem, cbPfMensagem, true, d.PagarReceber));
      d.RevendaRefCruzada = revendaRef;
    }
  }
  // 10.
  TitulosDiferenca.Add(d);
}
