#include <gtest/gtest.h>

#include <QCoreApplication>

// One main for every test of the NF-e binary.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
