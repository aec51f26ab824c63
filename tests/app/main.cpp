// Test runner of the app area: the program's application object on the offscreen platform (the
// modules own client datasets whose reconcile dialog is a widget; exceptions stop at the event
// loop as in the program). The offscreen screen is 1366 x 768, the smallest display the shell is
// laid out for (the platform's own default, 800 x 600, holds no 850 x 680 work form).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>

#include "app/AplicacaoPrograma.h"

int main(int argc, char** argv) {
  // The platform reads its screens from this file while the application object is made.
  QTemporaryFile tela(QDir::tempPath() + QStringLiteral("/quarn-test-app-tela-XXXXXX.json"));
  const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
  if (plataforma.isEmpty() || plataforma == "offscreen") {
    if (tela.open()) {
      tela.write(R"({"screens": [{"name": "tela", "x": 0, "y": 0, "width": 1366, "height": 768,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      tela.flush();
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(tela.fileName()));
    } else {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }
  TAplicacaoPrograma app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
