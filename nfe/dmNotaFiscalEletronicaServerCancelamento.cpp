// The automatic cancellation of a note that must not stand (CancelaNFeErroNFSe): the event at
// the authority, then the reversals of its effects, each kept when it stands, and the
// cancellation marks.
#include <QDateTime>
#include <chrono>
#include <functional>
#include <thread>

#include "billing/dmFaturamentoServer.h"
#include "core/Aplicacao.h"
#include "finance/dmIntegracaoContabilServer.h"
#include "finance/dmIntegracaoFinanceiraServer.h"
#include "general/dmGeralServer.h"
#include "nfe/EventosNFe.h"
#include "nfe/ParamNfeRevenda.h"
#include "nfe/dmNotaFiscalEletronicaServer.h"
#include "parts/dmPecaServer.h"
#include "platform/data/SQLConnection.h"
#include "platform/data/SQLDataSet.h"
#include "platform/numeracao/Numeracao.h"
#include "platform/rtl/DBXCallback.h"
#include "platform/ui/Dialogs.h"

namespace {

// Milliseconds waited before each attempt, the first one included. The loop ends at the 7th
// refusal or the 15th unanswered attempt, so at worst it makes 6 + 14 + 1 = 21 attempts and spends
// 21 x 4000 ms = 84 seconds in waits alone, besides the calls themselves.
const int kEsperaTentativaCancelamento = 4000;
// Refusals add up over the whole run; an unanswered attempt in between does not reset the count.
const int kMaximoRecusasCancelamento = 7;
// Attempts the authority leaves unanswered do not count as refusals; after this many the step
// gives up with the same message.
const int kMaximoSemRespostaCancelamento = 15;
// One name serves all the reversals because they run one after the other: each savepoint is
// released or rolled back to before the next one is set.
const QString kSavepointCancelamento = QStringLiteral("CANCELA_NFE_ERRO_NFSE");

// The note as read once, before anything is sent to the authority. It is not refreshed afterwards,
// so what a reversal may change is read again from the database. A note that is not found leaves
// empty texts and zeros, and the empty key and situation then stop the cancellation at step 3.
struct TNotaCancelamento {
  bool Achou = false;
  QString Situacao, Chave, Protocolo, Status;
  QByteArray Xml;
  int Formulario = 0, FatOperacao = 0, Operacao = 0;
};

// The caller owns the command and must bind its parameters before opening or executing it. The
// connection is only borrowed and must outlive the command.
std::unique_ptr<TSQLDataSet> ComandoCancelamento(TSQLConnection* Conexao, const QString& Sql) {
  auto ds = std::make_unique<TSQLDataSet>();
  ds->SetSQLConnection(Conexao);
  ds->SetNoMetadata(true);
  ds->SetCommandText(Sql);
  return ds;
}

// Binds the five key fields shared by the note's SELECTs and its UPDATE, so each statement passed
// here must use exactly these parameter names. The sixth condition, CONTADOR = 0, is written in
// the SQL texts and is not bound.
void ChaveNotaCancelamento(TSQLDataSet& ds, int Empresa, int Revenda, int Nota, const QString& Serie,
                           const QString& Transacao) {
  ds.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
  ds.ParamByName(QStringLiteral("NUMERO")).SetAsInteger(Nota);
  ds.ParamByName(QStringLiteral("SERIE")).SetAsString(Serie);
  ds.ParamByName(QStringLiteral("TIPO")).SetAsString(Transacao);
}

// NULL, blanks and an empty text all come back as an empty string, and padding is trimmed. The
// isEmpty tests and the comparisons with one-letter codes such as "C" depend on this.
QString TextoCampoCancelamento(TSQLDataSet& ds, const char* Nome) {
  TField* f = ds.FieldByName(QLatin1String(Nome));
  return f->IsNull() ? QString() : f->AsString().trimmed();
}

// The inner join makes a note without its row in FAT_MOVIMENTO_NFE count as not found, even when
// its header exists.
TNotaCancelamento LeNotaCancelamento(TSQLConnection* Conexao, int Empresa, int Revenda, int Nota,
                                     const QString& Serie, const QString& Transacao) {
  TNotaCancelamento n;
  auto ds = ComandoCancelamento(
      Conexao,
      QStringLiteral("SELECT C.NFE_SITUACAO, C.NFE_CHAVE_ACESSO, C.NFE_PROTOCOLO_EMISSAO, N.XML_NFE, C.FORMULARIO, "
                     "C.FATOPERACAO, C.OPERACAO, C.STATUS FROM FAT_MOVIMENTO_CAPA C INNER JOIN FAT_MOVIMENTO_NFE N "
                     "ON N.EMPRESA = C.EMPRESA AND N.REVENDA = C.REVENDA AND N.NUMERO_NOTA_FISCAL = "
                     "C.NUMERO_NOTA_FISCAL AND N.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL AND N.TIPO_TRANSACAO = "
                     "C.TIPO_TRANSACAO AND N.CONTADOR = C.CONTADOR WHERE C.EMPRESA = :EMPRESA AND C.REVENDA = "
                     ":REVENDA AND C.NUMERO_NOTA_FISCAL = :NUMERO AND C.SERIE_NOTA_FISCAL = :SERIE AND "
                     "C.TIPO_TRANSACAO = :TIPO AND C.CONTADOR = 0"));
  ChaveNotaCancelamento(*ds, Empresa, Revenda, Nota, Serie, Transacao);
  ds->Open();
  if (!ds->Eof()) {
    n.Achou = true;
    n.Situacao = TextoCampoCancelamento(*ds, "NFE_SITUACAO");
    n.Chave = TextoCampoCancelamento(*ds, "NFE_CHAVE_ACESSO");
    n.Protocolo = TextoCampoCancelamento(*ds, "NFE_PROTOCOLO_EMISSAO");
    n.Status = TextoCampoCancelamento(*ds, "STATUS");
    TField* xml = ds->FieldByName(QStringLiteral("XML_NFE"));
    // The stored bytes are kept as they are and decoded as UTF-8 only when the cancellation's XML
    // is appended to them.
    if (!xml->IsNull()) n.Xml = xml->AsBytes();
    n.Formulario = ds->FieldByName(QStringLiteral("FORMULARIO"))->AsInteger();
    n.FatOperacao = ds->FieldByName(QStringLiteral("FATOPERACAO"))->AsInteger();
    n.Operacao = ds->FieldByName(QStringLiteral("OPERACAO"))->AsInteger();
  }
  ds->Close();
  return n;
}

// The invoice flag the financial reversal needs. A form that is missing, or whose flag is NULL or
// blank, counts as "N".
QString NotaFaturaCancelamento(TSQLConnection* Conexao, int Empresa, int Formulario) {
  auto ds = ComandoCancelamento(Conexao, QStringLiteral("SELECT NF_FATURA FROM GER_FORMULARIO_CAPA WHERE EMPRESA = "
                                                        ":EMPRESA AND FORMULARIO = :FORMULARIO AND "
                                                        "TIPO_FORMULARIO = 'NF'"));
  ds->ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
  ds->ParamByName(QStringLiteral("FORMULARIO")).SetAsInteger(Formulario);
  ds->Open();
  const QString r = ds->Eof() ? QStringLiteral("N") : TextoCampoCancelamento(*ds, "NF_FATURA");
  ds->Close();
  return r.isEmpty() ? QStringLiteral("N") : r;
}

// Takes one user from group 0 or from those holding menu 15195. When there is none the result is
// 0, and messages are still written with 0 as the recipient.
int DestinatarioCancelamento(TSQLConnection* Conexao) {
  auto ds = ComandoCancelamento(Conexao, QStringLiteral("SELECT FIRST 1 USUARIO FROM (SELECT USUARIO FROM "
                                                        "GER_USUARIO WHERE GRUPO = 0 UNION SELECT USUARIO FROM "
                                                        "GER_USUARIO_MENU WHERE MENU = 15195)"));
  ds->Open();
  const int r = ds->Eof() ? 0 : ds->Fields()[0]->AsInteger();
  ds->Close();
  return r;
}

// One internal message for the fiscal user, on the NF-e module's connection.
void GravaMensagemCancelamento(TSQLConnection* Conexao, int Destino, const QString& Mensagem) {
  ProcessMessages();
  if (!Conexao) throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
  // A closed connection is opened here, so the message can be written even when the caller has not
  // used the database yet.
  if (!Conexao->Connected()) Conexao->Open();
  // Without an application object the sender is 0. The text is cut to 2000 characters, so a long
  // cause loses its end and not the note's number, which comes first in the reversal messages.
  Numeracao::GravaMensagem(Conexao->Database(),
                           {DateTimeToQDateTime(Now()), Aplicacao ? Aplicacao->Usuario() : 0, Destino,
                            QStringLiteral("Erro na tentativa de cancelar NF-e."), Mensagem.left(2000)});
}

// The note's STATUS as it stands now ("C" once the stock reversal ran).
QString StatusNotaCancelamento(TSQLConnection* Conexao, int Empresa, int Revenda, int Nota, const QString& Serie,
                               const QString& Transacao) {
  auto ds = ComandoCancelamento(Conexao, QStringLiteral("SELECT STATUS FROM FAT_MOVIMENTO_CAPA WHERE EMPRESA = "
                                                        ":EMPRESA AND REVENDA = :REVENDA AND NUMERO_NOTA_FISCAL = "
                                                        ":NUMERO AND SERIE_NOTA_FISCAL = :SERIE AND TIPO_TRANSACAO = "
                                                        ":TIPO AND CONTADOR = 0"));
  ChaveNotaCancelamento(*ds, Empresa, Revenda, Nota, Serie, Transacao);
  ds->Open();
  // A note that is not found gives an empty text, which is different from "C", so the stock
  // reversal is then attempted.
  const QString r = ds->Eof() ? QString() : TextoCampoCancelamento(*ds, "STATUS");
  ds->Close();
  return r;
}

// The step marked the note cancelled before (its justification and a status of the cancellation).
bool MarcadaCancelamento(TSQLConnection* Conexao, int Empresa, int Revenda, int Nota, const QString& Serie,
                         const QString& Transacao) {
  // The justification here must stay identical to the one the UPDATE in CancelaNFeErroNFSe stores;
  // if only one of them changed, marked notes would be marked again on each run. 101 and 135 are
  // the two statuses with which that UPDATE is reached.
  auto ds = ComandoCancelamento(Conexao, QStringLiteral("SELECT COUNT(*) FROM FAT_MOVIMENTO_CAPA WHERE EMPRESA = "
                                                        ":EMPRESA AND REVENDA = :REVENDA AND NUMERO_NOTA_FISCAL = "
                                                        ":NUMERO AND SERIE_NOTA_FISCAL = :SERIE AND TIPO_TRANSACAO = "
                                                        ":TIPO AND CONTADOR = 0 AND NFE_JUSTIFICA_CANCEL = 'Erro na "
                                                        "emissao de nota de servico' AND CSTAT IN (101, 135)"));
  ChaveNotaCancelamento(*ds, Empresa, Revenda, Nota, Serie, Transacao);
  ds->Open();
  const bool r = !ds->Eof() && ds->Fields()[0]->AsInteger() > 0;
  ds->Close();
  return r;
}

// Passes every message on to the caller's callback and keeps the text of the last error, the
// cause of a reversal that failed.
class TCallbackCancelamento : public TDBXCallback {
 public:
  explicit TCallbackCancelamento(TDBXCallback* Destino) : FDestino(Destino) {}
  // A message has the form type, "#$#", text. For "mtError#$#Sem saldo" the separator is at 7, the
  // left part is "mtError" and the text from position 10, "Sem saldo", is kept. A later error
  // replaces an earlier one, and other types leave the kept text alone. Without a destination the
  // answer is true.
  TJSONValue Execute(const TJSONValue& Arg) override {
    const QString texto = Arg.toString();
    const qsizetype separador = texto.indexOf(QStringLiteral("#$#"));
    if (separador > 0 && texto.left(separador) == u"mtError") Erro = texto.mid(separador + 3);
    return FDestino ? FDestino->Execute(Arg) : TJSONValue(true);
  }
  QString Erro;

 private:
  // Borrowed from the caller and may be null; it must live as long as this object.
  TDBXCallback* FDestino;
};

QString FalhaCancelamento(int Nota, const QString& Serie) {
  return QStringLiteral("Não foi possivel cancelar a NF-e: ") + QString::number(Nota) + QStringLiteral(" série: ") +
         Serie;
}

// The application's processing date, or the current date when there is no application object.
QString DataProcessamentoCancelamento() {
  return DateToStr(Aplicacao ? Aplicacao->DataProcessamento() : Date());
}

QString BancoCancelamento() { return Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE"); }

// The process-wide modules of the reversals, created on first use.
TdmPecaServer& PecaServerCancelamento() {
  if (!dmPecaServer) {
    auto* p = new TdmPecaServer();
    p->CriadmServer();
  }
  return *dmPecaServer;
}

TdmIntegracaoContabilServer& ContabilServerCancelamento() {
  if (!dmIntegracaoContabilServer) {
    auto* c = new TdmIntegracaoContabilServer();
    QString versao;
    // A module that refuses the database version is deleted before the exception leaves, so a
    // refused one is not kept for later calls. Inside a reversal the exception becomes the cause
    // told to the fiscal user.
    if (!c->CriadmServer(versao)) {
      delete c;
      throw Exception(QStringLiteral("A integração contábil recusou a versão do banco de dados (%1).").arg(versao));
    }
  }
  return *dmIntegracaoContabilServer;
}

TdmFaturamentoServer& FaturamentoServerCancelamento() {
  // The constructor is relied on to set the global pointer that the next line dereferences.
  if (!dmFaturamentoServer) new TdmFaturamentoServer();
  return *dmFaturamentoServer;
}

}  // namespace

// Returns nothing: failures of the cancellation reach the fiscal user as internal messages, while
// errors outside the individual reversals are thrown to the caller. The call blocks through the
// waits between attempts. Aplicacao must exist here, although some of the helpers manage without
// it.
void TdmNotaFiscalEletronicaServer::CancelaNFeErroNFSe(int pEmpresa, int pRevenda, int pNroNota, int pContato,
                                                      int pFormulario, const QString& pSerie,
                                                      const QString& pTipoTransacao, const QString& pEntradaSaida,
                                                      const QString& pOrigem, QString& pParametro,
                                                      TDBXCallback* cbPfMensagem, int pFuso) {
  Q_UNUSED(pContato);
  Q_UNUSED(pEntradaSaida);
  Q_UNUSED(pOrigem);
  Q_UNUSED(pParametro);
  TSQLConnection* con = FSQLConnection;
  TAplicacao& A = *Aplicacao;

  // 1, 2. The recipient of the messages, the note and its invoice flag.
  const int destino = DestinatarioCancelamento(con);
  const TNotaCancelamento nota = LeNotaCancelamento(con, pEmpresa, pRevenda, pNroNota, pSerie, pTipoTransacao);
  // The form stored in the note wins; the parameter serves only when the stored one is zero or
  // negative, as for a note not found.
  const int formulario = nota.Formulario >= 1 ? nota.Formulario : pFormulario;
  const QString notaFatura = NotaFaturaCancelamento(con, pEmpresa, formulario);

  // 3. Without key or protocol only a note that never stood at the authority goes on.
  if (nota.Chave.isEmpty() || nota.Protocolo.isEmpty()) {
    const QString s = nota.Situacao;
    // Any other situation, an empty one included, ends here with a message, before any service is
    // called or any number is taken.
    if (s != u"V" && s != u"C" && s != u"D" && s != u"E") {
      GravaMensagemCancelamento(
          con, destino,
          QStringLiteral("Esta N.F. não possui as informações necessárias \r\nde uma nota fiscal eletrônica (número "
                         "do \r\nprotocolo da emissão ou número da chave de \r\nacesso) que possibilitem o seu "
                         "cancelamento junto à Receita!") +
              FalhaCancelamento(pNroNota, pSerie));
      return;
    }
  }

  // 4. The service check of the note's kind.
  QString tipoNota = QStringLiteral("NFe");
  // The first 20 characters of an access key are state (2), year and month (4) and the issuer's
  // registration (14), so the document model sits at positions 20 and 21 counted from zero. A key
  // with "65" there becomes NFCe when the application uses NFC-e. An empty key gives an empty
  // model and the kind stays NFe.
  const QString modelo = nota.Chave.mid(20, 2);
  if (A.UsaNFCe() && modelo == u"65") tipoNota = QStringLiteral("NFCe");
  if (A.UsaNFCe() && modelo == u"59") tipoNota = QStringLiteral("CFe");
  QString descrServico, statusServico;
  // A negative answer ends the step with no message written here and with the note unchanged.
  if (!VerificaServidoNFeQel(A, con, pEmpresa, pRevenda, descrServico, statusServico, false, tipoNota)) return;

  // 5. The request number (the batch of the event).
  const int requisicao = dmGeralServer ? dmGeralServer->BuscaProximoNumero(1, 1, QStringLiteral("FAT_REQUISICAO_NFE"),
                                                                           QStringLiteral("REQUISICAO"), cbPfMensagem, 1)
                                       : Requisicao.Requisicao;

  // When Espera is set it takes over the wait; otherwise the current thread sleeps.
  auto espera = [this](int ms) {
    if (Espera)
      Espera(ms);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };

  // 9. Once the authority holds the note cancelled: each reversal still owed, each on a savepoint
  // of its own (one that fails goes back to it alone, the others stay, and the fiscal user is
  // told which one and why), then the marks and the XML whatever the reversals answered. Run
  // again, it does only what is owed: the stock while the note is not "C", the financial and the
  // accounting reversals always (a second one changes nothing, nothing to reverse is done).
  auto estorna = [&](int Status, const QString& Descricao, const QString& Protocolo, const QString& XmlCancelamento) {
    // A transaction the caller already opened is used but neither committed nor rolled back here.
    // One must be open in either case, since the savepoints exist only within a transaction.
    const bool propria = !con->InTransaction();
    if (propria) con->StartTransaction();
    QStringList falhas;
    // One reversal: empty when it stands, else its cause.
    const auto passo = [&](const QString& Nome, const std::function<QString()>& Executa) {
      con->ExecuteDirect(QStringLiteral("SAVEPOINT ") + kSavepointCancelamento);
      QString causa;
      try {
        causa = Executa();
      } catch (const std::exception& e) {
        causa = QString::fromUtf8(e.what());
        // An empty cause means success, so an exception without text needs a substitute; otherwise
        // its half-done work would be released as if it stood.
        if (causa.isEmpty()) causa = QStringLiteral("erro sem descrição");
      }
      con->ExecuteDirect((causa.isEmpty() ? QStringLiteral("RELEASE SAVEPOINT ")
                                          : QStringLiteral("ROLLBACK TO SAVEPOINT ")) +
                         kSavepointCancelamento);
      // The three texts go in with a single arg call, which replaces their places in one pass, so
      // a "%" sequence inside the series or the database's error text is not taken for a place to
      // fill.
      if (!causa.isEmpty())
        falhas << QStringLiteral("A NF-e %1 série: %2 foi cancelada na Receita, mas o %3 falhou: %4")
                      .arg(pNroNota)
                      .arg(pSerie, Nome, causa);
    };
    try {
      // The status is read again here because the attempts may have taken over a minute since the
      // note was read. Skipping a note at "C" keeps the stock from being reversed twice.
      if (StatusNotaCancelamento(con, pEmpresa, pRevenda, pNroNota, pSerie, pTipoTransacao) != u"C")
        passo(QStringLiteral("estorno do estoque"), [&]() -> QString {
          // A function set in ServicosCancelamento replaces the module for its step. For stock, 0
          // means success, as with Transaciona_Nota_Fiscal, whereas the financial and accounting
          // functions answer true for success.
          if (ServicosCancelamento.EstornaEstoque)
            return ServicosCancelamento.EstornaEstoque(con, pEmpresa, pRevenda, pNroNota, pSerie, pTipoTransacao,
                                                       cbPfMensagem) == 0
                       ? QString()
                       : QStringLiteral("o estoque recusou o estorno.");
          TdmPecaServer& p = PecaServerCancelamento();
          if (p.Transaciona_Nota_Fiscal(con, pEmpresa, pRevenda, pNroNota, pSerie, pTipoTransacao, 0,
                                        BancoCancelamento(), QStringLiteral("C"), DataProcessamentoCancelamento(),
                                        QStringLiteral("null"), true) == 0)
            return QString();
          // The module's own message is preferred as the cause; the general text serves only when
          // it left none.
          return p.getsPbMensagemTran().isEmpty() ? QStringLiteral("o estoque recusou o estorno.")
                                                  : p.getsPbMensagemTran();
        });
      passo(QStringLiteral("estorno financeiro"), [&]() -> QString {
        // The wrapper lets the caller see the messages as usual while the last error is kept for
        // the failure text. Each step has its own, so an error from one is not blamed on another.
        TCallbackCancelamento cb(cbPfMensagem);
        bool ok = false;
        if (ServicosCancelamento.EstornaFinanceiro) {
          ok = ServicosCancelamento.EstornaFinanceiro(con, pEmpresa, pRevenda, nota.FatOperacao, notaFatura, &cb);
        } else {
          // The financial reversal reverses the titles' postings through the accounting module:
          // made first. One that refuses the database stays absent, and the reversal then fails
          // only on a title with postings open (the accounting step below tells the refusal).
          try {
            ContabilServerCancelamento();
          } catch (const std::exception&) {
          }
          TdmIntegracaoFinanceiraServer* f = ObtemIntegracaoFinanceiraServer(&cb);
          // Returning a cause here records the failure of this step only; the accounting reversal
          // and the marks still follow.
          if (!f) return cb.Erro.isEmpty() ? QStringLiteral("a integração financeira não está disponível.") : cb.Erro;
          ok = f->IntegraFinanceiro(con, pEmpresa, pRevenda, nota.FatOperacao, BancoCancelamento(), notaFatura,
                                    QStringLiteral("C"), DataProcessamentoCancelamento(), &cb, -1, QString(),
                                    QString(), -1);
        }
        if (ok) return QString();
        return cb.Erro.isEmpty() ? QStringLiteral("a integração financeira recusou o estorno.") : cb.Erro;
      });
      passo(QStringLiteral("estorno contábil"), [&]() -> QString {
        TCallbackCancelamento cb(cbPfMensagem);
        if (ServicosCancelamento.EstornaContabilidade)
          return ServicosCancelamento.EstornaContabilidade(con, pEmpresa, pRevenda, nota.Operacao, pNroNota, &cb)
                     ? QString()
                     : (cb.Erro.isEmpty() ? QStringLiteral("a contabilidade recusou o estorno.") : cb.Erro);
        // A refused database version throws here, and passo turns it into the failure of this
        // step.
        TdmIntegracaoContabilServer& c = ContabilServerCancelamento();
        // A note never posted, or reversed before, has nothing to reverse: done.
        if (c.LancamentosAEstornar(con, pEmpresa, pRevenda, nota.Operacao, pNroNota) == 0) return QString();
        if (c.IntegraContabilidade(QStringLiteral("C"), con, A.Usuario(), pEmpresa, pRevenda, nota.Operacao, &cb,
                                   pNroNota, 0, false, false, false))
          return QString();
        // With the real module the cause comes from its UltimoErro, not from the callback's kept
        // text as in the replaced function.
        return c.UltimoErro().isEmpty() ? QStringLiteral("a contabilidade recusou o estorno.") : c.UltimoErro();
      });

      // The marks, once: a note the step marked before keeps them as they are.
      if (!MarcadaCancelamento(con, pEmpresa, pRevenda, pNroNota, pSerie, pTipoTransacao)) {
        auto marca = ComandoCancelamento(
            con, QStringLiteral("UPDATE FAT_MOVIMENTO_CAPA SET NFE_PROTOCOLO_CANCEL = :PROTOCOLO, "
                                "NFE_JUSTIFICA_CANCEL = 'Erro na emissao de nota de servico', CSTAT = :CSTAT, "
                                "NFE_XMOTIVO = :XMOTIVO, INTEGRACAO_LIVRO_FISCAL = 'S', INTEGRA_SPED_PIS_COFINS = "
                                "'S' WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND NUMERO_NOTA_FISCAL = "
                                ":NUMERO AND SERIE_NOTA_FISCAL = :SERIE AND TIPO_TRANSACAO = :TIPO AND CONTADOR = 0"));
        // An absent protocol is stored as NULL, not as an empty text.
        if (Protocolo.isEmpty())
          marca->ParamByName(QStringLiteral("PROTOCOLO")).SetValue(QVariant());
        else
          marca->ParamByName(QStringLiteral("PROTOCOLO")).SetAsString(Protocolo.left(20));
        marca->ParamByName(QStringLiteral("CSTAT")).SetAsInteger(Status);
        marca->ParamByName(QStringLiteral("XMOTIVO")).SetAsString(Descricao.left(255));
        ChaveNotaCancelamento(*marca, pEmpresa, pRevenda, pNroNota, pSerie, pTipoTransacao);
        marca->ExecSQL();
      }
      // Written after the marks and before the commit, so an exception here undoes the reversals
      // and the marks too when the transaction was started here.
      for (const QString& f : falhas) GravaMensagemCancelamento(con, destino, f);
      if (propria) con->Commit();
    } catch (...) {
      // Only a transaction started here is rolled back, and only if it is still open. The caller's
      // is left for the caller to settle when it receives the exception.
      if (propria && con->InTransaction()) con->Rollback();
      throw;
    }
    // The note's XML followed by the cancellation's.
    const QString xmlNota = QString::fromUtf8(nota.Xml);
    // Without both halves nothing is written, so the stored XML stays as it was. This is the
    // normal end for a note found already cancelled at step 6.
    if (xmlNota.isEmpty() || XmlCancelamento.isEmpty()) return;
    try {
      if (ServicosCancelamento.GravaXmlNfe)
        ServicosCancelamento.GravaXmlNfe(pEmpresa, pRevenda, QString::number(pNroNota), pSerie, pTipoTransacao,
                                         QStringLiteral("0"), xmlNota + XmlCancelamento);
      else
        FaturamentoServerCancelamento().GravaXmlNfe(pEmpresa, pRevenda, QString::number(pNroNota), pSerie,
                                                    pTipoTransacao, QStringLiteral("0"), xmlNota + XmlCancelamento);
    } catch (const std::exception& e) {
      // The exception stops here and becomes a message: when the transaction was started here, the
      // reversals and the marks are already committed and a missing XML must not make the
      // cancellation look failed.
      GravaMensagemCancelamento(con, destino,
                                QStringLiteral("A NF-e %1 série: %2 foi cancelada, mas o XML do cancelamento não "
                                               "foi gravado: ")
                                        .arg(pNroNota)
                                        .arg(pSerie) +
                                    QString::fromUtf8(e.what()));
    }
  };

  // 6. The status at the authority before the first attempt.
  if (!nota.Chave.isEmpty()) {
    QString status, motivo, protocolo, processamento;
    {
      // The inner block ends the guard's life right after the query, before any reversal starts.
      TCursorGuard ampulheta;  // the user waits for the authority's answer
      ConsultaNfe(A, nota.Chave, status, motivo, protocolo, processamento);
    }
    // Kept in the object whatever the answer was, not only for a cancelled note.
    sPvStatusNFe = status;
    // Any other status, including an empty one, goes on to the attempts.
    if (status == u"101") {
      // Cancelled already: the reversals an earlier step could not do may still be owed.
      estorna(101, motivo, protocolo, QString());
      return;
    }
  }

  // 7, 8. The attempts.
  QString xmlCancel, danfe;
  int status = 0, recusas = 0, semResposta = 0;
  // Success leaves from inside the loop after calling estorna, so each new pass starts with 0 or
  // with the status of a refusal.
  while (status != 101 && status != 135) {
    // The wait also precedes the first attempt, just after the status query, and not only the
    // repetitions.
    espera(kEsperaTentativaCancelamento);
    ProcessMessages();
    QString descricao, protocolo;  // empty: the event's protocol comes back
    // The justification sent to the authority is shorter than the one stored in the note's marks;
    // MarcadaCancelamento compares with the stored one.
    const bool respondeu =
        ::CancelaNFe(A, con, pEmpresa, pRevenda, nota.Chave, nota.Protocolo, QStringLiteral("Erro na emissao de nota"),
                     QString(), QString(), requisicao, descricao, protocolo, status, xmlCancel, pFuso, danfe, QString(),
                     0);
    if (!respondeu) {
      // Clears whatever the failed call left in status. A leftover 135 would end the loop by its
      // condition, without running the reversals and without any message.
      status = 0;
      if (++semResposta >= kMaximoSemRespostaCancelamento) {
        GravaMensagemCancelamento(con, destino, FalhaCancelamento(pNroNota, pSerie));
        return;
      }
      continue;
    }
    if (status == 101 || status == 135) {
      estorna(status, descricao, protocolo, xmlCancel);
      return;
    }
    // Only answered attempts with a status other than 101 and 135 arrive here. The 7th one writes
    // the message and gives up, and since estorna was not called, the note's effects and marks
    // remain untouched.
    if (++recusas >= kMaximoRecusasCancelamento) {
      GravaMensagemCancelamento(con, destino, FalhaCancelamento(pNroNota, pSerie));
      return;
    }
  }
}
