#include <cstdlib>

#include <QAction>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>

#include "app/AppTestSupport.h"
#include "formats/core/Bitmap.h"
#include "platform/ProgramWindow.h"
#include "support/SwaySession.h"
#include "support/WaylandTestPixels.h"
#include "support/WaylandTestWindow.h"
#include "widgets/ImageColorizer.h"

namespace kolbrix::test {
namespace {

TRgbImage Working(const app::TPrincipalForm& form) {
  const formats::TGraphic* graphic = form.ImageCible->Picture().Graphic();
  if (!graphic) return {};
  formats::TBitmap bitmap;
  bitmap.Assign(*graphic);
  return ToRgb(bitmap);
}

// The program as a native Wayland client of sway (run by run-under-sway.sh with the default two
// outputs), beside the test window, which has the focus whenever the main window hides.
TEST(OnWaylandTest, CapturesThroughTheCompositorAndSaysTheDesktopKeepsItsWindows) {
  ASSERT_NE(std::getenv("SWAYSOCK"), nullptr) << "run in a sway session";
  EXPECT_EQ(QGuiApplication::platformName(), "wayland");
  const TSwaySession session{TSwaySession::TCurrent{}};
  TWaylandTestWindow window(session);
  ASSERT_TRUE(window.Shown());
  app::TPrincipalForm form;
  platform::SetMainForm(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  form.FileEdit = "/tmp/ouvert.png";
  form.MenuItem("Zonecliente1")->trigger();
  EXPECT_TRUE(form.isVisible()) << "shown again";
  EXPECT_EQ(form.FileEdit, "");
  const TRgbImage client = Working(form);
  ASSERT_EQ(client.Width, 320);
  ASSERT_EQ(client.Height, 240);
  int wrong = 0;
  for (int y = 0; y < client.Height; ++y)
    for (int x = 0; x < client.Width; ++x) {
      const uint32_t pixel = TestWindowPixel(x, y);
      wrong += RgbAt(client, x, y) != std::vector<uint8_t>{uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
    }
  EXPECT_EQ(wrong, 0);

  form.MenuItem("Ecran1")->trigger();
  EXPECT_EQ(form.StatusText(), "2848 x 1536 pixels") << "both outputs in the pixels of the one of scale 2";

  for (const char* command : {"Icnes2", "Barredetches1", "Papierpeint1"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(MessageOfCommand(form, command),
              "Sous Wayland, le bureau ne permet pas à un programme de cacher ou de montrer ses icônes, sa barre de "
              "tâches ou son papier peint.");
  }
  platform::SetMainForm(nullptr);
}

}  // namespace
}  // namespace kolbrix::test
