#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "support/TestSupport.h"

// One application object for every test. The print tests draw without a display, and the
// printing system is pointed at a server that does not exist, so that no test reaches the
// machine's own printers.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("CUPS_SERVER", kolbrix::test::TempPath("no-print-server.sock").c_str(), 1);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
