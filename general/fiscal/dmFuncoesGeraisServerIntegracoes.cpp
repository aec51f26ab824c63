// Exchanges of the general-functions server through tables: the SAP credit-limit query (a command
// row the outside integration picks up, a poll of its status, the answer row) and the rental
// invoices that disagree with their contracts' billable movements, left as an internal message.
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <memory>

#include "core/Aplicacao.h"
#include "core/dmConexao.h"
#include "general/dmGeralServer.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "general/functions/dmFuncoesGeraisServerSQL.h"
#include "platform/data/SQLConnection.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/rtl/SysUtils.h"
#include "util/QelUtils.h"

using FuncoesGeraisSQL::PrimeiraLinha;

namespace {

// Returns false and leaves valor at 0 when the text is no number: " 1500.50 " gives 1500.5, while
// "1500,50" and an empty text both fail. The caller can therefore store the result without
// checking it first.
bool NumeroSAP(const QString& texto, double& valor) {
  bool ok = false;
  valor = texto.trimmed().toDouble(&ok);  // "." is the decimal point, nothing else is accepted
  if (!ok) valor = 0;
  return ok;
}

}  // namespace

// Queues a command row, polls until its STATUS is filled, then reads the answer row. True needs
// all three amounts readable and no "X" flag. On false the amounts may be 0 or partly filled; a
// limit of -1 is set only when the wait ran out, which tells a timeout from the other failures.
bool TdmFuncoesGeraisServer::VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado,
                                                double& pVlrDisponivel, int& pCodClienteFaturamento) {
  pVlrLimite = pVlrUtilizado = pVlrDisponivel = 0;
  pCodClienteFaturamento = pCliente;
  bool resposta = true, esgotou = false;
  // Used when the dealership has no row or a null wait time. Two polls are made per unit, so 45
  // gives 90 polls with 89 pauses between them; a configured 0 gives no poll and counts as a
  // timeout.
  int espera = 45;
  qint64 id = 0;
  try {
    const QVariantList r = PrimeiraLinha(
        QStringLiteral("select TEMPOESPERA_SAP from GER_REVENDA where EMPRESA = ? and REVENDA = ?"),
        {Aplicacao->Empresa(), Aplicacao->Revenda()});
    if (!r.isEmpty() && !r[0].isNull()) espera = r[0].toInt();
    // The command is committed on a connection of its own before the first poll, so the
    // integration sees it whatever transaction the caller holds open.
    TSQLConnection* principal = dmConexao ? dmConexao->SQLConnection : nullptr;
    // Caught by the outer handler below, so a missing connection ends as a false result with the
    // amounts at 0, not as an exception for the caller.
    if (!principal) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    std::unique_ptr<TSQLConnection> propria(principal->CloneConnection());
    propria->OnTrace = nullptr;
    propria->Open();
    try {
      propria->StartTransaction();
      // The number is drawn on the private connection, inside the same transaction as the insert,
      // and is kept outside the block because the polling looks the command up by it.
      id = dmGeralServer->BuscaProximoNumeroTran(propria.get(), 1, 1, QStringLiteral("IWS_COMANDO"),
                                                 QStringLiteral("ID"), 1);
      QSqlQuery q(propria->Database());
      if (!q.prepare(QStringLiteral("insert into IWS_COMANDO (ID, PROCESSO, COMPLEMENTO_SQL) values (?, 'LIM CRED', ?)")))
        throw EDatabaseError(q.lastError().text());
      q.addBindValue(id);
      q.addBindValue(QString::number(pCliente));
      if (!q.exec()) throw EDatabaseError(q.lastError().text());
      q.finish();
      propria->Commit();
    } catch (...) {
      // Undoes the half-made command and closes the private connection before passing the error
      // on; the outer handler then turns it into a false result.
      if (propria->InTransaction()) propria->Rollback();
      propria->Close();
      throw;
    }
    propria->Close();
  } catch (const std::exception&) {
    resposta = false;
  }
  if (resposta) {
    bool respondeu = false;
    const int tentativas = 2 * espera;
    for (int i = 0; i < tentativas && !respondeu; ++i) {
      // The first poll goes out at once; pauses come only between polls, so an answer that is
      // already there costs no wait.
      if (i > 0) EsperaSAP(500);
      try {
        // Any non-null STATUS ends the wait. Its content is not examined here; success is judged
        // from the answer row.
        respondeu = !PrimeiraLinha(QStringLiteral("select STATUS from IWS_COMANDO where PROCESSO = 'LIM CRED' and ID = ? "
                                                  "and STATUS is not null"),
                                   {id})
                         .isEmpty();
      } catch (const std::exception&) {
        resposta = false;
        break;
      }
    }
    // Reached without a poll error but also without an answer: only this case sets the timeout
    // mark, since a failed query has already cleared resposta.
    if (resposta && !respondeu) {
      resposta = false;
      esgotou = true;
    }
  }
  if (resposta) {
    QVariantList r;
    try {
      // The answer is found by customer, not by command id: customer 123 is read from the row
      // "LC123". A query error is handled like a missing row.
      r = PrimeiraLinha(QStringLiteral("select MESSAGE_V1, MESSAGE_V2, MESSAGE_V3, MESSAGE_V4 from IWS_SAP_RETORNO "
                                       "where ID_REGISTRO = ?"),
                        {QStringLiteral("LC") + QString::number(pCliente)});
    } catch (const std::exception&) {
      r.clear();
    }
    if (r.isEmpty()) {
      resposta = false;
    } else {
      // Each amount is converted even if an earlier one failed, so the readable ones still reach
      // the caller although the result is false.
      if (!NumeroSAP(r[0].toString(), pVlrLimite)) resposta = false;
      if (!NumeroSAP(r[1].toString(), pVlrUtilizado)) resposta = false;
      if (!NumeroSAP(r[2].toString(), pVlrDisponivel)) resposta = false;
      const QString v4 = r[3].toString().trimmed();
      // The fourth field holds the SAP customer code, optionally followed by "@" and a flag.
      // "1234@X" gives code "1234" and a false result; "1234" alone is taken whole.
      const int arroba = v4.indexOf(QLatin1Char('@'));
      const QString codigoSap = arroba < 0 ? v4 : v4.left(arroba);
      if (arroba >= 0 && v4.mid(arroba + 1, 1) == u"X") resposta = false;
      const QVariantList c = PrimeiraLinha(QStringLiteral("select first 1 CLIENTE from FAT_CLIENTE where COD_CLIENTE_SAP = ?"),
                                           {codigoSap});
      // Done even when the flag made the result false. Without a match the billing customer stays
      // pCliente, as set at the start.
      if (!c.isEmpty()) pCodClienteFaturamento = c[0].toInt();
    }
  }
  if (esgotou) pVlrLimite = -1;
  return resposta;
}

// Returns the text table of disagreeing invoices, or an empty string when there are none, which
// the caller takes as nothing to report.
QString TdmFuncoesGeraisServer::MontaRelatorioInconsistenciasLocacao() {
  QSqlQuery q(dmConexao->SQLConnection->Database());
  q.setForwardOnly(true);
  // Movements of nature 'C' add and the others subtract. An invoice with no billable movement
  // compares against -1, so even one with a total of 0 is listed.
  if (!q.prepare(QStringLiteral(
          "select C.EMPRESA, C.REVENDA, C.NUMERO_NOTA_FISCAL, C.SERIE_NOTA_FISCAL, C.TIPO_TRANSACAO, C.CONTADOR "
          "from FAT_MOVIMENTO_CAPA C where C.EMPRESA = ? and C.REVENDA = ? and C.MODALIDADE = 'O' "
          "and coalesce(C.TOT_NOTA_FISCAL, 0) <> coalesce((select sum(case when T.NATUREZA = 'C' then M.VAL_LANCAMENTO "
          "else -M.VAL_LANCAMENTO end) from LOC_CONTRATO_MOVIMENTO M join LOC_TIPO_LANCAMENTO T on "
          "T.TIPO_LANCAMENTO = M.TIPO_LANCAMENTO where T.FATURAR = 'S' and M.EMPRESA = C.EMPRESA and "
          "M.REVENDA = C.REVENDA and M.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and M.SERIE_NOTA_FISCAL = "
          "C.SERIE_NOTA_FISCAL and M.TIPO_TRANSACAO = C.TIPO_TRANSACAO and M.CONTADOR = C.CONTADOR), -1) "
          "order by C.NUMERO_NOTA_FISCAL")))
    throw EDatabaseError(q.lastError().text());
  q.addBindValue(Aplicacao->Empresa());
  q.addBindValue(Aplicacao->Revenda());
  if (!q.exec()) throw EDatabaseError(q.lastError().text());
  QString linhas;
  // Each width plus the two blanks around it matches a dash group of the frame: 4 gives 6 dashes,
  // 12 gives 14. Change them together with the heading.
  const int larguras[] = {4, 4, 12, 5, 6, 5};
  while (q.next()) {
    QStringList campos;
    for (int i = 0; i < 6; ++i) campos << AlinhaTexto(q.value(i).toString().trimmed(), larguras[i], QLatin1Char('E'));
    linhas += QStringLiteral("| ") + campos.join(QStringLiteral(" | ")) + QStringLiteral(" |\r\n");
  }
  if (linhas.isEmpty()) return QString();
  QString r = QStringLiteral(
                  "+-----------------------------------------------------+\r\n"
                  "|Inconsistências de movimentações de locações         |\r\n"
                  "+------+------+--------------+-------+--------+-------+\r\n"
                  "| Emp. | Rev. | Nota         | Série | Trans. | Cont. |\r\n"
                  "+------+------+--------------+-------+--------+-------+\r\n") +
              linhas + QStringLiteral("+------+------+--------------+-------+--------+-------+");
  // The notice adds 44 characters, so a cut report is exactly 2000 long. With 57 characters per
  // row and 340 for the frame, 28 rows fit (1936) and a 29th (1993) triggers the cut, which also
  // drops the bottom border.
  if (r.size() > 1956) r = r.left(1956) + QStringLiteral("\r\nResultado maior que o tamanho permitido...");
  return r;
}

// Stores one message, as read ('L') or unread ('N'). With pSubstitui it first removes an earlier
// one with the same sender, recipient and subject.
void TdmFuncoesGeraisServer::GravaMensagemUsuario(int pOrigem, int pDestino, const QString& pAssunto,
                                                  const QString& pMensagem, bool pLida, bool pSubstitui) {
  if (pSubstitui) {
    const QVariantList n = PrimeiraLinha(
        QStringLiteral("select count(*) from GER_MENSAGEM where USUARIO_ORIGEM = ? and USUARIO_DESTINO = ? "
                       "and ASSUNTO = ? and SITUACAO in ('L', 'N')"),
        {pOrigem, pDestino, pAssunto});
    // Replaces only a single match; with several, the existing messages all stay and the new one
    // is added beside them.
    if (!n.isEmpty() && n[0].toInt() == 1)
      FuncoesGeraisSQL::ExecutaComando(QStringLiteral("delete from GER_MENSAGEM where USUARIO_ORIGEM = ? and "
                                                      "USUARIO_DESTINO = ? and ASSUNTO = ? and SITUACAO in ('L', 'N')"),
                                       {pOrigem, pDestino, pAssunto});
  }
  const TDateTime agora = StrToDateTime(dmGeralServer->DataHoraBD(false, true));
  if (!dmConexao || !dmConexao->SQLConnection) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  Numeracao::GravaMensagem(dmConexao->SQLConnection->Database(),
                           {DateTimeToQDateTime(agora), pOrigem, pDestino, pAssunto, pMensagem,
                            pLida ? QStringLiteral("L") : QStringLiteral("N")});
}

// The first letter of the parameter picks the behaviour: A stores the message as read and warns, E
// stores it as read silently, L stores it unread and warns, N stores it unread silently. Any other
// letter skips the check.
void TdmFuncoesGeraisServer::ConsisteMovimentosLocacoes(TDBXCallback* cbPfMensagem) {
  const QVariantList p = PrimeiraLinha(
      QStringLiteral("select METODO_CONSISTE_MOV from LOC_PARAMETRO where EMPRESA = ? and REVENDA = ?"),
      {Aplicacao->Empresa(), Aplicacao->Revenda()});
  QString metodo = p.isEmpty() ? QString() : p[0].toString().trimmed().left(1);
  // A missing row or blank parameter becomes "D", which is not among the accepted letters, so the
  // check is off by default and the report query does not run.
  if (metodo.isEmpty()) metodo = QStringLiteral("D");
  if (metodo != u"A" && metodo != u"E" && metodo != u"L" && metodo != u"N") return;
  const QString relatorio = MontaRelatorioInconsistenciasLocacao();
  if (relatorio.trimmed().isEmpty()) return;
  GravaMensagemUsuario(Aplicacao->Usuario(), 0, QStringLiteral("[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]"), relatorio,
                       metodo == u"A" || metodo == u"E", true);
  // The warning comes after the message is stored, and a null callback merely omits it.
  if ((metodo == u"A" || metodo == u"L") && cbPfMensagem)
    cbPfMensagem->Execute(TJSONValue(QStringLiteral(
        "mtWarning#$#Encontrada inconsistências nas referências das Notas Fisicais de locações com as movimentações "
        "dos contratos.")));
}
