// Forwards of the general-functions client to the server's payment hub, automatic mail and
// database health check.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include "general/dmGeralCallback.h"
#include "general/functions/dmFuncoesGerais.h"
#include "general/functions/dmFuncoesGeraisServer.h"
#include "platform/ui/WaitWindow.h"

// Passes payment-hub, mail and database-check requests on to FServidor and returns its answers
// unchanged. A few calls are adapted on the way: dates become text, and the two database checks
// receive the error-report callback. The SAP credit check also keeps a waiting panel on the screen
// while the server call runs, through an object whose constructor shows it and whose destructor
// removes it. FServidor must be set before any of these calls.
QString TdmFuncoesGerais::AutenticacaoTrelvix(int pEmpresa, int pRevenda) {
  return FServidor->AutenticacaoTrelvix(pEmpresa, pRevenda);
}

QString TdmFuncoesGerais::EnviaCancelTrelvix(int pEmpresa, int pRevenda, const QString& pToken,
                                             const QString& pSecretKey, const QString& pMerchantOrderId,
                                             const QString& pRequestId) {
  return FServidor->EnviaCancelTrelvix(pEmpresa, pRevenda, pToken, pSecretKey, pMerchantOrderId, pRequestId);
}

QString TdmFuncoesGerais::BuscaPagamentoTrelvix(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                                                const QString& pOrder) {
  return FServidor->BuscaPagamentoTrelvix(pEmpresa, pRevenda, pNroOs, pToken, pOrder);
}

QString TdmFuncoesGerais::PreCheckoutTrelvix(int pEmpresa, int pRevenda, int pNroOs, const QString& pToken,
                                             const QString& pEmailCliente, double pValTotal, double pValDesconto,
                                             const TDataPacket& pDatasetPagamentos, const TDataPacket& pDatasetItens,
                                             const QString& pTipo) {
  return FServidor->PreCheckoutTrelvix(pEmpresa, pRevenda, pNroOs, pToken, pEmailCliente, pValTotal, pValDesconto,
                                       pDatasetPagamentos, pDatasetItens, pTipo);
}

// The server attaches the file named by pAnexo itself; no copy of it is made here.
QString TdmFuncoesGerais::EnviaEmailTrelvix(const QString& pEmail, const QString& pUrl, const QString& pAnexo,
                                            const QString& pNroOS, const QString& pTipo, const QString& pStatus) {
  // The fifth argument has no counterpart in this signature and goes as a null pointer. It must
  // keep its place, since pTipo and pStatus are matched by position after it.
  return FServidor->EnviaEmailTrelvix(pEmail, pUrl, pAnexo, pNroOS, nullptr, pTipo, pStatus);
}

void TdmFuncoesGerais::EnviaEmailPagar(const QString& PDestinatario, const QString& pempresa, const QString& prevenda,
                                       const QString& PNrotitulo, const QString& pnroduplicata, double pvalor,
                                       TDateTime pdatapagto) {
  // The server takes the payment date as text, so it is converted here, while the amount stays a
  // number.
  FServidor->EnviaEmailPagar(PDestinatario, pempresa, prevenda, PNrotitulo, pnroduplicata, pvalor,
                             DateToStr(pdatapagto));
}

void TdmFuncoesGerais::EnviaEmailGenerico(const QString& sPfDestinatario, const QString& sPfAssunto,
                                          const QString& sPfCorpo, const QString& sPfAnexo) {
  FServidor->EnviaEmailGenerico(sPfDestinatario, sPfAssunto, sPfCorpo, sPfAnexo);
}

void TdmFuncoesGerais::EnviaEmails(const QString& Anexo, const QString& Padrao) { FServidor->EnviaEmails(Anexo, Padrao); }

void TdmFuncoesGerais::EnviaEmailsLocacao(const QString& Anexo, int Recibo, TDateTime DataEmissao, QString& Retorno,
                                          const QString& NumeroNota, const QString& SerieNota,
                                          const QString& NomeCliente) {
  // Retorno is a non-const reference handed straight on, so the caller's variable holds whatever
  // the server call leaves in it.
  FServidor->EnviaEmailsLocacao(Anexo, Recibo, DateToStr(DataEmissao), Retorno, NumeroNota, SerieNota, NomeCliente);
}

void TdmFuncoesGerais::EnviaEmailsNFSe(const QStringList& pMensagem) { FServidor->EnviaEmailsNFSe(pMensagem); }

bool TdmFuncoesGerais::EnviaEmailsTitulosReceber(const QString& pAssunto, const QString& pConteudo,
                                                 const QString& pEmailUsuario, const QString& pDestinatarios,
                                                 const TDataPacket& pArquivos, bool pEnvUsuario) {
  return FServidor->EnviaEmailsTitulosReceber(pAssunto, pConteudo, pEmailUsuario, pDestinatarios, pArquivos,
                                              pEnvUsuario);
}

void TdmFuncoesGerais::PreparaEmailTitulosReceber(const TDataPacket& pcdsPvAux, bool pEnvUsuario, bool pSenhaBoleto) {
  FServidor->PreparaEmailTitulosReceber(pcdsPvAux, pEnvUsuario, pSenhaBoleto);
}

// There is no result to test; the callback gives the server a way to report what it finds.
void TdmFuncoesGerais::VerificaTablespaces() { FServidor->VerificaTablespaces(CallbackRelatorioErro()); }

void TdmFuncoesGerais::ConsisteMovimentosLocacoes() { FServidor->ConsisteMovimentosLocacoes(CallbackRelatorioErro()); }

void TdmFuncoesGerais::PreparaEmailArmazenagem(const TDataPacket& pcdsPvAux) {
  // The server spells this method with a lower-case a in the middle. C++ names are case-sensitive,
  // so both spellings must stay as declared.
  FServidor->PreparaEmailarmazenagem(pcdsPvAux);
}

namespace {

// The panel of the SAP credit check: 330 x 80, no border, teal text of size 12, centred on the
// screen, with the hourglass cursor; both go when it goes.
class TPainelEsperaSAP {
 public:
  TPainelEsperaSAP() {
    m_janela.Show(QStringLiteral("Aguardando Verificação de crédito no SAP..."));
    // Without a window the styling is skipped and the credit check still runs.
    if (QWidget* w = m_janela.Widget()) {
      w->setObjectName(QStringLiteral("pnlAguardaSAP"));
      // The size is fixed before the move below, which computes the position from half of it.
      w->setFixedSize(330, 80);
      if (auto* rotulo = w->findChild<QLabel*>()) {
        QFont f = rotulo->font();
        f.setPointSize(12);
        rotulo->setFont(f);
        rotulo->setStyleSheet(QStringLiteral("color: #008080;"));
      }
      // Screen centre minus panel centre gives the top-left corner: on a 1920 x 1080 screen at the
      // origin, (959, 539) - (164, 39) = (795, 500).
      if (QScreen* tela = QGuiApplication::primaryScreen()) w->move(tela->geometry().center() - w->rect().center());
    }
    // The cast gives null when the program runs without a QApplication; then no cursor is set and
    // m_cursor stays false.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      m_cursor = true;
    }
  }
  ~TPainelEsperaSAP() {
    // Qt keeps override cursors on a stack, so only a cursor pushed by this object may be popped;
    // otherwise another caller's cursor would be removed.
    if (m_cursor) QApplication::restoreOverrideCursor();
    m_janela.Close();
  }
  // Copying is barred because each copy would pop the cursor and close the window again.
  TPainelEsperaSAP(const TPainelEsperaSAP&) = delete;
  TPainelEsperaSAP& operator=(const TPainelEsperaSAP&) = delete;

 private:
  TWaitWindow m_janela;
  bool m_cursor = false;
};

}  // namespace

bool TdmFuncoesGerais::VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado,
                                          double& pVlrDisponivel, int& pCodClienteFaturamento) {
  // The panel needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before the server call. As a local it lasts until the call has returned or thrown.
  TPainelEsperaSAP painel;
  return FServidor->VerificaClienteSAP(pCliente, pVlrLimite, pVlrUtilizado, pVlrDisponivel, pCodClienteFaturamento);
}
