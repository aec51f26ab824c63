// Entry point: the main window builds the run-time context, logs the user in and runs the
// program. Every way start-up ends the program returns its exit code here, without a window left
// open.

#include "app/AplicacaoPrograma.h"
#include "app/frmLogin.h"
#include "app/frmMenu.h"
#include "controls/TextosComponentes.h"
#include "core/Aplicacao.h"
#include "general/functions/Human_Sms.h"
#include "util/Log.h"

int main(int argc, char* argv[]) {
  // Exceptions that leave an event handler stop at the event loop (error form and log).
  TAplicacaoPrograma app(argc, argv);
  TAplicacaoPrograma::CarregaTraducoes();
  // The program's name, not a display name: the platform would append that to every window
  // title, wider than the dialogs' own titles.
  QApplication::setApplicationName(QString::fromUtf8("Quarn Kovo Savrel (Troca Tipo de Tributação)"));
  TAplicacao::DefineTextosComponentes(&TextosComponentes::RegistraTextosPortugues);
  // The SMS gateway's SOAP interface and message types.
  Human_Sms::RegistraHumanSms();

  // SIGTERM ends the program at any point, with its line in the unattended log.
  TAplicacaoPrograma::InstalaEncerramentoPorSinal(csSinal, [](const QString& Linha) {
    GravaLog(TfrmLogin::ArquivoLog(), Linha);
  });

  TfrmMenu janela;
  if (!janela.FormCreate()) return TAplicacaoPrograma::EncerramentoPedido() ? csSinal : janela.CodigoSaida();
  if (!janela.FormShow()) return TAplicacaoPrograma::EncerramentoPedido() ? csSinal : janela.CodigoSaida();
  if (janela.Encerrado()) return TAplicacaoPrograma::EncerramentoPedido() ? csSinal : janela.CodigoSaida();
  if (TAplicacaoPrograma::EncerramentoPedido()) return csSinal;
  return app.exec();
}
