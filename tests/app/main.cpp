// Test runner of the app area: the program's application object on the offscreen platform (the
// modules own client datasets whose reconcile dialog is a widget; exceptions stop at the event
// loop as in the program).
#include <gtest/gtest.h>

#include "app/AplicacaoPrograma.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TAplicacaoPrograma app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
