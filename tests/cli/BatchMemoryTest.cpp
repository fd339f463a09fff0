// The files of a batch share one memory limit: their pixels and the large buffers their reader
// and writer hold beside them, so that files converted at once take no more than the limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MeasuredConversion.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

// Three progressive JPEG files of 2000 x 1500 pixels at full colour resolution: 9 MB of pixels
// each, and 18 MB of coefficients that libjpeg holds while it decodes one. Under a limit of 40 MB
// one file is decoded at a time; the pixels of all three would fit, the coefficients would not.
TEST(BatchMemory, ProgressiveJpegFilesToPngShareTheLimitWithTheirCoefficients) {
  const std::string first = TempPath("progressif-1.jpg");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 2000x1500 xc: -sparse-color Bilinear "
                      "'0,0 red 1999,0 blue 0,1499 yellow 1999,1499 green' -attenuate 0.3 +noise Gaussian "
                      "-sampling-factor 1x1 -interlace JPEG -quality 90 '" +
                      first + "'"),
            0);
  std::vector<std::string> batch = {"--max-pixels", "40M", "--to", "png", "--out", TempDir(), "-j", "3", first};
  for (const char* name : {"progressif-2.jpg", "progressif-3.jpg"}) {
    ASSERT_EQ(test::Run("cp '" + first + "' '" + TempPath(name) + "'"), 0);
    batch.push_back(TempPath(name));
  }
  const std::string tiny = TempPath("petit.jpg");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 8x8 xc:green '" + tiny + "'"), 0);
  const TMeasuredRun alone = RunMeasuredConverter({tiny, TempPath("petit.png")}, 6);
  const TMeasuredRun run = RunMeasuredConverter(batch, 6);
  ASSERT_EQ(run.Status, 0);
  // The limit, and a few megabytes the budget leaves out (the files' bytes, libjpeg's rows).
  EXPECT_LT(run.PeakBytes() - alone.PeakBytes(), (40 + 12) << 20);
}

}  // namespace
}  // namespace kolbrix::test
