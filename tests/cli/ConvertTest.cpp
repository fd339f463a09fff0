#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

struct TRunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

TRunResult Convert(const std::string& arguments) {
  const std::string out = TempPath("convert.out"), err = TempPath("convert.err");
  TRunResult result;
  result.Status = Run(std::string(KOLBRIX_CONVERT) + " " + arguments + " >" + out + " 2>" + err);
  const std::vector<uint8_t> outBytes = ReadFile(out), errBytes = ReadFile(err);
  result.Out.assign(outBytes.begin(), outBytes.end());
  result.Err.assign(errBytes.begin(), errBytes.end());
  return result;
}

std::string RoseBmp() {
  const std::string file = TempPath("rose.bmp");
  if (Run("/usr/bin/convert rose: bmp3:" + file) != 0) throw std::runtime_error("no rose");
  return file;
}

std::string CjpegOfRose(int quality) {
  const std::string file = TempPath("cjpeg-" + std::to_string(quality) + ".jpg");
  if (Run("/usr/bin/convert rose: ppm:- | cjpeg -dct float -quality " + std::to_string(quality) + " -outfile " +
          file) != 0)
    throw std::runtime_error("no cjpeg");
  return file;
}

TEST(ConvertTest, BmpToJpegAndBack) {
  const std::string jpeg = TempPath("rose.jpg");
  const TRunResult toJpeg = Convert(RoseBmp() + " " + jpeg);
  ASSERT_EQ(toJpeg.Status, 0) << toJpeg.Err;
  EXPECT_EQ(toJpeg.Out + toJpeg.Err, "");
  // Quality 80: the file libjpeg's own cjpeg makes of the same pixels.
  EXPECT_EQ(ReadFile(jpeg), ReadFile(CjpegOfRose(80)));

  const std::string back = TempPath("back.BMP");
  ASSERT_EQ(Convert(jpeg + " " + back).Status, 0);
  const std::string djpeg = TempPath("djpeg.ppm");
  ASSERT_EQ(test::Run("djpeg -dct float -pnm -outfile " + djpeg + " " + jpeg), 0);
  EXPECT_EQ(FirstDifference(ReadPnm(djpeg), DecodeWithImageMagick(back)), "");
}

TEST(ConvertTest, QualityOption) {
  const std::string jpeg = TempPath("q.jpeg");
  ASSERT_EQ(Convert("--quality 35 " + RoseBmp() + " " + jpeg).Status, 0);
  EXPECT_EQ(ReadFile(jpeg), ReadFile(CjpegOfRose(35)));
}

TEST(ConvertTest, InfoLines) {
  const std::string bmp = RoseBmp();
  const std::string grey = TempPath("grey.jpg");
  ASSERT_EQ(test::Run("/usr/bin/convert rose: -resize 20x10! -colorspace Gray " + grey), 0);
  const TRunResult info = Convert("--info " + bmp + " " + grey);
  EXPECT_EQ(info.Status, 0) << info.Err;
  EXPECT_EQ(info.Out, bmp + ": TBitmap 70x46 pf24bit\n" + grey + ": TJPEGImage 20x10 pf8bit\n");

  // A file that fails is told on standard error; the others are still listed.
  const std::string missing = TempPath("missing.bmp");
  const TRunResult partly = Convert("--info " + missing + " " + bmp);
  EXPECT_EQ(partly.Status, 1);
  EXPECT_EQ(partly.Out, bmp + ": TBitmap 70x46 pf24bit\n");
  EXPECT_EQ(partly.Err.rfind(missing + ": ", 0), 0u) << partly.Err;
}

TEST(ConvertTest, FailedFilesExitWithOne) {
  const std::string broken = TempPath("broken.bmp");
  WriteFile(broken, {'B', 'M', 1, 2, 3});
  const TRunResult bad = Convert(broken + " " + TempPath("out.jpg"));
  EXPECT_EQ(bad.Status, 1);
  EXPECT_EQ(bad.Err, broken + ": Image bitmap incorrecte\n");

  const std::string unknown = TempPath("picture.psp");
  WriteFile(unknown, {1, 2, 3});
  const TRunResult psp = Convert(unknown + " " + TempPath("out.bmp"));
  EXPECT_EQ(psp.Status, 1);
  EXPECT_EQ(psp.Err, unknown + ": Extension de fichier image inconnue (.psp)\n");
}

TEST(ConvertTest, UsageErrorsExitWithTwo) {
  const std::string bmp = RoseBmp();
  const std::vector<std::string> kMistakes = {"",          "--info", "--quality 0 " + bmp + " a.jpg",
                                              "--quality x " + bmp + " a.jpg", "--quality",
                                              "--frobnicate " + bmp + " a.bmp", bmp, bmp + " a.bmp b.bmp",
                                              bmp + " " + TempPath("out.xyz")};
  for (const std::string& arguments : kMistakes) {
    const TRunResult usage = Convert(arguments);
    EXPECT_EQ(usage.Status, 2) << arguments;
    EXPECT_NE(usage.Err.find("Usage:"), std::string::npos) << arguments;
  }
  const TRunResult help = Convert("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("kolbrix-convert --info FILE..."), std::string::npos);
}

}  // namespace
}  // namespace kolbrix::test
