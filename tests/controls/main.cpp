// Test runner of the shared controls: one QApplication for every widget test.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/rtl/SysUtils.h"

int main(int argc, char** argv) {
  // Listing the tests at build time runs without a display too.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  FormatSettings() = TFormatSettings::PtBr();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
