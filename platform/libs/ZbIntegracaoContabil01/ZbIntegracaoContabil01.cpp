/*
 * Writes accounting entries to CTB_LANCAMENTO_INTEGRACAO as debit and credit pairs for notes,
 * titles, payments, returns, internal orders and requisitions, and reverses them with mirrored
 * rows; it also keeps monthly balances, finds cross references and splits expenses over cost
 * centres. An exported posting call picks its connection and runs its work inside ZbChamada, where
 * a raised ZbFalha becomes the neutral return value with its text in ZbErro. Session values and
 * the default connection come from the last context refresh, which must come first. No step here
 * commits or rolls back, so undoing a half-done call is up to the caller's transaction.
 */
#include "platform/libs/ZbIntegracaoContabil01/ZbIntegracaoContabil01.h"

#include <QDate>
#include <QRegularExpression>
#include <atomic>
#include <cmath>

#include "platform/libs/ZbGeral01/ZbComum.h"

namespace {

// Reads a version text with either decimal mark: "10,5" and "10.5" both give 10.5. A text with
// both marks, such as "1.234,5", becomes "1.234.5" and is refused, as is an empty one; n is then
// 0.
bool LeVersao(const QString& texto, double& n) {
  QString v = texto.trimmed();
  v.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  n = v.toDouble(&ok);
  return ok;
}

// Turns a day count from 30/12/1899 into a date, dropping the time of day: 2.75 gives 1 January
// 1900. Rounding instead of flooring would move an afternoon time to the next day.
QDate DataDoDia(double dias) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(dias))); }

std::atomic<bool> gContaCliente{false};
// One value for the whole process, not per session or thread: a number set by DLL_SetiPbLctoOrigem
// goes into the note postings of whichever thread posts next. Zero or less is stored as null in
// LCTO_ORIGEM.
std::atomic<int32_t> gLctoOrigem{0};

// The events a note is posted by and the header column that carries each one's value. The
// column names are this table's own, never a caller's.
struct Evento {
  const char* Nome;
  const char* Coluna;
};
constexpr Evento kEventos[] = {{"NOTA", "TOT_NOTA_FISCAL"}, {"MERCADORIA", "TOT_MERCADORIA"},
                               {"ICMS", "VAL_ICMS"},        {"ICMS_RETIDO", "VAL_ICMS_RETIDO"},
                               {"PIS", "VAL_PIS"},          {"COFINS", "VAL_COFINS"}};

// Gives the header column of an event, or an empty text for an unknown one, which Contabiliza
// turns into a failure. The result is pasted into SQL text, so it must come from the table above
// and not from the database row that named the event. The comparison is exact, so the caller trims
// and upper-cases first.
QString ColunaDoEvento(const QString& evento) {
  for (const Evento& e : kEventos)
    if (evento == QLatin1String(e.Nome)) return QLatin1String(e.Coluna);
  return {};
}

// Sends a failure text to the user through the callback, if there is one; the callback's answer is
// not used. The pointer belongs to the local string, so it is good only while Execute runs and the
// receiver has to copy what it keeps.
void Avisa(const ZbCallback* cb, const QString& texto) {
  if (cb && cb->Execute) {
    const QString m = QStringLiteral("mtError#$#") + texto;
    cb->Execute(cb->Contexto, reinterpret_cast<const char16_t*>(m.utf16()));
  }
}

// Posts one note: finds its single header row, refuses a second posting, chooses the accounts,
// then writes a debit and a credit row for each configured event whose header value is above zero.
// The checks come before the first insert, so a missing note, an unknown event or missing accounts
// leave nothing written.
void Contabiliza(const QSqlDatabase& db, int usuario, int empresa, int revenda, int operacao) {
  QSqlQuery capa = ZbExecuta(
      db,
      QStringLiteral("select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, DTA_ENTRADA_SAIDA from FAT_MOVIMENTO_CAPA "
                     "where EMPRESA = ? and REVENDA = ? and OPERACAO = ?"),
      {empresa, revenda, operacao});
  if (!capa.next())
    throw ZbFalha(QStringLiteral("Nota fiscal da operação %1 não encontrada na revenda %2/%3 para contabilizar.")
                      .arg(operacao)
                      .arg(empresa)
                      .arg(revenda));
  // The values are taken before the second next() below, because that call moves the cursor off
  // this row. The second call is there to find a duplicate: with two headers for one operation,
  // the insert further down would post both.
  const QVariant numero = capa.value(0);
  const QString serie = capa.value(1).toString().trimmed();
  QDate data = capa.value(2).toDate();
  if (capa.next())
    throw ZbFalha(QStringLiteral("A operação %1 tem mais de uma nota fiscal na revenda %2/%3.")
                      .arg(operacao)
                      .arg(empresa)
                      .arg(revenda));
  // A note without a date takes the session's processing date, and the machine's date when that is
  // not set either, so DTA_LANCAMENTO is never written empty.
  if (!data.isValid() && ZbSessao().DataProcessamento > 0) data = DataDoDia(ZbSessao().DataProcessamento);
  if (!data.isValid()) data = QDate::currentDate();

  // Only postings still in force block a new one. Estorna marks the old rows 'S' and gives its own
  // rows TIPO 'C', so a note that was reversed can be posted again.
  const QVariant ativos =
      ZbEscalar(db,
                QStringLiteral("select count(*) from CTB_LANCAMENTO_INTEGRACAO where EMPRESA = ? "
                               "and REVENDA = ? and OPERACAO = ? and TIPO = 'A' and ESTORNADO = 'N'"),
                {empresa, revenda, operacao});
  if (ativos.toInt() > 0) throw ZbFalha(QStringLiteral("A operação %1 já está contabilizada.").arg(operacao));

  // The dealership's accounts, else the company's defaults (dealership 0).
  int revendaContas = revenda;
  // The choice is all or nothing. If the dealership has even one row, the company's rows are not
  // consulted: with ICMS set up for dealership 3 and PIS only for dealership 0, a note of
  // dealership 3 gets no PIS posting.
  if (ZbEscalar(db, QStringLiteral("select count(*) from CTB_CONTA_INTEGRACAO where EMPRESA = ? and REVENDA = ?"),
                {empresa, revenda})
          .toInt() == 0)
    revendaContas = 0;
  QSqlQuery contas = ZbExecuta(db,
                               QStringLiteral("select EVENTO, CONTA_DEBITO, CONTA_CREDITO from CTB_CONTA_INTEGRACAO "
                                              "where EMPRESA = ? and REVENDA = ? order by EVENTO"),
                               {empresa, revendaContas});
  struct Conta {
    QString Evento, Coluna, Debito, Credito;
  };
  // The accounts are gathered completely before anything is inserted, so an unknown event at the
  // end of the list stops the posting before its first row and not halfway through.
  QList<Conta> lista;
  while (contas.next()) {
    const QString evento = contas.value(0).toString().trimmed().toUpper();
    // The events of the other documents this library posts are not a note's.
    if (evento == u"OS_INTERNA" || evento == u"REQUISICAO_CONSUMO") continue;
    const QString coluna = ColunaDoEvento(evento);
    if (coluna.isEmpty())
      throw ZbFalha(QStringLiteral("Evento contábil [%1] desconhecido nas contas de integração da revenda %2/%3.")
                        .arg(evento)
                        .arg(empresa)
                        .arg(revendaContas));
    lista.append({evento, coluna, contas.value(1).toString().trimmed(), contas.value(2).toString().trimmed()});
  }
  if (lista.isEmpty())
    throw ZbFalha(QStringLiteral("Contas contábeis de integração não cadastradas para a revenda %1/%2.")
                      .arg(empresa)
                      .arg(revenda));

  const QString historico = QStringLiteral("NF %1/%2 operação %3").arg(numero.toString(), serie).arg(operacao);
  // A typed null, not 0, marks a posting that has no originating entry.
  const QVariant origem = gLctoOrigem > 0 ? QVariant(gLctoOrigem.load()) : QVariant(QMetaType::fromType<int>());
  int linhas = 0;
  for (const Conta& c : lista) {
    // Both sides take the same header column, so debit and credit of an event match. For a note
    // with VAL_ICMS 18.00, the ICMS event gives a D row and a C row of 18.00; with VAL_ICMS zero
    // or null, the "> 0" condition selects nothing and neither row is written.
    for (const auto& [natureza, conta] : {std::pair{QStringLiteral("D"), c.Debito}, {QStringLiteral("C"), c.Credito}}) {
      // The value is copied inside the database, exact to the cent.
      QSqlQuery ins = ZbExecuta(
          db,
          QStringLiteral("insert into CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, EVENTO, "
                         "CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, HISTORICO, "
                         "USUARIO, LCTO_ORIGEM) select next value for GEN_CTB_LANCAMENTO, EMPRESA, REVENDA, OPERACAO, "
                         "'A', ?, ?, ?, %1, ?, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, ?, ?, ? from FAT_MOVIMENTO_CAPA "
                         "where EMPRESA = ? and REVENDA = ? and OPERACAO = ? and %1 > 0")
              .arg(c.Coluna),
          {c.Evento, conta, natureza, data, historico, usuario, origem, empresa, revenda, operacao});
      // Qt gives -1 when the driver can't tell the number of rows; counting that as 0 keeps it
      // from lowering the total tested below.
      linhas += ins.numRowsAffected() > 0 ? ins.numRowsAffected() : 0;
    }
  }
  // Reached when no configured event has a value above zero. Failing here keeps the caller from
  // taking a note without any entry as posted.
  if (linhas == 0)
    throw ZbFalha(QStringLiteral("A nota fiscal da operação %1 não tem valor a contabilizar.").arg(operacao));
}

// A note's postings reversed on the session's processing date (the date of the cancellation the
// caller runs, the one its titles' reversals take), else the machine's.
void Estorna(const QSqlDatabase& db, int usuario, int empresa, int revenda, int operacao, int nota) {
  QDate data;
  if (ZbSessao().DataProcessamento > 0) data = DataDoDia(ZbSessao().DataProcessamento);
  if (!data.isValid()) data = QDate::currentDate();
  // The same condition selects the rows to mirror and the rows to mark, so the two statements must
  // go on sharing it. TIPO 'A' leaves out the mirrored rows, which are written as 'C'.
  QString filtro = QStringLiteral("EMPRESA = ? and REVENDA = ? and OPERACAO = ? and TIPO = 'A' and ESTORNADO = 'N'");
  QVariantList valores{empresa, revenda, operacao};
  // A note number above zero narrows the reversal to that note; otherwise all open note postings
  // of the operation are reversed.
  if (nota > 0) {
    filtro += QStringLiteral(" and NUMERO_NOTA_FISCAL = ?");
    valores << nota;
  }
  // Parameters are bound by position. The date and the user stand in the select list, ahead of the
  // where clause, so they must come before the filter's values.
  QVariantList insercao{data, usuario};
  insercao += valores;
  // Each open row is copied with its side turned and LANCAMENTO_ESTORNADO pointing at the
  // original: a debit of 18.00 gets a credit of 18.00 on the same account, so the pair cancels
  // out.
  QSqlQuery ins = ZbExecuta(
      db,
      QStringLiteral(
          "insert into CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, EVENTO, CONTA, "
          "NATUREZA, VALOR, DTA_LANCAMENTO, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, HISTORICO, USUARIO, "
          "LCTO_ORIGEM, LANCAMENTO_ESTORNADO) select next value for GEN_CTB_LANCAMENTO, EMPRESA, REVENDA, "
          "OPERACAO, 'C', EVENTO, CONTA, case NATUREZA when 'D' then 'C' else 'D' end, VALOR, ?, "
          "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, 'Estorno ' || coalesce(HISTORICO, ''), ?, LCTO_ORIGEM, "
          "LANCAMENTO from CTB_LANCAMENTO_INTEGRACAO where ") +
          filtro,
      insercao);
  if (ins.numRowsAffected() <= 0)
    throw ZbFalha(QStringLiteral("A operação %1 não tem lançamentos contábeis a estornar.").arg(operacao));
  // This has to follow the insert, which looks for ESTORNADO 'N'; marking first would leave it
  // nothing to copy.
  ZbExecuta(db, QStringLiteral("update CTB_LANCAMENTO_INTEGRACAO set ESTORNADO = 'S' where ") + filtro, valores);
}

}  // namespace

extern "C" {

// Accepts a database version from the minimum to the maximum, both included, and refuses a text
// that is not a number. The small margin of 1e-9 keeps a version equal to a bound from failing
// through binary rounding.
bool DLL_InicializaIntegracaoContabil01(const char16_t* /*Conexao*/, const char16_t* VersaoBD,
                                        int32_t /*ChaveSessao*/) {
  double n = 0;
  if (!LeVersao(ZbTexto(VersaoBD), n)) return false;
  return n >= ZBINTEGRACAOCONTABIL01_VERSAO_BD_MINIMA - 1e-9 && n <= ZBINTEGRACAOCONTABIL01_VERSAO_BD_MAXIMA + 1e-9;
}

void DLL_VersaoIntegracaoContabil01(const char16_t** Versao) {
  if (Versao) *Versao = ZbDevolveTexto(QStringLiteral(ZBINTEGRACAOCONTABIL01_VERSAO));
}

void DLL_AtualizaTAplicacaoIntegracaoContabil01(const ZbAplicacao* Aplicacao, const char16_t* Conexao,
                                                int32_t ChaveSessao) {
  ZbAtualizaContexto(Aplicacao, Conexao, ChaveSessao);
}

// Puts back an empty session context. The process-wide settings above are not touched and keep
// their values.
void DLL_FinalizaIntegracaoContabil01(int32_t /*ChaveSessao*/) { ZbSessao() = ZbContexto(); }

const char16_t* DLL_UltimoErroIntegracaoContabil01(void) { return ZbDevolveTexto(ZbErro()); }

// Posts (Tipo "A") or reverses (Tipo "C") the note of an operation. LctoInicial is used only for
// "C", where it goes to Estorna as the note number to which the reversal is limited; 0 means no
// limit.
bool DLL_IntegraContabilidade(const char16_t* Tipo, const char16_t* Conexao, int32_t Usuario, int32_t Empresa,
                              int32_t Revenda, int32_t Operacao, const ZbCallback* cbPfMensagem, int32_t LctoInicial,
                              double /*Documento*/, bool /*VlrLiquido*/, bool /*AbaterIss*/, bool /*AbaterPCC*/,
                              int32_t /*ChaveSessao*/) {
  const bool ok = ZbChamada<bool>(false, [&] {
    // The connection of the call, else the one of the last refresh.
    const QString nome = ZbTexto(Conexao);
    const QSqlDatabase db = nome.isEmpty() ? ZbConexaoSessao() : ZbConexao(nome);
    const QString tipo = ZbTexto(Tipo).trimmed().toUpper();
    if (tipo == u"A")
      Contabiliza(db, Usuario, Empresa, Revenda, Operacao);
    else if (tipo == u"C")
      Estorna(db, Usuario, Empresa, Revenda, Operacao, LctoInicial);
    else
      throw ZbFalha(QStringLiteral("Tipo de integração contábil [%1] inválido.").arg(ZbTexto(Tipo)));
    return true;
  });
  // The callback is told after ZbChamada has returned, so it runs outside the guarded work, when
  // the failure text is already in ZbErro.
  if (!ok) Avisa(cbPfMensagem, ZbErro());
  return ok;
}

void DLL_SetbPbContaCliente(bool pContaCliente, int32_t /*ChaveSessao*/) { gContaCliente = pContaCliente; }

void DLL_SetiPbLctoOrigem(int32_t pLctoOrigem, int32_t /*ChaveSessao*/) { gLctoOrigem = pLctoOrigem; }

int32_t DLL_GetiPbLctoOrigem(int32_t /*ChaveSessao*/) { return gLctoOrigem; }

}  // extern "C"

namespace {

struct ContasRef {
  QString Debito, Credito;
};

// Finds the debit and credit accounts of a cross reference, first for the dealership and then for
// dealership 0, taking the lowest SEQUENCIA. The first row found decides: if one of its accounts
// is blank the call fails and does not go on to the company's row. It therefore never returns a
// half-filled pair.
ContasRef ContasDaReferencia(const QSqlDatabase& db, int empresa, int revenda, int ref) {
  for (int r : {revenda, 0}) {
    QSqlQuery q = ZbExecuta(db,
                            QStringLiteral("select CONTA_DEBITO, CONTA_CREDITO from CTB_REF_CRUZADA where EMPRESA = ? "
                                           "and REVENDA = ? and REF_CRUZADA = ? order by SEQUENCIA"),
                            {empresa, r, ref});
    if (q.next()) {
      ContasRef c{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
      if (c.Debito.isEmpty() || c.Credito.isEmpty())
        throw ZbFalha(QStringLiteral("Referência cruzada contábil %1 sem contas de débito e crédito.").arg(ref));
      return c;
    }
  }
  throw ZbFalha(QStringLiteral("Referência cruzada contábil %1 não cadastrada na revenda %2/%3.")
                    .arg(ref)
                    .arg(empresa)
                    .arg(revenda));
}

// Posts the titles, payments or returns of an operation, one debit and credit pair per row. The
// kinds fall into three groups: P and EP read payments, D and DN read returns, the others read
// titles; within a group they take the same path. Titles are looked up by operacaoTitulo, but the
// entries are stored under operacao. Rows posted before are skipped, so a repeated call succeeds
// without writing again.
void LancaTitulos(const QSqlDatabase& db, const QString& tipo, int empresa, int revenda, int operacao,
                  int operacaoTitulo, int usuario, double dataContabil, const QString& duplicata, int refCruzada,
                  const QString& titulo) {
  const bool pagamentos = tipo == u"P" || tipo == u"EP";
  const bool devolucoes = tipo == u"D" || tipo == u"DN";
  // The three queries must deliver the same nine columns in the same order, because the loop reads
  // them by position: title, installment, kind, value, date, cross reference, history, return
  // number, customer. A literal 0 fills a column that a source doesn't have.
  QString sql;
  QVariantList valores{empresa, revenda};
  // Returns carry 0 as cross reference, so posting a new one needs refCruzada from the caller;
  // without it the loop fails with the missing reference text.
  if (devolucoes) {
    // The return rows of the operation (only those of the title and installment given).
    sql = QStringLiteral(
        "select D.TITULO, D.DUPLICATA, D.TIPO, D.VAL_DEVOLUCAO, D.DTA_DEVOLUCAO, 0, D.HISTORICO, D.NRO_DEVOLUCAO, D.CLIENTE from "
        "FIN_DEVOLUCAO D where D.EMPRESA = ? and D.REVENDA = ? and D.OPERACAO = ?");
    valores << operacao;
    if (!titulo.trimmed().isEmpty()) {
      sql += QStringLiteral(" and D.TITULO = ?");
      valores << titulo.trimmed().toInt();
    }
    if (!duplicata.trimmed().isEmpty()) {
      sql += QStringLiteral(" and D.DUPLICATA = ?");
      valores << duplicata.trimmed();
    }
    sql += QStringLiteral(" order by D.TITULO, D.DUPLICATA, D.NRO_DEVOLUCAO");
  } else if (pagamentos) {
    // The left join brings in only the title's history, so a payment whose title row is missing is
    // still posted, with an empty HIS_COMPLEMENTAR. The title and installment arguments do not
    // narrow this query.
    sql = QStringLiteral(
        "select P.TITULO, P.DUPLICATA, P.TIPO, P.VAL_PAGAMENTO, P.DTA_CONTABIL, P.REFCRUZADA, T.HISTORICO, 0, P.CLIENTE from "
        "FIN_TITULO_PAGAMENTO P left join FIN_TITULO T on T.EMPRESA = P.EMPRESA and T.REVENDA = P.REVENDA and "
        "T.TITULO = P.TITULO and T.DUPLICATA = P.DUPLICATA and T.TIPO = P.TIPO and T.CLIENTE = P.CLIENTE where "
        "P.EMPRESA = ? and P.REVENDA = ? and P.OPERACAO = ? order by P.TITULO, P.DUPLICATA, P.NRO_PAGAMENTO");
    valores << operacao;
  } else {
    sql = QStringLiteral(
        "select TITULO, DUPLICATA, TIPO, VAL_TITULO, DTA_CONTABIL, REFCRUZADA, HISTORICO, 0, CLIENTE from FIN_TITULO "
        "where "
        "EMPRESA = ? and REVENDA = ? and OPERACAO = ?");
    valores << operacaoTitulo;
    if (!titulo.trimmed().isEmpty()) {
      sql += QStringLiteral(" and TITULO = ?");
      valores << titulo.trimmed().toInt();
    }
    if (!duplicata.trimmed().isEmpty()) {
      sql += QStringLiteral(" and DUPLICATA = ?");
      valores << duplicata.trimmed();
    }
    sql += QStringLiteral(" order by TITULO, DUPLICATA");
  }
  // One title asked for by number and installment: titles of other kinds or customers that share
  // them (the note's receivable beside a tax guide numbered with the note) and are not posted
  // through themselves (no cross reference of their own) are not this posting's.
  bool soComReferencia = false;
  // The query is run once beforehand to see whether any matching title has its own reference; if
  // so, the main loop passes over those without one. If none has, no row is passed over and the
  // loop fails with the missing reference text, so the gap is reported. A reference given by the
  // caller makes this test needless.
  if (!devolucoes && !pagamentos && refCruzada <= 0 && !titulo.trimmed().isEmpty() && !duplicata.trimmed().isEmpty()) {
    QSqlQuery r = ZbExecuta(db, sql, valores);
    while (r.next() && !soComReferencia) soComReferencia = r.value(5).toInt() > 0;
  }
  QSqlQuery q = ZbExecuta(db, sql, valores);
  int linhas = 0;
  while (q.next()) {
    if (soComReferencia && q.value(5).toInt() <= 0) continue;
    // Counted before the test for earlier postings, so a call whose rows were all posted before is
    // not mistaken for an operation without titles.
    ++linhas;
    const int numero = q.value(0).toInt();
    const QString dup = q.value(1).toString().trimmed();
    const QString tipoTitulo = q.value(2).toString().trimmed();
    // The event is the group's prefix plus the title's kind. DLL_EstornaLancamentosTitulo builds
    // the same text to find these rows again, so a change here must be made there too.
    const QString evento =
        (devolucoes ? QStringLiteral("DEVOL_") : pagamentos ? QStringLiteral("PAGTO_") : QStringLiteral("TITULO_")) +
        tipoTitulo;
    // A reference from the caller wins over the row's own for every row of the call.
    const int ref = refCruzada > 0 ? refCruzada : q.value(5).toInt();
    // A return is one posting per return row (the history names its number).
    // The customer is part of a title's key: two titles of one number and installment for two
    // customers are two postings.
    const QString historico = devolucoes ? QStringLiteral("Devolução %1-%2 %3 cliente %4 nº %5")
                                               .arg(numero)
                                               .arg(dup, tipoTitulo)
                                               .arg(q.value(8).toInt())
                                               .arg(q.value(7).toInt())
                                         : QStringLiteral("Título %1-%2 %3 cliente %4")
                                               .arg(numero)
                                               .arg(dup, tipoTitulo)
                                               .arg(q.value(8).toInt());
    // This comes before the reference check, so a row already posted passes even if it no longer
    // has a cross reference.
    if (ZbEscalar(db,
                  QStringLiteral("select count(*) from CTB_LANCAMENTO_INTEGRACAO where EMPRESA = ? and REVENDA = ? and "
                                 "OPERACAO = ? and TIPO = 'T' and EVENTO = ? and DOCUMENTO = ? and DUPLICATA = ? and "
                                 "TIPO_TITULO = ? and HISTORICO = ?"),
                  {empresa, revenda, operacao, evento, numero, dup, tipoTitulo, historico})
            .toInt() > 0)
      continue;  // posted before: once only
    if (ref <= 0)
      throw ZbFalha(QStringLiteral("Título %1-%2 (%3) sem referência cruzada contábil.").arg(numero).arg(dup, tipoTitulo));
    const ContasRef contas = ContasDaReferencia(db, empresa, revenda, ref);
    // The date is taken from the first source that has one: the caller, the row itself, the
    // session's processing date, the machine.
    QDate data = dataContabil > 0 ? DataDoDia(dataContabil) : q.value(4).toDate();
    if (!data.isValid() && ZbSessao().DataProcessamento > 0) data = DataDoDia(ZbSessao().DataProcessamento);
    if (!data.isValid()) data = QDate::currentDate();
    // Both sides use the amount of the same row, so the pair balances. ANO_MES is year x 100 +
    // month: a date in March 2024 gives 202403.
    for (const auto& [natureza, conta] : {std::pair{QStringLiteral("D"), contas.Debito}, {QStringLiteral("C"), contas.Credito}})
      ZbExecuta(db,
                QStringLiteral("insert into CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, "
                               "EVENTO, CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, HISTORICO, USUARIO, DOCUMENTO, ORIGEM, "
                               "HIS_COMPLEMENTAR, ANO_MES, DUPLICATA, TIPO_TITULO) values (next value for "
                               "GEN_CTB_LANCAMENTO, ?, ?, ?, 'T', ?, ?, ?, ?, ?, ?, ?, ?, 'T', ?, ?, ?, ?)"),
                {empresa, revenda, operacao, evento, conta, natureza, q.value(3), data, historico, usuario, numero,
                 q.value(6).toString().left(500), data.year() * 100 + data.month(), dup, tipoTitulo});
  }
  if (linhas == 0)
    throw ZbFalha(QStringLiteral("Operação %1 sem títulos a contabilizar.")
                      .arg(pagamentos || devolucoes ? operacao : operacaoTitulo));
}

}  // namespace

extern "C" {

// Checks the kind against the fixed list before any query, since LancaTitulos would treat an
// unknown kind as a title. Without a connection name the session's connection is used.
bool DLL_LancaContabilidade(const char16_t* Tipo, const char16_t* Conexao, int32_t Empresa, int32_t Revenda,
                            int32_t Operacao, int32_t OperacaoTitulo, int32_t Usuario, const ZbCallback* cbPfMensagem,
                            const char16_t* /*Identificador*/, ZbDateTime DataContabil, int32_t /*LctoInicial*/,
                            const char16_t* Duplicata, int32_t RefCruzada, const char16_t* Titulo,
                            int32_t /*ChaveSessao*/) {
  const bool ok = ZbChamada<bool>(false, [&] {
    const QString nome = ZbTexto(Conexao);
    const QSqlDatabase db = nome.isEmpty() ? ZbConexaoSessao() : ZbConexao(nome);
    const QString tipo = ZbTexto(Tipo).trimmed().toUpper();
    if (tipo != u"L" && tipo != u"AD" && tipo != u"A" && tipo != u"P" && tipo != u"EP" && tipo != u"D" &&
        tipo != u"DN")
      throw ZbFalha(QStringLiteral("Tipo de lançamento contábil [%1] inválido.").arg(ZbTexto(Tipo)));
    LancaTitulos(db, tipo, Empresa, Revenda, Operacao, OperacaoTitulo, Usuario, DataContabil, ZbTexto(Duplicata),
                 RefCruzada, ZbTexto(Titulo));
    return true;
  });
  if (!ok) Avisa(cbPfMensagem, ZbErro());
  return ok;
}

// Reverses the open postings of one title and returns how many rows were mirrored, so one posting
// counts as 2 (debit and credit). Finding none gives 0 and is not a failure; -1 means failure, and
// only then is the callback told. Operacao and Cliente at 0 leave those conditions out.
int32_t DLL_EstornaLancamentosTitulo(const char16_t* Conexao, int32_t Empresa, int32_t Revenda, int32_t Operacao,
                                     int32_t Titulo, const char16_t* Duplicata, const char16_t* TipoTitulo,
                                     int32_t Cliente, const char16_t* Eventos, int32_t Usuario, ZbDateTime DataEstorno,
                                     const ZbCallback* cbPfMensagem, int32_t /*ChaveSessao*/) {
  const int32_t n = ZbChamada<int32_t>(-1, [&] {
    const QString nome = ZbTexto(Conexao);
    const QSqlDatabase db = nome.isEmpty() ? ZbConexaoSessao() : ZbConexao(nome);
    const QString dup = ZbTexto(Duplicata).trimmed(), tipo = ZbTexto(TipoTitulo).trimmed();
    // A set of letters choosing what to reverse: T for the title, P for payments, D for returns;
    // empty means all three. "TP" leaves the returns alone. Other letters are passed over, but a
    // text with none of the three fails below.
    QString kinds = ZbTexto(Eventos).trimmed().toUpper();
    if (kinds.isEmpty()) kinds = QStringLiteral("TPD");
    // The rows of the title: the history names its number, installment, kind and customer.
    QString filtro = QStringLiteral(
        "EMPRESA = ? and REVENDA = ? and TIPO = 'T' and ESTORNADO = 'N' and DOCUMENTO = ? and DUPLICATA = ? and "
        "TIPO_TITULO = ?");
    QVariantList valores{Empresa, Revenda, Titulo, dup, tipo};
    if (Operacao > 0) {
      filtro += QStringLiteral(" and OPERACAO = ?");
      valores << Operacao;
    }
    QStringList eventos;
    const QString titulo = QStringLiteral("Título %1-%2 %3 cliente %4").arg(Titulo).arg(dup, tipo).arg(Cliente);
    // The prefix stops before the return number, so it finds every return of the title. The
    // closing " nº " matters: without it, a search for customer 12 would also match customer 123.
    const QString devolucao =
        QStringLiteral("Devolução %1-%2 %3 cliente %4 nº ").arg(Titulo).arg(dup, tipo).arg(Cliente);
    for (const auto& [letra, prefixo] :
         {std::pair{u'T', "TITULO_"}, std::pair{u'P', "PAGTO_"}, std::pair{u'D', "DEVOL_"}}) {
      if (!kinds.contains(QChar(letra))) continue;
      QString e = QStringLiteral("EVENTO = ?");
      // Values are added in the order in which their question marks enter the filter: the event
      // first, then the history. Turning the two around would bind them to the wrong columns.
      valores << QLatin1String(prefixo) + tipo;
      if (Cliente > 0) {
        e += letra == u'D' ? QStringLiteral(" and HISTORICO starting with ?") : QStringLiteral(" and HISTORICO = ?");
        valores << (letra == u'D' ? devolucao : titulo);
      }
      eventos << QStringLiteral("(%1)").arg(e);
    }
    if (eventos.isEmpty())
      throw ZbFalha(QStringLiteral("Lançamentos [%1] do título a estornar inválidos.").arg(ZbTexto(Eventos)));
    // The parentheses keep the alternatives together. Without them, "or" would bind more loosely
    // than "and", and the later events would be reversed for any company or title.
    filtro += QStringLiteral(" and (") + eventos.join(QStringLiteral(" or ")) + QStringLiteral(")");
    QDate data = DataEstorno > 0 ? DataDoDia(DataEstorno) : QDate();
    if (!data.isValid() && ZbSessao().DataProcessamento > 0) data = DataDoDia(ZbSessao().DataProcessamento);
    if (!data.isValid()) data = QDate::currentDate();
    // The three values of the select list come first, since the filter's question marks stand
    // after them in the statement.
    QVariantList insercao{data, data.year() * 100 + data.month(), Usuario};
    insercao += valores;
    // The mirrored rows get TIPO 'C', which keeps them out of the filter's TIPO 'T', so the update
    // that follows marks just the originals.
    QSqlQuery ins = ZbExecuta(
        db,
        QStringLiteral("insert into CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, EVENTO, "
                       "CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, ANO_MES, HISTORICO, USUARIO, DOCUMENTO, ORIGEM, "
                       "HIS_COMPLEMENTAR, DUPLICATA, TIPO_TITULO, LCTO_ORIGEM, LANCAMENTO_ESTORNADO) select next "
                       "value for GEN_CTB_LANCAMENTO, EMPRESA, REVENDA, OPERACAO, 'C', EVENTO, CONTA, case NATUREZA "
                       "when 'D' then 'C' else 'D' end, VALOR, ?, ?, 'Estorno ' || coalesce(HISTORICO, ''), ?, "
                       "DOCUMENTO, ORIGEM, HIS_COMPLEMENTAR, DUPLICATA, TIPO_TITULO, LCTO_ORIGEM, LANCAMENTO from "
                       "CTB_LANCAMENTO_INTEGRACAO where ") +
            filtro,
        insercao);
    const int linhas = ins.numRowsAffected() > 0 ? ins.numRowsAffected() : 0;
    if (linhas > 0)
      ZbExecuta(db, QStringLiteral("update CTB_LANCAMENTO_INTEGRACAO set ESTORNADO = 'S' where ") + filtro, valores);
    return static_cast<int32_t>(linhas);
  });
  if (n < 0) Avisa(cbPfMensagem, ZbErro());
  return n;
}

// Runs DLL_LancaContabilidade and also hands the failure text out through vMensagemErro, empty on
// success. The callback has already been told by the inner call, so it must not be called again
// here.
bool DLL_LancaContabilidadeCGI(const char16_t* Tipo, const char16_t* Conexao, int32_t Empresa, int32_t Revenda,
                               int32_t Operacao, int32_t OperacaoTitulo, int32_t Usuario,
                               const char16_t** vMensagemErro, const ZbCallback* cbPfMensagem,
                               const char16_t* Identificador, ZbDateTime DataContabil, int32_t LctoInicial,
                               const char16_t* Duplicata, int32_t RefCruzada, const char16_t* Titulo,
                               int32_t ChaveSessao) {
  const bool ok = DLL_LancaContabilidade(Tipo, Conexao, Empresa, Revenda, Operacao, OperacaoTitulo, Usuario,
                                         cbPfMensagem, Identificador, DataContabil, LctoInicial, Duplicata,
                                         RefCruzada, Titulo, ChaveSessao);
  if (vMensagemErro) *vMensagemErro = ZbDevolveTexto(ok ? QString() : ZbErro());
  return ok;
}

// Adds to (Tipo "I") or takes from (Tipo "E") the debit or credit total of one month and account,
// creating the row when it doesn't exist. Valor must not be negative: the direction comes from
// Tipo and the column from Natureza.
bool DLL_AtualizaSaldoSumarizado(const char16_t* Conexao, const char16_t* Tipo, const char16_t* Operacao,
                                 const char16_t* TipoItem, const char16_t* Modalidade, const char16_t* Conta,
                                 const char16_t* Natureza, int32_t Empresa, int32_t Revenda, int32_t AnoMes,
                                 int32_t CCusto, int32_t Fonte, int32_t Categoria, int32_t SecaoOfi,
                                 int32_t RevendaDivisao, double Valor, int32_t /*ChaveSessao*/) {
  return ZbChamada<bool>(false, [&] {
    const QString nome = ZbTexto(Conexao);
    const QSqlDatabase db = nome.isEmpty() ? ZbConexaoSessao() : ZbConexao(nome);
    const QString tipo = ZbTexto(Tipo).trimmed().toUpper(), natureza = ZbTexto(Natureza).trimmed().toUpper(),
                  conta = ZbTexto(Conta).trimmed();
    if (tipo != u"I" && tipo != u"E")
      throw ZbFalha(QStringLiteral("Tipo de atualização do saldo sumarizado [%1] inválido.").arg(ZbTexto(Tipo)));
    if (natureza != u"D" && natureza != u"C")
      throw ZbFalha(QStringLiteral("Natureza [%1] inválida para o saldo sumarizado.").arg(ZbTexto(Natureza)));
    if (conta.isEmpty()) throw ZbFalha(QStringLiteral("Conta contábil não informada para o saldo sumarizado."));
    // The month is year x 100 + month: 202412 passes, while 202400 and 202413 are refused by the
    // remainder of the division by 100.
    if (AnoMes < 190001 || AnoMes % 100 < 1 || AnoMes % 100 > 12)
      throw ZbFalha(QStringLiteral("Mês [%1] inválido para o saldo sumarizado.").arg(AnoMes));
    const double valor = std::round(Valor * 100.0) / 100.0;
    if (valor < 0) throw ZbFalha(QStringLiteral("Valor negativo para o saldo sumarizado."));
    // The column name is put into the SQL text, so it is one of two fixed names and not taken from
    // the argument. The check on natureza above makes the second branch mean "C".
    const QString coluna = natureza == u"D" ? QStringLiteral("VAL_DEBITO") : QStringLiteral("VAL_CREDITO");
    const QString filtro = QStringLiteral(
        " where EMPRESA = ? and REVENDA = ? and ANO_MES = ? and CONTA = ? and CCUSTO = ? and FONTE = ? and "
        "CATEGORIA = ? and SECAO_OFI = ? and REVENDA_DIVISAO = ? and OPERACAO = ? and TIPO_ITEM = ? and "
        "MODALIDADE = ?");
    // The order must match both the filter's question marks and the first twelve columns of the
    // insert, as the list serves all three statements.
    const QVariantList chave{Empresa, Revenda, AnoMes, conta, CCusto, Fonte, Categoria, SecaoOfi, RevendaDivisao,
                             ZbTexto(Operacao).trimmed(), ZbTexto(TipoItem).trimmed(),
                             ZbTexto(Modalidade).trimmed()};
    QSqlQuery atual = ZbExecuta(db, QStringLiteral("select ") + coluna + QStringLiteral(" from CTB_SALDO_SUMARIZADO") +
                                        filtro,
                                chave);
    const bool existe = atual.next();
    // A missing row counts as a balance of 0, so taking any amount from it fails. The half-cent
    // margin below absorbs binary rounding: taking 10.00 from 10.00 passes, taking 10.01 gives
    // -0.01 and is refused.
    const double saldo = existe ? atual.value(0).toDouble() : 0.0;
    // Taking off more than the balance holds is a caller's mistake: nothing is written.
    if (tipo == u"E" && saldo - valor < -0.005)
      throw ZbFalha(QStringLiteral("O saldo sumarizado da conta %1 em %2 não tem %3 a retirar.")
                        .arg(conta)
                        .arg(AnoMes)
                        .arg(valor, 0, 'f', 2));
    // Rounded again after the sum, so that binary remainders do not build up in the stored balance
    // over many updates.
    const double novo = std::round((tipo == u"E" ? saldo - valor : saldo + valor) * 100.0) / 100.0;
    if (existe) {
      QVariantList v{novo};
      v << chave;
      ZbExecuta(db, QStringLiteral("update CTB_SALDO_SUMARIZADO set ") + coluna + QStringLiteral(" = ?") + filtro, v);
    } else {
      QVariantList v = chave;
      v << novo;
      ZbExecuta(db,
                QStringLiteral("insert into CTB_SALDO_SUMARIZADO (EMPRESA, REVENDA, ANO_MES, CONTA, CCUSTO, FONTE, "
                               "CATEGORIA, SECAO_OFI, REVENDA_DIVISAO, OPERACAO, TIPO_ITEM, MODALIDADE, ") +
                    coluna + QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                v);
    }
    return true;
  });
}

// Posts, deletes or reverses the payment entries of an operation, with the company and user of the
// session. Without either flag it posts aOperacao as "P". With aExcluir it deletes the open
// entries of aOperacao, with aEstornar it posts the payments of aOperacaoEstorno as "EP"; with
// both set the deletion comes first.
bool DLL_IntegraPagamentoCompostoContabil(int32_t aRevenda, int32_t aOperacao, int32_t /*aOrigem*/, bool aExcluir,
                                          ZbDateTime aDataPagamento, bool aEstornar, int32_t aOperacaoEstorno,
                                          const char16_t* Conexao, int32_t /*ChaveSessao*/) {
  return ZbChamada<bool>(false, [&] {
    const QString nome = ZbTexto(Conexao);
    const QSqlDatabase db = nome.isEmpty() ? ZbConexaoSessao() : ZbConexao(nome);
    const int empresa = ZbSessao().Empresa;
    const int usuario = ZbSessao().Usuario;
    if (aExcluir) {
      // The payment postings of the operation go away (those already reversed stay).
      const QVariantList chave{empresa, aRevenda, aOperacao};
      // The condition is shared by the count and the delete, so what is checked is what goes away.
      // "starting with" takes the underscore literally, whereas "like" would read it as any
      // character.
      const QString filtro = QStringLiteral(
          " from CTB_LANCAMENTO_INTEGRACAO where EMPRESA = ? and REVENDA = ? and OPERACAO = ? and TIPO = 'T' and "
          "EVENTO starting with 'PAGTO_' and ESTORNADO = 'N'");
      if (ZbEscalar(db, QStringLiteral("select count(*)") + filtro, chave).toInt() == 0)
        throw ZbFalha(QStringLiteral("A operação %1 não tem pagamentos contabilizados a excluir.").arg(aOperacao));
      ZbExecuta(db, QStringLiteral("delete") + filtro, chave);
    }
    if (aEstornar)
      LancaTitulos(db, QStringLiteral("EP"), empresa, aRevenda, aOperacaoEstorno, aOperacaoEstorno, usuario,
                   aDataPagamento, QString(), 0, QString());
    if (!aExcluir && !aEstornar)
      LancaTitulos(db, QStringLiteral("P"), empresa, aRevenda, aOperacao, aOperacao, usuario, aDataPagamento, QString(),
                   0, QString());
    return true;
  });
}

// Finds the cross reference that best fits a payment situation and returns its code, or -1. The
// dealership's rows are tried before those of dealership 0, so a general row of the dealership
// wins over a precise one of the company. vRevendaIntegracao receives pRevenda unless the row
// found names another dealership.
int32_t DLL_BuscaRefCruzada(int32_t pEmpresa, int32_t pRevenda, int32_t pCaixa, int32_t pBanco, int32_t pOrigem,
                            const char16_t* pTipo, const char16_t* pOperacao, const char16_t* pTipoCobranca,
                            int32_t* vRevendaIntegracao, const char16_t** vMensagemErro,
                            const ZbCallback* cbPfMensagem, bool vMostraErro, const char16_t* pPagarReceber,
                            int32_t /*ChaveSessao*/) {
  int revendaIntegracao = pRevenda;
  const QString tipo = ZbTexto(pTipo).trimmed(), operacao = ZbTexto(pOperacao).trimmed(),
                cobranca = ZbTexto(pTipoCobranca).trimmed(), direcao = ZbTexto(pPagarReceber).trimmed();
  const int ref = ZbChamada<int>(-1, [&] {
    const QSqlDatabase db = ZbConexaoSessao();
    for (int r : {pRevenda, 0}) {
      // A null column in the table fits any value, and the row with the most filled columns wins:
      // one naming CAIXA and BANCO scores 2 and beats one naming only ORIGEM, which scores 1.
      // Equal scores are settled by SEQUENCIA. An empty direction accepts rows of either
      // direction, which is why it is bound twice.
      QSqlQuery q = ZbExecuta(
          db,
          QStringLiteral(
              "select REF_CRUZADA, REVENDA_INTEGRACAO from CTB_REF_CRUZADA where EMPRESA = ? and REVENDA = ? and "
              "TIPO = ? and OPERACAO = ? and (CAIXA is null or CAIXA = ?) and (BANCO is null or BANCO = ?) and "
              "(ORIGEM is null or ORIGEM = ?) and (TIPO_COBRANCA is null or TIPO_COBRANCA = ?) and "
              "(PAGAR_RECEBER is null or PAGAR_RECEBER = ? or cast(? as varchar(1)) = '') order by (case when CAIXA is null then 0 else "
              "1 end) + (case when BANCO is null then 0 else 1 end) + (case when ORIGEM is null then 0 else 1 end) + "
              "(case when TIPO_COBRANCA is null then 0 else 1 end) + (case when PAGAR_RECEBER is null then 0 else 1 "
              "end) desc, SEQUENCIA"),
          {pEmpresa, r, tipo, operacao, pCaixa, pBanco, pOrigem, cobranca, direcao, direcao});
      if (q.next()) {
        if (!q.value(1).isNull()) revendaIntegracao = q.value(1).toInt();
        return q.value(0).isNull() ? -1 : q.value(0).toInt();
      }
    }
    throw ZbFalha(QStringLiteral("Referência cruzada contábil não cadastrada: caixa %1, banco %2, origem %3, tipo %4, "
                                 "operação %5, cobrança %6.")
                      .arg(pCaixa)
                      .arg(pBanco)
                      .arg(pOrigem)
                      .arg(tipo, operacao, cobranca));
  });
  // A row was found but its code is null: the work ended without raising anything, so there is no
  // text yet. It is written here so that -1 comes with an explanation.
  if (ref == -1 && ZbErro().isEmpty())
    ZbErro() = QStringLiteral("Referência cruzada contábil sem código para o tipo %1, operação %2.").arg(tipo, operacao);
  if (vRevendaIntegracao) *vRevendaIntegracao = revendaIntegracao;
  if (vMensagemErro) *vMensagemErro = ZbDevolveTexto(ref == -1 ? ZbErro() : QString());
  if (ref == -1 && vMostraErro) Avisa(cbPfMensagem, ZbErro());
  return ref;
}

}  // extern "C"

// ---- Internal work orders, consumption requisitions, the next payments, the expense split ----

namespace {

// What sets a document kind apart: its posting kind (CTB_LANCAMENTO_INTEGRACAO.TIPO), the event of
// CTB_CONTA_INTEGRACAO that names its accounts, its value and its history.
struct TDocumentoContabil {
  const char* Tipo;
  const char* Evento;
  // Contains accented letters and is read with fromUtf8; the other two fields are plain ASCII and
  // may be read as Latin-1.
  const char* Nome;
};
// Orders and requisitions both store their number in OPERACAO, so order 50 and requisition 50 are
// told apart by TIPO, "O" against "R". The two letters must stay different, also from the "A", "T"
// and "C" used above.
constexpr TDocumentoContabil kOsInterna{"O", "OS_INTERNA", "OS interna"};
constexpr TDocumentoContabil kRequisicao{"R", "REQUISICAO_CONSUMO", "Requisição de consumo"};

void AvisaDocumentoContabil(const ZbCallback* cb, const QString& texto) {
  if (cb && cb->Execute) {
    const QString m = QStringLiteral("mtError#$#") + texto;
    cb->Execute(cb->Contexto, reinterpret_cast<const char16_t*>(m.utf16()));
  }
}

QSqlDatabase BancoDocumentoContabil(const char16_t* conexao) {
  const QString nome = ZbTexto(conexao);
  return nome.isEmpty() ? ZbConexaoSessao() : ZbConexao(nome);
}

// A day below 1 counts as not given and leads to the session's processing date, then the machine's
// date.
QDate DataDocumentoContabil(ZbDateTime dia) {
  if (dia >= 1) return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(dia)));
  if (ZbSessao().DataProcessamento > 0)
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(ZbSessao().DataProcessamento));
  return QDate::currentDate();
}

// The value of the document, to the cent, computed inside the database.
QVariant ValorDocumentoContabil(const QSqlDatabase& db, const TDocumentoContabil& d, int empresa, int revenda,
                                int numero) {
  // Parts and services are summed in separate subqueries, because joining both to the order would
  // repeat each part for every service. Two parts at 50.00 less 10.00, plus a service of 60.00,
  // give 150.00. An order without either gives 0; no result row means the order doesn't exist.
  if (qstrcmp(d.Tipo, kOsInterna.Tipo) == 0)
    return ZbEscalar(
        db,
        QStringLiteral(
            "select cast(coalesce((select sum(coalesce(P.QUANTIDADE, 0) * coalesce(P.VAL_UNITARIO, 0) - "
            "coalesce(P.VAL_DESCONTO, 0)) from OFI_PECA_OS P where P.EMPRESA = O.EMPRESA and P.REVENDA = O.REVENDA "
            "and P.NRO_OS = O.NRO_OS), 0) + coalesce((select sum(S.VAL_SERVICO) from OFI_SERVICO_OS S where "
            "S.EMPRESA = O.EMPRESA and S.REVENDA = O.REVENDA and S.NRO_OS = O.NRO_OS), 0) as numeric(15,2)) from "
            "OFI_ORDEM_SERVICO O where O.EMPRESA = ? and O.REVENDA = ? and O.NRO_OS = ?"),
        {empresa, revenda, numero});
  // Quantity times replacement cost; an item without a PEC_ITEM_REVENDA row counts as 0. A sum
  // without grouping gives one row even over nothing, so an unknown requisition comes back as
  // null, not as a missing row.
  return ZbEscalar(db,
                   QStringLiteral("select cast(sum(coalesce(R.QUANTIDADE, 0) * coalesce(I.CUSTO_REPOSICAO, 0)) as "
                                  "numeric(15,2)) from PEC_ROMANEIO R left join PEC_ITEM_REVENDA I on I.EMPRESA = "
                                  "R.EMPRESA and I.REVENDA = R.REVENDA and I.ITEM_ESTOQUE = R.ITEM_ESTOQUE where "
                                  "R.EMPRESA = ? and R.REVENDA = ? and R.ROMANEIO = ?"),
                   {empresa, revenda, numero});
}

// The rows of the document's postings that are not reversed (nor reversals themselves).
const char* const kFiltroDocumentoAberto =
    " from CTB_LANCAMENTO_INTEGRACAO where EMPRESA = ? and REVENDA = ? and OPERACAO = ? and TIPO = ? and "
    "ESTORNADO = 'N' and LANCAMENTO_ESTORNADO is null";

// Posts an internal order or requisition as one debit and credit pair. It refuses a document with
// an open posting, then settles value and accounts before the first insert. After a reversal the
// document can be posted again, since neither the marked rows nor the mirrored ones count as open.
void ContabilizaDocumento(const QSqlDatabase& db, const TDocumentoContabil& d, int empresa, int revenda, int numero,
                          int usuario, ZbDateTime dia) {
  const QString tipo = QLatin1String(d.Tipo);
  const QString nome = QString::fromUtf8(d.Nome);
  if (ZbEscalar(db, QStringLiteral("select count(*)") + QLatin1String(kFiltroDocumentoAberto),
                {empresa, revenda, numero, tipo})
          .toInt() > 0)
    throw ZbFalha(QStringLiteral("%1 %2 já está contabilizada.").arg(nome).arg(numero));
  const QVariant valor = ValorDocumentoContabil(db, d, empresa, revenda, numero);
  if (!valor.isValid())
    throw ZbFalha(QStringLiteral("%1 %2 não encontrada na revenda %3/%4.").arg(nome).arg(numero).arg(empresa).arg(revenda));
  // The value has two decimals, so the limit separates 0.00 from 0.01 without an exact comparison
  // of a double.
  if (valor.isNull() || valor.toDouble() <= 0.004)
    throw ZbFalha(QStringLiteral("%1 %2 não tem valor a contabilizar.").arg(nome).arg(numero));
  QString debito, credito;
  // The dealership's row for the event ends the search even when its accounts are blank; the check
  // after the loop then fails instead of using the company's row.
  for (int r : {revenda, 0}) {
    QSqlQuery q = ZbExecuta(db,
                            QStringLiteral("select CONTA_DEBITO, CONTA_CREDITO from CTB_CONTA_INTEGRACAO where EMPRESA "
                                           "= ? and REVENDA = ? and EVENTO = ?"),
                            {empresa, r, QLatin1String(d.Evento)});
    if (q.next()) {
      debito = q.value(0).toString().trimmed();
      credito = q.value(1).toString().trimmed();
      break;
    }
  }
  if (debito.isEmpty() || credito.isEmpty())
    throw ZbFalha(QStringLiteral("Contas contábeis do evento %1 não cadastradas para a revenda %2/%3.")
                      .arg(QLatin1String(d.Evento))
                      .arg(empresa)
                      .arg(revenda));
  const QDate data = DataDocumentoContabil(dia);
  for (const auto& [natureza, conta] : {std::pair{QStringLiteral("D"), debito}, {QStringLiteral("C"), credito}})
    ZbExecuta(db,
              QStringLiteral("insert into CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, "
                             "EVENTO, CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, HISTORICO, USUARIO, DOCUMENTO, ANO_MES) "
                             "values (next value for GEN_CTB_LANCAMENTO, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {empresa, revenda, numero, tipo, QLatin1String(d.Evento), conta, natureza, valor, data,
               QStringLiteral("%1 %2").arg(nome).arg(numero), usuario, numero, data.year() * 100 + data.month()});
}

// Mirrors the open entries of the document and marks them reversed. Unlike the reversals of notes
// and titles, the mirrored rows keep the document's own TIPO; what keeps them out of the filter is
// LANCAMENTO_ESTORNADO being filled. Without that condition the update would mark the new rows as
// well.
void EstornaDocumento(const QSqlDatabase& db, const TDocumentoContabil& d, int empresa, int revenda, int numero,
                      int usuario, ZbDateTime dia, int lctoInicial) {
  QString filtro = QLatin1String(kFiltroDocumentoAberto);
  QVariantList chave{empresa, revenda, numero, QLatin1String(d.Tipo)};
  // Here the number is a lower bound on LANCAMENTO: with 200, entries 198 and 199 stay open.
  if (lctoInicial > 0) {
    filtro += QStringLiteral(" and LANCAMENTO >= ?");
    chave << lctoInicial;
  }
  const QDate data = DataDocumentoContabil(dia);
  QVariantList v{data, data.year() * 100 + data.month(), usuario};
  v += chave;
  QSqlQuery ins = ZbExecuta(
      db,
      QStringLiteral("insert into CTB_LANCAMENTO_INTEGRACAO (LANCAMENTO, EMPRESA, REVENDA, OPERACAO, TIPO, EVENTO, "
                     "CONTA, NATUREZA, VALOR, DTA_LANCAMENTO, ANO_MES, HISTORICO, USUARIO, DOCUMENTO, LCTO_ORIGEM, "
                     "LANCAMENTO_ESTORNADO) select next value for GEN_CTB_LANCAMENTO, EMPRESA, REVENDA, OPERACAO, "
                     "TIPO, EVENTO, CONTA, case NATUREZA when 'D' then 'C' else 'D' end, VALOR, ?, ?, 'Estorno ' || "
                     "coalesce(HISTORICO, ''), ?, DOCUMENTO, LCTO_ORIGEM, LANCAMENTO") +
          filtro,
      v);
  if (ins.numRowsAffected() <= 0)
    throw ZbFalha(QStringLiteral("%1 %2 não tem lançamentos contábeis a estornar.")
                      .arg(QString::fromUtf8(d.Nome))
                      .arg(numero));
  // The filter begins with " from ...", which suits the select and the count but not an update, so
  // it is cut from " where" on. The question marks all lie after that point, and the same values
  // still fit.
  ZbExecuta(db, QStringLiteral("update CTB_LANCAMENTO_INTEGRACAO set ESTORNADO = 'S'") + filtro.mid(filtro.indexOf(QStringLiteral(" where"))), chave);
}

// Common path of both document kinds: "A" posts, "C" reverses, anything else fails. Only the
// reversal uses lctoInicial. The kind's differences lie in the descriptor d, so another kind would
// also need its own value query in ValorDocumentoContabil.
bool IntegraDocumentoContabil(const TDocumentoContabil& d, const char16_t* Conexao, const char16_t* Tipo, int empresa,
                              int revenda, int numero, int usuario, ZbDateTime dia, const ZbCallback* cb,
                              int lctoInicial) {
  const bool ok = ZbChamada<bool>(false, [&] {
    const QSqlDatabase db = BancoDocumentoContabil(Conexao);
    const QString tipo = ZbTexto(Tipo).trimmed().toUpper();
    if (tipo == u"A")
      ContabilizaDocumento(db, d, empresa, revenda, numero, usuario, dia);
    else if (tipo == u"C")
      EstornaDocumento(db, d, empresa, revenda, numero, usuario, dia, lctoInicial);
    else
      throw ZbFalha(QStringLiteral("Tipo de integração contábil [%1] inválido para %2.")
                        .arg(ZbTexto(Tipo), QString::fromUtf8(d.Nome)));
    return true;
  });
  if (!ok) AvisaDocumentoContabil(cb, ZbErro());
  return ok;
}

}  // namespace

extern "C" {

bool DLL_IntegraOSInterna(const char16_t* Conexao, const char16_t* Tipo, int32_t Empresa, int32_t Revenda,
                          int32_t NroOs, int32_t Usuario, ZbDateTime DataLancamento, const ZbCallback* cbPfMensagem,
                          int32_t LctoInicial, int32_t /*ChaveSessao*/) {
  return IntegraDocumentoContabil(kOsInterna, Conexao, Tipo, Empresa, Revenda, NroOs, Usuario, DataLancamento,
                                  cbPfMensagem, LctoInicial);
}

bool DLL_IntegraRequisicaoConsumo(const char16_t* Conexao, const char16_t* Tipo, int32_t Empresa, int32_t Revenda,
                                  int32_t Romaneio, int32_t Usuario, ZbDateTime DataLancamento,
                                  const ZbCallback* cbPfMensagem, int32_t LctoInicial, int32_t /*ChaveSessao*/) {
  return IntegraDocumentoContabil(kRequisicao, Conexao, Tipo, Empresa, Revenda, Romaneio, Usuario, DataLancamento,
                                  cbPfMensagem, LctoInicial);
}

// Posts several payment operations given as a list in one text. It stops at the first that fails;
// entries written for the ones before it are not undone here.
void DLL_ProcessaProximoLancamentoContabil(int32_t sEmpresa, int32_t sRevenda, int32_t sRevendaTitulo,
                                           int32_t /*sOrigem*/, ZbDateTime sDataPagamento, const char16_t* sOperacao,
                                           const ZbCallback* cbPfMensagem, int32_t sQuantidade,
                                           int32_t ChaveSessao) {
  const bool ok = ZbChamada<bool>(false, [&] {
    // Commas, semicolons and blanks separate the numbers, and pieces that are not positive
    // integers are dropped before the limit applies. "12, 15;x 18" with sQuantidade 2 leaves 12,
    // 15 and 18, of which 12 and 15 are posted. A limit of 0 or less takes them all.
    const QStringList partes =
        ZbTexto(sOperacao).split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    QList<int> operacoes;
    for (const QString& p : partes) {
      bool numero = false;
      const int op = p.toInt(&numero);
      if (numero && op > 0) operacoes << op;
    }
    if (sQuantidade > 0 && operacoes.size() > sQuantidade) operacoes = operacoes.mid(0, sQuantidade);
    if (operacoes.isEmpty()) throw ZbFalha(QStringLiteral("Nenhuma operação de pagamento a contabilizar."));
    const int revenda = sRevendaTitulo > 0 ? sRevendaTitulo : sRevenda;
    for (int op : operacoes) {
      // Payments already posted are not posted again.
      if (!DLL_LancaContabilidade(u"P", u"", sEmpresa, revenda, op, op,
                                  ZbSessao().Usuario, nullptr, u"null", sDataPagamento, 0, u"", 0, u"", ChaveSessao))
        throw ZbFalha(ZbErro());
    }
    return true;
  });
  if (!ok) AvisaDocumentoContabil(cbPfMensagem, ZbErro());
}

// Splits a value evenly over the distinct cost centres tied to the dealership's departments. Value
// and centres are checked before the old split is deleted, so a refused call leaves the earlier
// one in place.
bool DLL_MontaRateioDespesa(int32_t sUsuario, int32_t sContato, int32_t sOrigem, int32_t sEmpresa, int32_t sRevenda,
                            int32_t sRateio_Valor, double sValor, int32_t /*ChaveSessao*/) {
  return ZbChamada<bool>(false, [&] {
    const QSqlDatabase db = ZbConexaoSessao();
    // The split is done in whole cents so that the parts add up exactly; rounding first avoids
    // losing a cent where the product falls just below a whole number.
    const qint64 centavos = std::llround(sValor * 100.0);
    if (sRateio_Valor <= 0) throw ZbFalha(QStringLiteral("Rateio de despesa sem número."));
    if (centavos <= 0) throw ZbFalha(QStringLiteral("Valor %1 inválido para o rateio de despesa.").arg(sValor, 0, 'f', 2));
    QList<int> centros;
    {
      QSqlQuery q = ZbExecuta(db,
                              QStringLiteral("select distinct CENTRO_CUSTO from CTB_REL_CCUSTO_DEPTO where EMPRESA = ? "
                                             "and REVENDA = ? order by CENTRO_CUSTO"),
                              {sEmpresa, sRevenda});
      while (q.next()) centros << q.value(0).toInt();
    }
    if (centros.isEmpty())
      throw ZbFalha(QStringLiteral("Nenhum centro de custo relacionado aos departamentos da revenda %1/%2.")
                        .arg(sEmpresa)
                        .arg(sRevenda));
    // The same split asked again replaces the one before.
    ZbExecuta(db, QStringLiteral("delete from CTB_RATEIO_DESPESA where EMPRESA = ? and REVENDA = ? and RATEIO = ?"),
              {sEmpresa, sRevenda, sRateio_Valor});
    // The remaining cents go one each to the first centres. 100.00 over three is 10000 / 3 = 3333
    // with 1 left, giving 33.34, 33.33 and 33.33. The remainder is smaller than the number of
    // centres, so it is used up within the loop.
    const qint64 parte = centavos / centros.size();
    qint64 resto = centavos - parte * centros.size();
    for (int i = 0; i < centros.size(); ++i) {
      const qint64 c = parte + (resto > 0 ? 1 : 0);
      if (resto > 0) --resto;
      ZbExecuta(db,
                QStringLiteral("insert into CTB_RATEIO_DESPESA (EMPRESA, REVENDA, RATEIO, SEQUENCIA, CENTRO_CUSTO, "
                               "VAL_RATEIO, CONTATO, ORIGEM, USUARIO) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {sEmpresa, sRevenda, sRateio_Valor, i + 1, centros[i], c / 100.0,
                 sContato > 0 ? QVariant(sContato) : QVariant(QMetaType::fromType<int>()),
                 sOrigem > 0 ? QVariant(sOrigem) : QVariant(QMetaType::fromType<int>()),
                 sUsuario > 0 ? QVariant(sUsuario) : QVariant(QMetaType::fromType<int>())});
    }
    return true;
  });
}

}  // extern "C"
