// The parts month close of a list of dealerships (one transaction each), its first part, the
// entry points into the classification module and the month's summary e-mail.
#include <QLoggingCategory>
#include <QRegularExpression>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "core/dmConexaoServer.h"
#include "general/dmGeralServer.h"
#include "general/functions/EmailQuarn.h"
#include "parts/ComandosNota.h"
#include "parts/dmIntegracaoQuarnKovoPecas.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"
#include "util/MessageCallback.h"
#include "util/QelUtils.h"

// Closes the parts month for a list of dealerships. EncerraMes fixes the month's dates once, then
// runs EncerraRevenda per list entry and stops at the first one that does not commit; the item
// classification follows each commit. Inside its transaction EncerraRevenda runs the first part,
// the stock check, the customer classification and the e-mail, and only then resets the counters
// and moves the processing date. The steps talk through members: iPvEmpresa/iPvRevenda and the
// dates go in, while bPvErro (something failed) and bPvProcessando (false once the callback asks
// to stop) come out and must be tested after each step.
Q_DECLARE_LOGGING_CATEGORY(lcPecaServer)

namespace {

// The program's version in two parts, as the summary e-mail shows it.
const QString kVersaoPrograma = QStringLiteral("24.12");

// Null while dmConexao does not exist, so callers that touch the connection directly test it first
// or rely on an earlier use.
TSQLConnection* ConexaoModulo() { return dmConexao ? dmConexao->SQLConnection : nullptr; }

QString TextoErro(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The build date and time of this unit, "dd/mm/yyyy - hh:nn".
QString DataCompilacao() {
  // __DATE__ pads a one-digit day with a blank ("Jan  5 2024"); simplified() reduces that to one
  // space so that "d" matches. The C locale is needed because the month name is always English.
  const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
  // "14:05:09" becomes "14:05".
  const QString hora = QString::fromLatin1(__TIME__).left(5);
  return d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + hora;
}

// Drops the time of day, so that dates bound to queries compare from midnight.
QDateTime InicioDoDia(TDateTime v) { return QDateTime(DateTimeToQDate(v), QTime(0, 0)); }

}  // namespace

// ============================================================================================
// Messages
// ============================================================================================

// Without a callback nobody can stop the run: the text goes to the log and the run goes on.
bool TdmPecaServer::MensagemEncerramento(TDBXCallback* cb, const QString& Tipo, const QString& Texto) {
  if (!cb) {
    qCInfo(lcPecaServer).noquote() << "month close:" << Tipo << Texto;
    return bPvProcessando;
  }
  // The return value is the answer to this message alone, while bPvProcessando gathers the answers
  // of the whole dealership. Code that has sent several messages must test the member, not the
  // last result.
  const bool continua = RespostaPermiteContinuar(EnviaMensagemServidor(cb, Tipo, Texto));
  // A false reply stops the dealership for good: a later true reply does not undo it.
  bPvProcessando = bPvProcessando && continua;
  return continua;
}

// ============================================================================================
// Month close
// ============================================================================================

QString TdmPecaServer::EncerraMes(const QString& sPEmpRev, TDBXCallback* cbPfMensagem) {
  // Returns the dealerships whose close was committed, each followed by a blank, such as "1.1 1.2
  // ". A dealership stays in the result even when its later item classification fails.
  QString resultado;
  bPvProcessou = false;
  // Read once, before the loop: each committed dealership calls SetDataProcessamento with a later
  // date, and the following ones must still close this same month.
  tPvDataNova2 = Aplicacao ? Aplicacao->DataProcessamento() : Date();
  const QDate processamento = DateTimeToQDate(tPvDataNova2);
  AAno = processamento.year();
  AMes = processamento.month();
  const QDate primeiro(AAno, AMes, 1);
  XData1 = DateTimeFromQDate(primeiro);
  // First day plus one month minus one day gives the month's last day in any year: 01/02/2024 goes
  // to 01/03/2024 and back to 29/02/2024.
  XData2 = DateTimeFromQDate(primeiro.addMonths(1).addDays(-1));
  // addMonths keeps the day within the target month, so 31 January gives the end of February and
  // not March. From December it also moves the year on: 12/2024 gives NAno 2025 and NMes 1.
  const QDate seguinte = processamento.addMonths(1);
  NAno = seguinte.year();
  NMes = seguinte.month();

  static const QRegularExpression quebra(QStringLiteral("[\r\n]+"));
  // One dealership per line, written "company.dealership"; CR, LF or both end a line, and blank
  // lines are dropped.
  for (const QString& bruta : sPEmpRev.split(quebra, Qt::SkipEmptyParts)) {
    const QString linha = bruta.trimmed();
    if (linha.isEmpty()) continue;
    bool okEmpresa = false, okRevenda = false;
    // The text before the first point is the company and the text between the first and second the
    // dealership: "1.2" gives 1 and 2. Without a point the second section is empty, toInt fails
    // and the line counts as invalid.
    const int empresa = linha.section(u'.', 0, 0).trimmed().toInt(&okEmpresa);
    const int revenda = linha.section(u'.', 1, 1).trimmed().toInt(&okRevenda);
    if (!okEmpresa || !okRevenda) {
      // Nothing of this line was written; the dealerships closed before stay closed.
      bPvProcessando = true;
      MensagemEncerramento(cbPfMensagem, QStringLiteral("mtError"),
                           QStringLiteral("Empresa/Revenda inválida [%1].#$#Encerramento Cancelado!").arg(linha));
      break;
    }
    // Well-formed numbers that are zero or negative are passed over without a message, unlike
    // unreadable ones, which end the run.
    if (empresa <= 0 || revenda <= 0) continue;
    iPvEmpresa = empresa;
    iPvRevenda = revenda;
    // A cancelled or failed dealership ends the whole list; the ones after it are not tried.
    if (!EncerraRevenda(cbPfMensagem)) break;
    const QString empRev = QStringLiteral("%1.%2").arg(empresa).arg(revenda);
    resultado += empRev + u' ';
    MensagemEncerramento(cbPfMensagem, QStringLiteral("lblInfo.Caption"),
                         QStringLiteral("Classificando Itens. Aguarde...Emp/Rev: ") + empRev);
    // The close is committed: a failing classification is reported and leaves it closed.
    TSQLConnection* con = ConexaoModulo();
    // Noted before the call so that the handler rolls back only a transaction opened during the
    // classification, never one that was already open.
    const bool emTransacao = con && con->InTransaction();
    try {
      ClassificaItensEncerramento(cbPfMensagem);
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "month-close item classification failed:" << e.what();
      if (con && con->InTransaction() && !emTransacao) con->Rollback();
      bPvProcessando = true;
      MensagemEncerramento(cbPfMensagem, QStringLiteral("mtError"), TextoErro(e));
    }
  }
  return resultado;
}

// One dealership (iPvEmpresa/iPvRevenda) in one transaction of its own: true when committed.
// Whatever fails or is cancelled is rolled back before the cancelled message.
bool TdmPecaServer::EncerraRevenda(TDBXCallback* cb) {
  const QString empRev = QStringLiteral("%1.%2").arg(iPvEmpresa).arg(iPvRevenda);
  const QVariantList chave{iPvEmpresa, iPvRevenda};
  bPvErro = false;
  bPvProcessando = true;
  bPvProcessou = false;
  TSQLConnection* con = ConexaoModulo();
  TdmConexaoServer* srv = dmConexao ? dmConexao->Servidor() : nullptr;
  bool iniciada = false;
  // The single way out for every failure. It rolls back only when this call began the transaction,
  // so one found open at the start is left alone, and it always returns false so that callers can
  // return it directly. An empty text skips the error message and sends just the cancelled
  // caption.
  auto cancela = [&](const QString& erro) {
    if (iniciada && con && con->InTransaction()) {
      if (srv)
        srv->RollbackTransacao();
      else
        con->Rollback();
    }
    iniciada = false;
    if (!erro.isEmpty()) {
      qCWarning(lcPecaServer).noquote() << "month close of" << empRev << "rolled back:" << erro;
      MensagemEncerramento(cb, QStringLiteral("mtError"), erro);
    }
    MensagemEncerramento(cb, QStringLiteral("lblInfo.Caption"), QStringLiteral("Encerramento Cancelado!  "));
    return false;
  };
  try {
    TComandosNota c(con);
    // 'S' marks a conversion close: the first part then clears the month's demand history instead
    // of refusing to run when it exists, and the stock check is skipped.
    const bool conversao =
        Txt(c.Escalar(
            QStringLiteral("select EH_ENCERRAMES_CONVERSAO from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
            chave)) == QLatin1String("S");
    MensagemEncerramento(cb, QStringLiteral("lblInfo.Caption"),
                         QStringLiteral("Encerrando Período.Aguarde... Emp/Rev: ") + empRev);
    // Joining an open transaction would let this close commit or roll back someone else's work.
    // iniciada is still false here, so cancela does not touch that transaction.
    if (con->InTransaction())
      return cancela(QStringLiteral("Já existe uma transação aberta; encerramento de [%1] não iniciado.").arg(empRev));
    // Begin, commit and rollback must all go the same way: through the server module when there is
    // one, otherwise straight through the connection.
    if (srv) {
      if (!srv->IniciaTransacao()) return cancela(srv->GetMensagemErro());
    } else {
      con->StartTransaction();
    }
    iniciada = true;
    sPvFiltro_RevendaMsg.clear();
    EncerraMesPrimeiraParte(cb);
    // Needs the first part finished without error or stop. It runs while sPvFiltro_RevendaMsg
    // still holds the dealership that the first part put there.
    if (!bPvErro && bPvProcessando && !conversao) ConfereEstoqueMes(cb);
    sPvFiltro_RevendaMsg.clear();
    // Tested again because the stock check can also raise the error flag or receive a stop. Both
    // calls run before the commit; an exception leaving either of them rolls the close back,
    // whereas a mail that merely cannot be sent is logged and changes nothing.
    if (bPvProcessando && !bPvErro) {
      ExecutaClassificacaoCliente(cb, true, iPvEmpresa, iPvRevenda);
      EnviaEmailEncerramento(iPvEmpresa, iPvRevenda);
    }
    sPvFiltro_RevendaMsg.clear();
    // No text is passed, so only the cancelled caption goes out from here.
    if (!bPvProcessando || bPvErro) return cancela({});

    QString erro;
    // Runs one closing statement and turns an exception into bPvErro. The remaining statements are
    // still attempted, and the first error text is kept for the single test before the commit.
    auto guardado = [&](const QString& sql, const QVariantList& valores) {
      try {
        c.Executa(sql, valores);
      } catch (const std::exception& e) {
        bPvErro = true;
        if (erro.isEmpty()) erro = TextoErro(e);
      }
    };
    // Must come after the first part, which in an ordinary close copies these counters into
    // PEC_DEMANDA_HISTORICA; zeroed earlier, the month's demand would be lost.
    guardado(QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, DEMANDA_TELEMARK = "
                            "0, OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where EMPRESA = ? and REVENDA = ?"),
             chave);
    // Taking RetornaUltimoDia as the last day of a date's month, 15/01/2024 gives 31/01, five days
    // more give 05/02, and the outer call gives 29/02/2024. The new processing date is thus the
    // end of the following month.
    tPvDataNova = RetornaUltimoDia(RetornaUltimoDia(Int(tPvDataNova2)) + 5);
    guardado(QStringLiteral("update GER_REVENDA set DTA_PROCESSAMENTO = ? where EMPRESA = ? and REVENDA = ?"),
             {InicioDoDia(tPvDataNova), iPvEmpresa, iPvRevenda});
    guardado(QStringLiteral("update MBB_PARAMETRO set CONTADOR_ARQUIVO_VEGA = 1 where EMPRESA = ? and REVENDA = ?"),
             chave);
    // The conversion mark serves for one close. It is cleared in the same transaction, so a
    // rolled-back close keeps it for the next attempt.
    guardado(QStringLiteral("update GER_REVENDA set EH_ENCERRAMES_CONVERSAO = 'N' where EMPRESA = ? and REVENDA = ?"),
             chave);
    if (bPvErro) return cancela(erro);
    if (srv) {
      if (!srv->ComitaTransacao()) {
        iniciada = false;  // a refused commit has rolled back already
        return cancela(srv->GetMensagemErro());
      }
    } else {
      con->Commit();
    }
    iniciada = false;
    // Set only after the commit, so a cancelled close leaves the program's date as it was. The
    // item classification that EncerraMes starts afterwards reads the date from Aplicacao after
    // this change.
    if (Aplicacao) Aplicacao->SetDataProcessamento(tPvDataNova);
    MensagemEncerramento(cb, QStringLiteral("lblInfo.Caption"), QStringLiteral("Encerramento Executado!  "));
    return true;
  } catch (const std::exception& e) {
    // Most statements of the first part let their exceptions through, and they end here, where the
    // open transaction is rolled back.
    return cancela(TextoErro(e));
  }
}

// Works inside the transaction of EncerraRevenda and relies on the dealership and the month
// members being set. The outcome is left in bPvErro and bPvProcessou; an early return writes no
// closing caption.
void TdmPecaServer::EncerraMesPrimeiraParte(TDBXCallback* cb) {
  bPvProcessou = false;
  bPvErro = false;
  const QString empRev = QStringLiteral("%1.%2").arg(iPvEmpresa).arg(iPvRevenda);
  const QVariantList chave{iPvEmpresa, iPvRevenda};
  TComandosNota c(ConexaoModulo());
  const bool conversao =
      Txt(c.Escalar(QStringLiteral("select EH_ENCERRAMES_CONVERSAO from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
                    chave)) == QLatin1String("S");
  const QVariantList mesAtual{iPvEmpresa, iPvRevenda, AAno, AMes};
  // A conversion close removes the month's history rows, and the item loop below inserts none.
  if (conversao) {
    try {
      c.Executa(
          QStringLiteral("delete from PEC_DEMANDA_HISTORICA where EMPRESA = ? and REVENDA = ? and ANO = ? and MES = ?"),
          mesAtual);
    } catch (const std::exception& e) {
      qCWarning(lcPecaServer) << "month close: demand history not cleared:" << e.what();
      bPvErro = true;
      return;
    }
  } else {
    const int existentes =
        c.Escalar(QStringLiteral("select count(*) from PEC_DEMANDA_HISTORICA where EMPRESA = ? and REVENDA = ? and ANO "
                                 "= ? and MES = ?"),
                  mesAtual)
            .toInt();
    // Existing history means the month was already closed. Going on would write a second row per
    // item and carry the stock over again.
    if (existentes > 0) {
      MensagemEncerramento(
          cb, QStringLiteral("mtError"),
          QStringLiteral("[Erro 2053] Emp/Rev/Mes/Ano [%1] [%2] [%3] já possui registros na demanda histórica.")
                  .arg(empRev + u' ')
                  .arg(AMes)
                  .arg(AAno) +
              SeparadorMensagemServidor + QStringLiteral("Encerramento Cancelado!"));
      bPvErro = true;
      return;
    }
  }

  // Negative stock cleared.
  c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 0, VAL_ESTOQUE = 0, VAL_ESTOQUE_SEM_ICMSRET = 0 "
                           "where EMPRESA = ? and REVENDA = ? and QTD_CONTABIL < 0"),
            chave);
  // A negative value is replaced by one cent per unit: 40 units valued at -12.00 become 0.40. The
  // statement above has already zeroed negative quantities, so the product cannot be negative
  // again.
  c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, VAL_ESTOQUE_SEM_ICMSRET = "
                           "QTD_CONTABIL * 0.01 where EMPRESA = ? and REVENDA = ? and VAL_ESTOQUE < 0"),
            chave);
  // Catches negative quantities and also remainders under a hundredth, such as 0.004.
  c.Executa(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = 0 where EMPRESA = ? and REVENDA = ? and ANO = ? "
                           "and MES = ? and QUANTIDADE < 0.01"),
            mesAtual);

  // The items of the dealership, walked below; the progress counts over the same rows.
  struct TItem {
    int Item;
    // Kept as QVariant so that a null counter or class reaches the history as null and not as zero
    // or empty text.
    QVariant Balcao, Oficina, Telemark, Ocorrencias, ClasseAbc, ClasseXyz;
  };
  // All rows are read and the query is finished before the loop sends other commands through the
  // same c. The classes are those held before the item classification, which runs only after the
  // commit.
  QList<TItem> itens;
  {
    QSqlQuery& q = c.Consulta(
        QStringLiteral(
            "select R.ITEM_ESTOQUE, R.DEMANDA_BALCAO, R.DEMANDA_OFICINA, R.DEMANDA_TELEMARK, "
            "R.OCORRENCIA_VENDAS, R.CLASS_ABC, R.CLASS_XYZ from PEC_ITEM_REVENDA R join PEC_ITEM_ESTOQUE E on "
            "E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE where R.EMPRESA = ? and R.REVENDA = ? "
            "order by R.ITEM_ESTOQUE"),
        chave);
    while (q.next())
      itens.append({q.value(0).toInt(), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)});
    q.finish();
  }
  MensagemEncerramento(cb, QStringLiteral("pgbClassifica"), QStringLiteral("0"));

  // Next month's opening stock.
  const QVariantList mesNovo{iPvEmpresa, iPvRevenda, NAno, NMes};
  // Removing the target month first lets the insert run without duplicates when rows for that
  // month are already there.
  c.Executa(QStringLiteral("delete from PEC_ESTOQUEINICIAL where EMPRESA = ? and REVENDA = ? and ANO = ? and MES = ?"),
            mesNovo);
  // The year and month are bare parameters in the select list, where no column gives them a type,
  // hence the casts. Their values come first in the list because they stand before the where
  // clause. PRECO_CUSTO starts as the item's own cost and may be replaced in the loop below.
  c.Executa(
      QStringLiteral(
          "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ANO, MES, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL, "
          "QTD_PEDIDA, QTD_RES_OFICINA, QTD_NEGOCIACAO, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TRANSITO, "
          "QTD_TERCEIROS, QTD_PERTENCE_TERCEIROS, QTD_ENTREGA_FUTURA, QTD_VENDA_FUTURA, QTD_BOUTIQUE, "
          "QTD_NEGOCIACAO_BOUTIQUE, QTD_ORDEM, VAL_EST_MOEDA1, VAL_EST_MOEDA2, VAL_EST_MOEDA3, ORDEM_TRANSACAO, "
          "BASE_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, QTD_FABRICACAO, VAL_ESTOQUE_SEM_ICMSRET, "
          "VAL_ICMS_RETIDO, PRECO_CUSTO, PRECO_PUBLICO) select R.EMPRESA, R.REVENDA, cast(? as integer), cast(? as "
          "integer), R.ITEM_ESTOQUE, R.VAL_ESTOQUE, R.QTD_CONTABIL, R.QTD_PEDIDA, R.QTD_RES_OFICINA, R.QTD_NEGOCIACAO, "
          "R.QTD_ALOCADA, R.QTD_ORCADA, R.QTD_LITIGIO, R.QTD_TRANSITO, R.QTD_TERCEIROS, "
          "coalesce(R.QTD_PERTENCE_TERCEIROS, 0), coalesce(R.QTD_ENTREGA_FUTURA, 0), coalesce(R.QTD_VENDA_FUTURA, 0), "
          "R.QTD_BOUTIQUE, R.QTD_NEGOCIACAO_BOUTIQUE, R.QTD_ORDEM, R.VAL_EST_MOEDA1, R.VAL_EST_MOEDA2, "
          "R.VAL_EST_MOEDA3, R.ORDEM_TRANSACAO, R.BASE_ICMS_RETIDO, R.QTD_CONFERENCIA, R.QTD_COMPROMETIDA, "
          "R.QTD_FABRICACAO, R.VAL_ESTOQUE_SEM_ICMSRET, R.VAL_ICMS_RETIDO, E.PRECO_CUSTO, E.PRECO_PUBLICO_ATUAL from "
          "PEC_ITEM_REVENDA R join PEC_ITEM_ESTOQUE E on E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE "
          "where R.EMPRESA = ? and R.REVENDA = ?"),
      {NAno, NMes, iPvEmpresa, iPvRevenda});

  // Next month's warehouse stock.
  c.Executa(QStringLiteral("delete from PEC_ITEM_ARMAZEM where EMPRESA = ? and REVENDA = ? and ANO = ? and MES = ?"),
            mesNovo);
  // Copies the rows of AAno/AMes under NAno/NMes, for example 12/2024 to 1/2025, with the small
  // quantities already set to zero.
  c.Executa(QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, ANO, MES, "
                           "QUANTIDADE) select EMPRESA, REVENDA, ITEM_ESTOQUE, CLIENTE_ARMAZEM, cast(? as integer), "
                           "cast(? as integer), QUANTIDADE from PEC_ITEM_ARMAZEM where EMPRESA = ? and REVENDA = ? and "
                           "ANO = ? and MES = ?"),
            {NAno, NMes, iPvEmpresa, iPvRevenda, AAno, AMes});

  const int total = itens.size();
  int contador = 0, ultimo = 0;
  for (const TItem& it : itens) {
    ++contador;
    // Whole percent, rounded down: with 250 items the third gives 300 / 250 = 1. A message goes
    // out only when the figure rises, so even a long list sends at most 100.
    const int pct = total > 0 ? contador * 100 / total : 0;
    if (pct > ultimo) {
      ultimo = pct;
      MensagemEncerramento(cb, QStringLiteral("pgbClassifica"), QString::number(pct));
    }
    // The progress message may have brought a stop. Leaving here is enough, since the code after
    // the loop sets bPvErro and EncerraRevenda rolls back the rows already written.
    if (!bPvProcessando) break;
    if (!conversao)
      c.Executa(
          QStringLiteral("insert into PEC_DEMANDA_HISTORICA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, "
                         "DEMANDABALCAO, DEMANDAOFICINA, DEMANDATELEMARK, OCORRENCIAVENDAS, CLASS_ABC, CLASS_XYZ, "
                         "TAXA_ESGOTAMENTO) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.0)"),
          {iPvEmpresa, iPvRevenda, it.Item, AAno, AMes, it.Balcao, it.Oficina, it.Telemark, it.Ocorrencias,
           it.ClasseAbc, it.ClasseXyz});
    // The replacement cost overrides the copied PRECO_CUSTO only when it is above zero. Without
    // dmGeralServer it is 0, and the opening row keeps the item's own cost.
    const double custo = dmGeralServer ? dmGeralServer->CalculaCustoReposicao(iPvEmpresa, iPvRevenda, it.Item) : 0.0;
    if (custo > 0)
      c.Executa(
          QStringLiteral("update PEC_ESTOQUEINICIAL set PRECO_CUSTO = ? where EMPRESA = ? and REVENDA = ? and ANO "
                         "= ? and MES = ? and ITEM_ESTOQUE = ?"),
          {custo, iPvEmpresa, iPvRevenda, NAno, NMes, it.Item});
    if (!bPvProcessando) break;
  }

  sPvFiltro_RevendaMsg = empRev + u' ';
  // The reply to this success caption can itself be a stop. bPvProcessou then still becomes true,
  // but EncerraRevenda cancels all the same because it tests bPvProcessando.
  if (bPvProcessando) {
    MensagemEncerramento(cb, QStringLiteral("lblInfo.Caption"),
                         QStringLiteral("1a. parte do encerramento Executado! Emp/Rev: ") + sPvFiltro_RevendaMsg);
    bPvProcessou = true;
  } else {
    MensagemEncerramento(cb, QStringLiteral("lblInfo.Caption"),
                         QStringLiteral("1a. parte do encerramento Cancelado! Emp/Rev: ") + sPvFiltro_RevendaMsg);
    bPvErro = true;
    bPvProcessou = false;
  }
}

// Zeroes the listed balances for every item of the current dealership. A failure is not thrown but
// logged and left in bPvErro, so the caller has to test that flag.
void TdmPecaServer::ZeraSaldosItemRevenda() {
  try {
    TComandosNota c(ConexaoModulo());
    c.Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 0, QTD_ORCADA = 0, QTD_CONTABIL = 0, "
                             "QTD_BOUTIQUE = 0, QTD_NEGOCIACAO_BOUTIQUE = 0, QTD_NEGOCIACAO = 0, VAL_ESTOQUE = 0 where "
                             "EMPRESA = ? and REVENDA = ?"),
              {iPvEmpresa, iPvRevenda});
  } catch (const std::exception& e) {
    qCWarning(lcPecaServer) << "month close: balances not zeroed:" << e.what();
    bPvErro = true;
  }
}

// Turns a blank-separated text into a quoted list for an SQL "in" clause: 12 A'B becomes
// '12','A''B'. With any Campo other than FORNECEDOR, Resultado keeps what it held; a blank Texto
// makes it empty, which is not a valid "in" list.
void TdmPecaServer::MontaListaEntreAspas(const QString& Texto, const QString& Campo, QString& Resultado) {
  if (Campo != QLatin1String("FORNECEDOR")) return;
  QStringList pecas;
  // p is a copy because replace changes the string in place. Inner quotes are doubled, as SQL
  // requires within a literal.
  for (QString p : Texto.trimmed().split(u' ', Qt::SkipEmptyParts))
    pecas << u'\'' + p.replace(u'\'', QStringLiteral("''")) + u'\'';
  Resultado = pecas.join(u',');
}

// ============================================================================================
// Classification entry points
// ============================================================================================

void TdmPecaServer::ExecutaClassificacao(TDBXCallback* cbPfMensagem, const QString& pEmpresa_revenda,
                                         bool pSomenteOrdemCompra, bool pExecutaRetroativo,
                                         const QString& pDataRetroativa, int pItemEstoque, const QString& pModelo) {
  // The module object lives for this call only and gets its whole context as arguments. Without
  // Aplicacao the numbers are 0, the brand is empty and the date is day zero of TDateTime,
  // 30/12/1899.
  TdmIntegracaoQuarnKovoPecas classificacao(nullptr);
  classificacao.ExecutaClassificacao(
      Aplicacao, ConexaoModulo(), BancoDados(), Aplicacao ? Aplicacao->Marca() : QString(),
      Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0, Aplicacao ? Aplicacao->Usuario() : 0,
      Aplicacao ? Aplicacao->VersaoSQLServer() : 0, DateTimeToQDateTime(Aplicacao ? Aplicacao->DataProcessamento() : 0),
      cbPfMensagem, pEmpresa_revenda, pSomenteOrdemCompra, pExecutaRetroativo, pDataRetroativa, pItemEstoque, pModelo);
}

// Uses the dealership currently set in Aplicacao; the month close calls the longer form, since the
// one it is closing may be another.
void TdmPecaServer::ExecutaClassificacaoCliente(TDBXCallback* cbPfMensagem, bool pMotrarMensagem) {
  ExecutaClassificacaoCliente(cbPfMensagem, pMotrarMensagem, Aplicacao ? Aplicacao->Empresa() : 0,
                              Aplicacao ? Aplicacao->Revenda() : 0);
}

void TdmPecaServer::ExecutaClassificacaoCliente(TDBXCallback* cbPfMensagem, bool pMotrarMensagem, int Empresa,
                                                int Revenda) {
  TdmIntegracaoQuarnKovoPecas classificacao(nullptr);
  classificacao.ExecutaClassificacaoCliente(ConexaoModulo(), BancoDados(), Empresa, Revenda,
                                            DateTimeToQDateTime(Aplicacao ? Aplicacao->DataProcessamento() : 0),
                                            cbPfMensagem, pMotrarMensagem);
}

// Classifies the dealership being closed, iPvEmpresa/iPvRevenda, not the one in Aplicacao. It
// calls the overload that takes three flags where ExecutaClassificacao passes a dealership list
// and two flags. Exceptions are left to EncerraMes.
void TdmPecaServer::ClassificaItensEncerramento(TDBXCallback* cbPfMensagem) {
  TdmIntegracaoQuarnKovoPecas classificacao(nullptr);
  classificacao.ExecutaClassificacao(Aplicacao, ConexaoModulo(), BancoDados(),
                                     Aplicacao ? Aplicacao->Marca() : QString(), iPvEmpresa, iPvRevenda,
                                     Aplicacao ? Aplicacao->Usuario() : 0, Aplicacao ? Aplicacao->VersaoSQLServer() : 0,
                                     DateTimeToQDateTime(Aplicacao ? Aplicacao->DataProcessamento() : 0), cbPfMensagem,
                                     false, false, false, QString(), -1, QString());
}

// ============================================================================================
// Summary e-mail
// ============================================================================================

void TdmPecaServer::EnviaEmailEncerramento(int Empresa, int Revenda) {
  // Emptied first, so after an early return it does not show the text of a previous dealership.
  FUltimoEmailEncerramento.clear();
  TComandosNota c(ConexaoModulo());
  QString assunto = QStringLiteral("Informações sobre o Quarn Kovo: ");
  QString usuario, senha, servidor, endereco;
  int porta = 0, tempo = 0;
  QStringList linhas;
  {
    QSqlQuery& q = c.Consulta(
        QStringLiteral("select R.EMPRESA, R.REVENDA, R.CNPJ, R.RAZAO_SOCIAL, R.READTIMEOUT, E.CODIGO_QEL, "
                       "P.USUARIO_EMAIL_SMS, P.SENHA_EMAIL_SMS, P.SERVIDOR_EMAIL_SMS, P.PORTA_EMAIL_SMS, P.EMAIL_SMS "
                       "from GER_REVENDA R join GER_EMPRESA E on E.EMPRESA = R.EMPRESA join CAC_PARAMETRO P on "
                       "P.EMPRESA = R.EMPRESA and P.REVENDA = R.REVENDA where R.EMPRESA = ? and R.REVENDA = ?"),
        {Empresa, Revenda});
    // The joins are inner ones: a dealership without a GER_EMPRESA or CAC_PARAMETRO row yields
    // nothing and gets no summary.
    if (!q.next()) {
      q.finish();
      return;
    }
    usuario = Txt(q.value(6));
    senha = Descriptografa(Txt(q.value(7)));
    servidor = Txt(q.value(8));
    porta = q.value(9).toInt();
    endereco = Txt(q.value(10));
    // A null, zero or negative READTIMEOUT falls back to 10.
    tempo = q.value(4).toInt() > 0 ? q.value(4).toInt() : 10;
    assunto += Txt(q.value(5));
    linhas << QStringLiteral("CNPJ: ") + FormataCNPJ(Txt(q.value(2)))
           << QStringLiteral("Razão Social: ") + Txt(q.value(3))
           << QStringLiteral("Empresa/Revenda: ") + Txt(q.value(0)) + u'.' + Txt(q.value(1)) << QString();
    q.finish();
  }
  // Server, port and address are required. An empty user or password does not prevent the attempt.
  if (servidor.isEmpty() || porta == 0 || endereco.isEmpty()) return;

  TSQLConnection* con = ConexaoModulo();
  linhas << QStringLiteral("Programa:") << QStringLiteral("- Versão: ") + kVersaoPrograma
         << QStringLiteral("- Data de compilação: ") + DataCompilacao() << QString()
         << QStringLiteral("Banco de Dados:")
         << QStringLiteral("- Nome: ") + (Aplicacao ? Aplicacao->BancoDados() : QString())
         << QStringLiteral("- Local: ") + (Aplicacao ? Aplicacao->DataBase() : QString())
         << QStringLiteral("- IP da estação: ") + (Aplicacao ? Aplicacao->IP() : QString()) << QString()
         << QStringLiteral("Driver da conexão: ") + (con ? con->LibraryName() : QString()) << QString();

  {
    // The upper bound is the day after XData2 and is excluded, so messages from any hour of the
    // last day count: for January, from 01/01 00:00 up to but not including 01/02 00:00. XData1
    // and XData2 must have been set by EncerraMes.
    QSqlQuery& q = c.Consulta(
        QStringLiteral("select C.STATUS_SMS, S.DESCRICAO_SIMPLIFICADA, count(*) TOTAL from CAC_CONTATO C join "
                       "CAC_STATUS_SMS S on S.COD_STATUS_SMS = C.STATUS_SMS where C.EMPRESA = ? and C.REVENDA = ? and "
                       "C.ORIGEM = 'A' and C.STATUS_SMS is not null and C.DTA_ENVIO_SMS >= ? and C.DTA_ENVIO_SMS < ? "
                       "group by C.STATUS_SMS, S.DESCRICAO_SIMPLIFICADA"),
        {Empresa, Revenda, InicioDoDia(XData1), InicioDoDia(XData2 + 1)});
    bool cabecalho = false;
    while (q.next()) {
      // The heading is added with the first row, so a month without messages has no empty section.
      if (!cabecalho) linhas << QStringLiteral("Estatísticas das mensagens SMS:");
      cabecalho = true;
      linhas << QStringLiteral("- ") + Txt(q.value(1)) + u'(' + Txt(q.value(0)) + QStringLiteral("): ") +
                    QString::number(q.value(2).toLongLong());
    }
    q.finish();
  }

  // Stored before sending, subject first and then the body, so the text remains available even
  // when the mail fails.
  FUltimoEmailEncerramento = QStringList{assunto} + linhas;
  try {
    TMensagemEmail idmsgSMS;
    idmsgSMS.De = endereco;
    idmsgSMS.NomeDe = QStringLiteral("Savrel");
    // The configured address is both sender and recipient.
    idmsgSMS.Para = {endereco};
    idmsgSMS.Assunto = assunto;
    idmsgSMS.Corpo = linhas;
    TEmailQuarnObject email;
    // A refused mail is only logged; it sets no error flag, so the close goes on to its commit.
    if (!email.Enviar(servidor, usuario, senha, porta, false, idmsgSMS, tempo, false))
      qCWarning(lcPecaServer).noquote() << "month-close e-mail not sent:" << email.MensagemErro;
  } catch (const std::exception& e) {
    qCWarning(lcPecaServer) << "month-close e-mail not sent:" << e.what();
  }
}
