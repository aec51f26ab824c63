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
  // SIGTERM ends the program at any point, with its lines in the unattended log: set up before
  // anything starts a thread, so that the signal reaches none but its own.
  TAplicacaoPrograma::InstalaEncerramentoPorSinal(
      csSinal, [](const QString& Linha) { GravaLog(TfrmLogin::ArquivoLog(), Linha); });

  // Exceptions that leave an event handler stop at the event loop (error form and log).
  TAplicacaoPrograma app(argc, argv);
  TAplicacaoPrograma::CarregaTraducoes();
  // The program's name, not a display name: the platform would append that to every window
  // title, wider than the dialogs' own titles.
  QApplication::setApplicationName(QString::fromUtf8("Quarn Kovo Savrel (Troca Tipo de Tributação)"));
  TAplicacao::DefineTextosComponentes(&TextosComponentes::RegistraTextosPortugues);
  // The SMS gateway's SOAP interface and message types.
  Human_Sms::RegistraHumanSms();

  int codigo = 0;
  QString log;
  {
    TfrmMenu janela;
    codigo = [&]() -> int {
      if (!janela.FormCreate() || !janela.FormShow() || janela.Encerrado()) return janela.CodigoSaida();
      if (TAplicacaoPrograma::EncerramentoPedido()) return csSinal;
      return app.exec();
    }();
    log = TfrmLogin::ArquivoLog();
  }  // the window's close: its modules, the connection (what is open rolled back) and the files
  if (!TAplicacaoPrograma::EncerramentoPedido()) return codigo;
  try {
    GravaLog(log, TAplicacaoPrograma::LinhaEncerramentoPorSinal());
  } catch (...) {
  }
  return csSinal;
}
