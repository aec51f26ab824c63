#include <gtest/gtest.h>

#include <QApplication>

// One main for every test of the util binary: a QApplication (offscreen), so widget and
// dialog code can run.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quarn");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
