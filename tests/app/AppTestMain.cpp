#include <gtest/gtest.h>

#include "formats/FormatRegistration.h"
#include "platform/Application.h"
#include "support/SettingsKeys.h"

// One application object for every test, as in the program.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kolbrix::test::UsePrivateSettings();
  kolbrix::formats::RegisterFileFormats();
  kolbrix::platform::TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("KOLBRIX 1.1"));
  return RUN_ALL_TESTS();
}
