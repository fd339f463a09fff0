/*
 * Loads, replaces, copies and saves graphics held by a TPicture, with real files that
 * ImageMagick's convert makes from its built-in rose, 70 pixels wide. The formats have to be
 * registered first, because the extension of a file name chooses the class that reads it. Pointers
 * from Graphic() show whether the held object itself stayed or was replaced, and a counter in
 * OnChange shows how often the picture reported it.
 */
#include <gtest/gtest.h>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/pcx/PcxReader.h"
#include "formats/raster/PcdReader.h"
#include "formats/tiff/TiffReader.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::FirstDifference;
using test::TempPath;
using test::ToRgb;

class PictureTest : public testing::Test {
 protected:
  void SetUp() override { RegisterFileFormats(); }

  // The suffix of name counts twice: convert picks the format to write from it, and LoadFromFile
  // later picks the class. The arguments go to the shell unquoted, so they may hold several words.
  // A failed command throws, which ends the test here instead of at a confusing load error.
  static std::string Make(const std::string& name, const std::string& convertArguments) {
    const std::string file = TempPath(name);
    if (test::Run("/usr/bin/convert " + convertArguments + " '" + file + "'") != 0)
      throw std::runtime_error("cannot make " + name);
    return file;
  }
};

TEST_F(PictureTest, AFailedLoadKeepsThePreviousGraphic) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TPicture&) { ++changes; };
  picture.LoadFromFile(Make("good.bmp", "rose:"));
  ASSERT_EQ(changes, 1);
  // The address is kept as well as the pixels, so putting an equal copy in place of the old
  // graphic would also fail the test.
  const TGraphic* before = picture.Graphic();
  const test::TRgbImage pixels = ToRgb(picture.Bitmap());

  const std::string broken = TempPath("broken.jpg");
  // The jpg suffix finds a class, so this failure comes from the content: five bytes are too few
  // for a JPEG file.
  test::WriteFile(broken, {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
  EXPECT_THROW(picture.LoadFromFile(broken), EInvalidGraphic);
  // Neither this file nor the next is made here. With a known extension any Exception will do,
  // while an unknown one must give EInvalidGraphic.
  EXPECT_THROW(picture.LoadFromFile(TempPath("missing.bmp")), Exception);
  EXPECT_THROW(picture.LoadFromFile(TempPath("unknown.xyz")), EInvalidGraphic);
  EXPECT_EQ(picture.Graphic(), before);
  EXPECT_EQ(FirstDifference(pixels, ToRgb(picture.Bitmap())), "");
  EXPECT_EQ(changes, 1);
}

TEST_F(PictureTest, BitmapDiscardsAGraphicThatIsNoBitmap) {
  TPicture picture;
  picture.LoadFromFile(Make("photo.jpg", "rose:"));
  ASSERT_EQ(picture.Graphic()->ClassName(), "TJPEGImage");
  // Counting starts after the load, so the one change expected below is the one Bitmap() causes by
  // replacing the JPEG graphic.
  int changes = 0;
  picture.OnChange = [&](TPicture&) { ++changes; };
  TBitmap& bitmap = picture.Bitmap();
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(picture.Graphic(), &bitmap);
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(changes, 1);

  // A reader derived from the bitmap is the bitmap.
  picture.LoadFromFile(Make("scan.tga", "rose:"));
  ASSERT_EQ(picture.Graphic()->ClassName(), "TTargaGraphic");
  EXPECT_EQ(static_cast<TGraphic*>(&picture.Bitmap()), picture.Graphic());
  EXPECT_EQ(picture.Width(), 70);
}

TEST_F(PictureTest, AssignCopiesTheGraphic) {
  TPicture source;
  source.LoadFromFile(Make("source.bmp", "rose:"));
  TPicture copy;
  copy.Assign(source);
  ASSERT_NE(copy.Graphic(), source.Graphic());
  EXPECT_EQ(copy.Graphic()->ClassName(), "TBitmap");
  const test::TRgbImage original = ToRgb(source.Bitmap());
  // Writing to the source after the copy shows that the two pictures are independent, even if they
  // shared pixels until now.
  source.Bitmap().SetPixelColor(0, 0, RGB(1, 2, 3));
  EXPECT_EQ(FirstDifference(original, ToRgb(copy.Bitmap())), "");

  // From a graphic of another class, a copy of that class; from none, nothing.
  TJPEGImage jpeg;
  jpeg.LoadFromFile(Make("copied.jpg", "rose:"));
  copy.Assign(&jpeg);
  EXPECT_EQ(copy.Graphic()->ClassName(), "TJPEGImage");
  EXPECT_NE(copy.Graphic(), &jpeg);
  EXPECT_EQ(copy.Width(), 70);
  copy.Assign(static_cast<const TGraphic*>(nullptr));
  EXPECT_EQ(copy.Graphic(), nullptr);
  EXPECT_EQ(copy.Height(), 0);
}

TEST_F(PictureTest, CopiesOfABitmapShareItUntilOneChanges) {
  TBitmap original(8, 4, pf24bit);
  original.Fill(RGB(10, 20, 30));
  TBitmap copy;
  copy.Assign(original);
  // Rows are compared through const references, so the comparison itself never asks for a writable
  // row.
  const TBitmap& constCopy = copy;
  const TBitmap& constOriginal = original;
  EXPECT_EQ(constCopy.ScanLine(0), constOriginal.ScanLine(0));  // one image, not copied

  copy.SetPixelColor(1, 1, clWhite);
  EXPECT_NE(constCopy.ScanLine(0), constOriginal.ScanLine(0));
  EXPECT_EQ(original.GetPixelColor(1, 1), RGB(10, 20, 30));
  EXPECT_EQ(copy.GetPixelColor(1, 1), clWhite);
  original.SetPixelFormat(pf8bit);
  EXPECT_EQ(copy.PixelFormat(), pf24bit);
}

TEST_F(PictureTest, TheProgressHandlerReachesTheLoadedGraphic) {
  TPicture picture;
  std::vector<TProgressStage> stages;
  picture.OnProgress = [&](TGraphic&, TProgressStage stage, int, const std::string&) { stages.push_back(stage); };
  picture.LoadFromFile(Make("progress.jpg", "rose:"));
  // The cast holds because a jpg file loads as TJPEGImage. The load and this call together must
  // report one start and one end, so the image is not decoded twice with progress.
  static_cast<const TJPEGImage*>(picture.Graphic())->DIBNeeded();
  EXPECT_EQ(stages, (std::vector<TProgressStage>{psStarting, psEnding}));
}

// The classes that only read write nothing: saving one refuses and keeps the file that was there.
TEST_F(PictureTest, SavingAReadOnlyClassRefusesAndKeepsTheTarget) {
  const std::string target = TempPath("kept.pcx");
  const std::vector<uint8_t> before = {1, 2, 3, 4};
  TPCXGraphic pcx;
  TPCDGraphic pcd;
  TTIFFGraphic tiff;
  // The element type is written out because the three addresses have different types, from which a
  // braced list cannot deduce one.
  for (TBitmap* graphic : std::initializer_list<TBitmap*>{&pcx, &pcd, &tiff}) {
    // A size is set so that each graphic has pixels to save and the refusal is not about an empty
    // one.
    graphic->SetSize(4, 3);
    // The target is written afresh in each round, so damage done by one class cannot be mistaken
    // for that of another.
    test::WriteFile(target, before);
    TPicture picture;
    picture.Assign(graphic);
    const std::string expected =
        "Impossible d'enregistrer un " + std::string(graphic->ClassName()) + " : ce format est seulement lu";
    EXPECT_EQ(test::ErrorOf([&] { picture.SaveToFile(target); }), expected);
    EXPECT_EQ(test::ReadFile(target), before) << graphic->ClassName();
  }
}

}  // namespace
}  // namespace kolbrix::formats
