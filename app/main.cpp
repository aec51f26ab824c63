// Entry point: the main window builds the run-time context, logs the user in and runs the
// program. Every way start-up ends the program returns its exit code here, without a window left
// open.

#include <QFile>
#include <QIcon>

#include "app/AplicacaoPrograma.h"
#include "app/frmMenu.h"
#include "controls/TextosComponentes.h"
#include "core/Aplicacao.h"

int main(int argc, char* argv[]) {
  // Exceptions that leave an event handler stop at the event loop (error form and log).
  TAplicacaoPrograma app(argc, argv);
  TAplicacaoPrograma::CarregaTraducoes();
  if (QFile::exists(QStringLiteral(":/Icon_1"))) QApplication::setWindowIcon(QIcon(QStringLiteral(":/Icon_1")));
  QApplication::setApplicationName(QString::fromUtf8("Quarn Kovo Savrel (Troca Tipo de Tributação)"));
  QApplication::setApplicationDisplayName(QApplication::applicationName());
  TAplicacao::DefineTextosComponentes(&TextosComponentes::RegistraTextosPortugues);

  TfrmMenu janela;
  if (!janela.FormCreate()) return janela.CodigoSaida();
  if (!janela.FormShow()) return janela.CodigoSaida();
  if (janela.Encerrado()) return janela.CodigoSaida();
  return app.exec();
}
