/*
 * Checks TIcon against ImageMagick by drawing the same image of an icon file over the same
 * background and comparing the pixels. It also covers the choice among several sizes, stretching,
 * saving, the clipboard and damaged files. The icon files are made by shell commands; MakeIcon
 * puts the path in, LoadIcon reads the file, and DrawnOver and ImageMagickOver yield the two
 * pictures. The wanted size is set before loading, because a loaded icon refuses to change it.
 */
#include <gtest/gtest.h>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/Canvas.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/icon/IconGraphic.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::ErrorOf;
using test::FirstDifference;
using test::TempPath;
using test::ToRgb;

// The command is a format text whose %s receives the path, so any other percent sign in it would
// have to be doubled. The path is not quoted here.
std::string MakeIcon(const std::string& name, const std::string& command) {
  const std::string file = TempPath(name + ".ico");
  if (test::Run(FormatText(command.c_str(), file.c_str())) != 0) throw std::runtime_error("cannot make " + name);
  return file;
}

std::unique_ptr<TIcon> LoadIcon(const std::string& file) {
  auto icon = std::make_unique<TIcon>();
  icon->LoadFromFile(file);
  return icon;
}

// The icon drawn at its own size over a background of one colour.
test::TRgbImage DrawnOver(const TIcon& icon, TColor background) {
  // The canvas has the icon's own size, so nothing is scaled, and it is filled first because
  // transparent parts let the background through.
  TBitmap canvas(icon.Width(), icon.Height(), pf24bit);
  canvas.Fill(background);
  canvas.Canvas().Draw(0, 0, icon);
  return ToRgb(canvas);
}

// ImageMagick lays the same image of the file over the same background.
test::TRgbImage ImageMagickOver(const std::string& file, int index, int size, const char* background) {
  // The index picks one image of the file, counted from 0, and size must be that image's side, or
  // the two pictures differ in extent.
  const std::string out = file + ".over.ppm";
  const std::string command = FormatText("/usr/bin/convert -size %dx%d xc:'%s' '%s[%d]' -composite -depth 8 ppm:'%s'",
                                         size, size, background, file.c_str(), index, out.c_str());
  if (test::Run(command) != 0) throw std::runtime_error("ImageMagick cannot compose " + file);
  return test::ReadPnm(out);
}

// Other tests pick cases by their position in the table, 0, 2 and 4, so a new case belongs at the
// end.
struct TIconCase {
  const char* Name;
  const char* Command;  // %s is the file to make
  int Size;
};

// rose: is ImageMagick's built-in photo; the others have transparent parts, through the alpha
// channel (32 bits) or through the mask alone (palette entries).
const TIconCase kIconCases[] = {
    {"Opaque32", "/usr/bin/convert rose: -resize 32x32! %s", 32},
    {"Palette8", "/usr/bin/convert rose: -resize 32x32! -colors 200 -type Palette %s", 32},
    {"Palette4", "/usr/bin/convert rose: -resize 20x20! -colors 16 %s", 20},
    {"Alpha32",
     "/usr/bin/convert -size 16x16 xc:none -fill 'rgba(255,0,0,0.5)' -draw 'rectangle 2,2,9,9' "
     "-fill blue -draw 'rectangle 8,8,13,13' %s",
     16},
    {"MaskedPalette",
     "/usr/bin/convert -size 16x16 xc:none -fill red -draw 'rectangle 4,4,11,11' "
     "-type PaletteAlpha %s",
     16},
};

class IconOracleTest : public testing::TestWithParam<TIconCase> {};

TEST_P(IconOracleTest, DrawsAsImageMagickComposesIt) {
  const TIconCase& c = GetParam();
  const std::string file = MakeIcon(c.Name, c.Command);
  const auto icon = LoadIcon(file);
  // The sizes are asserted first, since pictures of different extent could not be compared pixel
  // by pixel.
  ASSERT_EQ(icon->Width(), c.Size);
  ASSERT_EQ(icon->Height(), c.Size);
  // Each pair gives one colour in both notations: 40, 60, 200 is 28, 3c, c8 in hexadecimal. With
  // two backgrounds, a pixel wrongly drawn opaque cannot match both by chance.
  for (const auto& [colour, name] : {std::pair{RGB(0, 255, 0), "#00ff00"}, std::pair{RGB(40, 60, 200), "#283cc8"}}) {
    const test::TRgbImage expected = ImageMagickOver(file, 0, c.Size, name);
    // Blending may round differently by one step.
    EXPECT_LE(test::MaxChannelDifference(expected, DrawnOver(*icon, colour)), 1) << name;
  }
}

// The case's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Files, IconOracleTest, testing::ValuesIn(kIconCases),
                         [](const auto& info) { return info.param.Name; });

TEST(IconGraphicTest, ChoosesTheImageThatBestFitsTheWantedSize) {
  const std::string file = MakeIcon("sizes", "/usr/bin/convert rose: -define icon:auto-resize=48,32,16 %s");
  const auto standard = LoadIcon(file);
  // Without a wanted size the 32-pixel image is taken, although the file also holds 48 and 16. It
  // is number 1 in the file, behind the 48.
  EXPECT_EQ(standard->Width(), 32);
  EXPECT_EQ(FirstDifference(ImageMagickOver(file, 1, 32, "black"), DrawnOver(*standard, clBlack)), "");

  TIcon small;
  // Before loading, these calls state a wish and do not touch a picture. Once an image is loaded
  // the same call raises the error checked below.
  small.SetWidth(16);
  small.SetHeight(16);
  small.LoadFromFile(file);
  EXPECT_EQ(small.Width(), 16);
  EXPECT_EQ(ErrorOf([&] { small.SetWidth(48); }), "Impossible de modifier la taille d'une icône");

  TIcon large;
  large.SetWidth(40);  // nearer 48 than 32
  large.SetHeight(40);
  large.LoadFromFile(file);
  // 40 is 8 away from 32 and 8 away from 48, and the larger image is the one expected.
  EXPECT_EQ(large.Height(), 48);
}

TEST(IconGraphicTest, StretchesThroughItsMask) {
  const auto icon = LoadIcon(MakeIcon("stretched", kIconCases[4].Command));
  TBitmap canvas(32, 32, pf24bit);
  canvas.Fill(clWhite);
  canvas.Canvas().StretchDraw(Rect(0, 0, 32, 32), *icon);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The red square covers 4 to 11 in the 16-pixel icon, so at twice the size it covers 8 to
      // 23. Colours must match exactly, so the stretching may not blend at the edges, and the mask
      // must leave the white outside alone.
      const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
      ASSERT_EQ(canvas.GetPixelColor(x, y), inside ? RGB(255, 0, 0) : clWhite) << x << "," << y;
    }
}

TEST(IconGraphicTest, SavingWritesTheFileAsRead) {
  const std::string file = MakeIcon("saved", "/usr/bin/convert rose: -define icon:auto-resize=32,16 %s");
  // The picture finds its class by the file's extension, so the formats have to be registered
  // before it loads.
  RegisterFileFormats();
  TPicture picture;
  picture.LoadFromFile(file);
  ASSERT_EQ(picture.Graphic()->ClassName(), "TIcon");
  TIcon copy;
  copy.Assign(*picture.Graphic());
  TMemoryStream saved;
  copy.SaveToStream(saved);
  // The whole file must come back, including the image that was not chosen for display. The icon
  // therefore has to keep the original data and pass them on in Assign.
  EXPECT_EQ(saved.Bytes(), test::ReadFile(file));
}

TEST(IconGraphicTest, TheClipboardTakesNoIcons) {
  const auto icon = LoadIcon(MakeIcon("clip", kIconCases[0].Command));
  uint16_t format = 0;
  std::vector<uint8_t> data;
  TPalette palette;
  EXPECT_EQ(ErrorOf([&] { icon->SaveToClipboardFormat(format, data, palette); }),
            "Le Presse-papiers ne supporte pas les icônes");
  TPicture picture;
  picture.Assign(icon.get());
  // The refusal must also come through when a picture holding the icon is asked.
  EXPECT_EQ(ErrorOf([&] { picture.SaveToClipboardFormat(format, data, palette); }),
            "Le Presse-papiers ne supporte pas les icônes");
}

// ImageMagick sends the photo through a pipe, and PIL chooses the icon format from the .ico ending
// of the path.
TEST(IconGraphicTest, PngImagesOpenThroughThePngUnit) {
  // PIL writes every image of an icon as PNG.
  const std::string file = MakeIcon("png",
                                    "/usr/bin/convert rose: ppm:- | /usr/bin/python3 -c \"import sys; "
                                    "from PIL import Image; Image.open(sys.stdin.buffer).save('%s')\"");
  TIcon icon;
  icon.LoadFromFile(file);
  EXPECT_EQ(icon.Width(), 32);  // the rose keeps its proportions
  EXPECT_FALSE(icon.Empty());
}

TEST(IconGraphicTest, EveryPrefixAndGarbageAreRefused) {
  const std::vector<uint8_t> bytes = test::ReadFile(MakeIcon("prefix", kIconCases[2].Command));
  // Returns the error text, or "no error" when the icon loads, so good and bad data can be checked
  // in the same way.
  auto load = [](const std::vector<uint8_t>& data) {
    return ErrorOf([&] {
      TMemoryStream stream(data);
      TIcon icon;
      icon.LoadFromStream(stream);
    });
  };
  // The complete file must load, otherwise the refusals below would prove nothing.
  ASSERT_EQ(load(bytes), "no error");
  // Starts at length 0. Even a file that lacks just its last byte has to be refused.
  for (size_t length = 0; length < bytes.size(); ++length)
    ASSERT_EQ(load({bytes.begin(), bytes.begin() + static_cast<long>(length)}), "Icône incorrecte") << length;

  // A fixed start value makes the garbage the same in each run, so a failing n can be repeated.
  uint32_t state = 99;
  for (int n = 0; n < 100; ++n) {
    // Sizes go from 0 to 495 bytes. Odd rounds with at least 6 bytes then get the words 0 and 1
    // that open an icon file, while the image count stays random.
    std::vector<uint8_t> garbage(static_cast<size_t>(n * 5));
    for (uint8_t& b : garbage) b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
    // A believable directory in front of random images.
    if (n % 2 && garbage.size() >= 6) garbage[0] = garbage[1] = garbage[3] = 0, garbage[2] = 1;
    EXPECT_EQ(load(garbage), "Icône incorrecte") << n;
  }
}

}  // namespace
}  // namespace kolbrix::formats
