/*
 * Tests TJPEGImage mainly by comparing it with the libjpeg tools: pictures it decodes must equal
 * djpeg's pixel for pixel, and a file it writes must equal cjpeg's byte for byte. Test files are
 * made by shell commands in the temporary folder, then loaded. Loading reads the header, while
 * pixels are decoded on demand through DIBNeeded or Bitmap, so settings made after loading still
 * shape the result and some errors appear only at that later step. The remaining tests cover
 * saving, copying, files cut short, random bytes and headers that claim a huge size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formats/core/Bitmap.h"
#include "formats/core/Picture.h"
#include "formats/core/Streams.h"
#include "formats/jpeg/JpegImage.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

using test::FirstDifference;
using test::TempPath;
using test::ToRgb;

// rose: is ImageMagick's built-in 70x46 photo; sizes that are no multiple of 8 test the edges.
const char kBaseline[] = "/usr/bin/convert rose: -quality 85 -sampling-factor 2x2 %s";
// Here chroma is kept at full resolution, while the baseline file halves it both ways, so the two
// commands also differ in whether chroma must be upsampled.
const char kProgressive[] = "/usr/bin/convert rose: ppm:- | cjpeg -progressive -sample 1x1 -outfile %s";
const char kGreyFile[] = "/usr/bin/convert rose: -colorspace Gray %s";

// The command's %s receives the path. The .jpg ending matters to convert, which picks the output
// format from it. Calls with the same name overwrite the same file.
std::string MakeJpeg(const char* name, const char* command) {
  const std::string file = TempPath(std::string(name) + ".jpg");
  if (test::Run(FormatText(command, file.c_str())) != 0) throw std::runtime_error(std::string("cannot make ") + name);
  return file;
}

// djpeg's status is 2 when it warned, as of data that end early.
test::TRgbImage DecodeWithDjpeg(const std::string& file, const std::string& options, int status = 0) {
  const std::string out = file + ".djpeg.pnm";
  // The status must match exactly: a caller passing 2 also requires that djpeg warned, and a clean
  // decode then throws.
  if (test::Run("djpeg " + options + " -pnm -outfile '" + out + "' '" + file + "' 2>/dev/null") != status)
    throw std::runtime_error("djpeg cannot decode " + file);
  return test::ReadPnm(out);
}

std::unique_ptr<TJPEGImage> LoadJpeg(const std::string& file) {
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->LoadFromFile(file);
  return jpeg;
}

// One setting of the image and the djpeg options that should give the same pixels. Set runs after
// the file is loaded; Format is the pixel format the decoded bitmap must have.
struct TDecodeCase {
  const char* Name;
  const char* Make;
  void (*Set)(TJPEGImage&);
  const char* DjpegOptions;
  TPixelFormat Format;
};

// Cases that share djpeg options with a plain one state that their setting must not alter the
// finished picture: switching smoothing off or progressive display on still has to give what "-dct
// float" gives for a complete file.
const TDecodeCase kDecodeCases[] = {
    {"Baseline", kBaseline, [](TJPEGImage&) {}, "-dct float", pf24bit},
    {"Progressive", kProgressive, [](TJPEGImage&) {}, "-dct float", pf24bit},
    {"GreyFile", kGreyFile, [](TJPEGImage&) {}, "-dct float", pf8bit},
    {"Half", kBaseline, [](TJPEGImage& j) { j.SetScale(jsHalf); }, "-dct float -scale 1/2", pf24bit},
    {"Quarter", kProgressive, [](TJPEGImage& j) { j.SetScale(jsQuarter); }, "-dct float -scale 1/4", pf24bit},
    {"Eighth", kBaseline, [](TJPEGImage& j) { j.SetScale(jsEighth); }, "-dct float -scale 1/8", pf24bit},
    {"Grayscale", kBaseline, [](TJPEGImage& j) { j.SetGrayscale(true); }, "-dct float -grayscale", pf8bit},
    {"GreyFileEightBitFast", kGreyFile,
     [](TJPEGImage& j) {
       // A grey file already fits 8 bits, so unlike the colour cases below this one has no -colors
       // option: its grey levels must come through unreduced.
       j.SetPerformance(jpBestSpeed);
       j.SetPixelFormat(jf8Bit);
     },
     "-dct fast", pf8bit},
    {"EightBit", kBaseline, [](TJPEGImage& j) { j.SetPixelFormat(jf8Bit); }, "-dct float -colors 236", pf8bit},
    {"BestSpeed", kProgressive, [](TJPEGImage& j) { j.SetPerformance(jpBestSpeed); }, "-dct fast", pf24bit},
    {"BestSpeedEightBit", kBaseline,
     [](TJPEGImage& j) {
       // Best speed changes the colour reduction as well as the DCT: ordered dithering and a
       // single pass, where the EightBit case keeps djpeg's defaults.
       j.SetPerformance(jpBestSpeed);
       j.SetPixelFormat(jf8Bit);
     },
     "-dct fast -colors 236 -dither ordered -onepass", pf8bit},
    {"NoSmoothing", kProgressive, [](TJPEGImage& j) { j.SetSmoothing(false); }, "-dct float", pf24bit},
    {"ProgressiveDisplay", kProgressive, [](TJPEGImage& j) { j.SetProgressiveDisplay(true); }, "-dct float", pf24bit},
    {"ProgressiveDisplayEightBit", kProgressive,
     [](TJPEGImage& j) {
       j.SetProgressiveDisplay(true);
       j.SetPixelFormat(jf8Bit);
     },
     "-dct float -colors 236", pf8bit},
};

class JpegDecodeTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(JpegDecodeTest, DecodesAsDjpegDoes) {
  const TDecodeCase& c = GetParam();
  const std::string file = MakeJpeg(c.Name, c.Make);
  const auto jpeg = LoadJpeg(file);
  // Set before the size is read, so that scaled cases compare scaled sizes. Partial pixels round
  // up: 70 x 46 at one eighth is 9 x 6.
  c.Set(*jpeg);
  const test::TRgbImage expected = DecodeWithDjpeg(file, c.DjpegOptions);
  // The size is known from the header, before any pixel is decoded.
  EXPECT_EQ(jpeg->Width(), expected.Width);
  EXPECT_EQ(jpeg->Height(), expected.Height);
  EXPECT_EQ(jpeg->Bitmap().PixelFormat(), c.Format);
  EXPECT_EQ(FirstDifference(expected, ToRgb(jpeg->Bitmap())), "");
}

// The case names become part of the test names, so they must be unique and hold letters and digits
// only, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Settings, JpegDecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return info.param.Name; });

TEST(JpegImageTest, HeaderTellsGreyAndProgressive) {
  const auto grey = LoadJpeg(MakeJpeg("grey", kGreyFile));
  // No setter has run, so this flag comes from the file, though the same property also selects
  // grey output when set.
  EXPECT_TRUE(grey->Grayscale());
  EXPECT_FALSE(grey->ProgressiveEncoding());
  const auto progressive = LoadJpeg(MakeJpeg("progressive", kProgressive));
  EXPECT_FALSE(progressive->Grayscale());
  EXPECT_TRUE(progressive->ProgressiveEncoding());
}

TEST(JpegImageTest, ProgressiveDisplayReportsEachScan) {
  const auto jpeg = LoadJpeg(MakeJpeg("shown", kProgressive));
  jpeg->SetProgressiveDisplay(true);
  std::vector<int> running;
  // Attached before DIBNeeded, since the decode it starts is what sends these reports. The start
  // and end stages are left out, so more than two entries means that progress was reported during
  // the work.
  jpeg->OnProgress = [&](TGraphic&, TProgressStage stage, int percent, const std::string&) {
    if (stage == psRunning) running.push_back(percent);
  };
  jpeg->DIBNeeded();
  ASSERT_GT(running.size(), 2u);
  EXPECT_TRUE(std::is_sorted(running.begin(), running.end()));
  EXPECT_EQ(running.back(), 100);
}

TEST(JpegImageTest, SavingALoadedImageWritesItsBytesUnchanged) {
  const std::string file = MakeJpeg("unchanged", kBaseline);
  const auto jpeg = LoadJpeg(file);
  // Neither a new quality nor a decode may cause re-encoding: the loaded bytes are kept and
  // written back, which avoids a second loss.
  jpeg->SetCompressionQuality(10);
  jpeg->DIBNeeded();
  TMemoryStream saved;
  jpeg->SaveToStream(saved);
  EXPECT_EQ(saved.Bytes(), test::ReadFile(file));
}

// The photo as uncompressed pixels, so that the encoder tests start from the same values cjpeg
// receives.
std::unique_ptr<TBitmap> Rose() {
  const std::string file = TempPath("rose.bmp");
  if (test::Run("/usr/bin/convert rose: bmp3:" + file) != 0) throw std::runtime_error("no rose");
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromFile(file);
  return bitmap;
}

TEST(JpegImageTest, WrittenAtQuality80ReadsBackWithDjpeg) {
  const auto rose = Rose();
  TJPEGImage jpeg;
  jpeg.Assign(*rose);
  jpeg.SetCompressionQuality(80);
  jpeg.SetGrayscale(false);
  const std::string file = TempPath("written.jpg");
  jpeg.SaveToFile(file);

  const test::TRgbImage decoded = DecodeWithDjpeg(file, "-dct float");
  ASSERT_EQ(decoded.Width, 70);
  ASSERT_EQ(decoded.Height, 46);
  // The same pixels given to cjpeg in red, green, blue order make the same file: the channels
  // reached the encoder in their right places, with the same settings.
  const std::string peer = TempPath("cjpeg.jpg");
  ASSERT_EQ(test::Run("/usr/bin/convert rose: ppm:- | cjpeg -quality 80 -dct float -outfile " + peer), 0);
  EXPECT_EQ(test::ReadFile(file), test::ReadFile(peer));
  EXPECT_EQ(test::Output("/usr/bin/identify -format '%Q %[jpeg:colorspace]' '" + file + "'"), "80 2");
  // Our own reading of it agrees with djpeg's.
  EXPECT_EQ(FirstDifference(decoded, ToRgb(LoadJpeg(file)->Bitmap())), "");
}

// One image is saved four times with different settings and no new Assign, so each save has to
// encode again with the values current at that moment.
TEST(JpegImageTest, QualityGreyAndProgressionAreReadWhenSaving) {
  const auto rose = Rose();
  TJPEGImage jpeg;
  jpeg.Assign(*rose);
  TMemoryStream fine, coarse, grey, progressive;
  jpeg.SetCompressionQuality(95);
  jpeg.SaveToStream(fine);
  jpeg.SetCompressionQuality(10);
  jpeg.SaveToStream(coarse);
  EXPECT_LT(coarse.Bytes().size() * 2, fine.Bytes().size());

  jpeg.SetGrayscale(true);
  jpeg.SaveToStream(grey);
  // Colour must return after a grey save, so the grey output may not replace the assigned pixels;
  // the last check below depends on this.
  jpeg.SetGrayscale(false);
  jpeg.SetProgressiveEncoding(true);
  jpeg.SaveToStream(progressive);
  // Saving leaves each stream at its end, and loading reads from the current position.
  for (TMemoryStream* stream : {&grey, &progressive}) stream->SetPosition(0);
  TJPEGImage greyBack, progressiveBack;
  greyBack.LoadFromStream(grey);
  progressiveBack.LoadFromStream(progressive);
  EXPECT_TRUE(greyBack.Grayscale());
  EXPECT_TRUE(progressiveBack.ProgressiveEncoding());
  EXPECT_FALSE(progressiveBack.Grayscale());
}

TEST(JpegImageTest, QuantisationTablesStayBaseline) {
  // At quality 1 the scaled tables exceed 255; baseline files clamp them to 8-bit entries.
  const auto rose = Rose();
  TJPEGImage jpeg;
  jpeg.Assign(*rose);
  // By libjpeg's rule quality 1 scales the base tables by 5000 percent: an entry of 16 becomes 800
  // and is stored as 255.
  jpeg.SetCompressionQuality(1);
  TMemoryStream out;
  jpeg.SaveToStream(out);
  const std::vector<uint8_t>& bytes = out.Bytes();
  int tables = 0;
  // Walks the header segments, starting after the two-byte start marker and stopping at the first
  // scan (0xDA), whose compressed data have no segment structure.
  for (size_t i = 2; i + 4 < bytes.size() && !(bytes[i] == 0xFF && bytes[i + 1] == 0xDA);) {
    ASSERT_EQ(bytes[i], 0xFF);
    const size_t length = (bytes[i + 2] << 8) | bytes[i + 3];
    if (bytes[i + 1] == 0xDB) {
      // An 8-bit table takes 65 bytes: one whose high half gives the precision and low half the
      // table number, then 64 entries. One segment may hold several tables.
      for (size_t t = i + 4; t < i + 2 + length; t += 65) {
        EXPECT_EQ(bytes[t] >> 4, 0) << "16-bit table";
        ++tables;
      }
    }
    // The length counts its own two bytes but not the marker's: a segment with one table has
    // length 67 and the next begins at i + 69.
    i += 2 + length;
  }
  // One table for luma and one for chroma. The count also keeps the loop from passing without
  // having checked a table.
  EXPECT_EQ(tables, 2);
}

TEST(JpegImageTest, SizeCannotBeChanged) {
  const auto jpeg = LoadJpeg(MakeJpeg("fixed", kBaseline));
  for (auto set : {&TJPEGImage::SetWidth, &TJPEGImage::SetHeight}) {
    try {
      ((*jpeg).*set)(10);
      // Records the failure without leaving the loop, so the second setter is tried even if the
      // first one wrongly succeeds.
      ADD_FAILURE() << "resized";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Impossible de modifier la taille d'une image JPEG");
    }
  }
  EXPECT_EQ(jpeg->Width(), 70);
}

TEST(JpegImageTest, AssignedToABitmapGivesTheDecodedPixels) {
  const std::string file = MakeJpeg("assigned", kBaseline);
  const auto jpeg = LoadJpeg(file);
  TBitmap bitmap;
  bitmap.Assign(*jpeg);
  EXPECT_EQ(FirstDifference(DecodeWithDjpeg(file, "-dct float"), ToRgb(bitmap)), "");

  TJPEGImage copy;
  copy.Assign(*jpeg);
  // Equal output means the copy took over the encoded file, not a re-encoding of its pixels.
  TMemoryStream a, b;
  jpeg->SaveToStream(a);
  copy.SaveToStream(b);
  EXPECT_EQ(a.Bytes(), b.Bytes());
  EXPECT_TRUE(copy.Equals(*jpeg));

  uint16_t format = 0;
  std::vector<uint8_t> data;
  TPalette palette;
  jpeg->SaveToClipboardFormat(format, data, palette);
  // The clipboard is offered a plain bitmap, not JPEG data.
  EXPECT_EQ(format, CF_BITMAP);
}

// Passes if either loading or decoding throws EJPEG with the numbered message; rfind from position
// 0 tests the start of the text. Another exception type is not caught here and fails the calling
// test.
void ExpectJpegError(const std::vector<uint8_t>& bytes, const std::string& what) {
  try {
    TMemoryStream stream(bytes);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    jpeg.DIBNeeded();
    ADD_FAILURE() << what << " was read";
  } catch (const EJPEG& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erreur JPEG #", 0), 0u) << what << ": " << e.what();
  }
}

// Where each scan's data begin; a file cut before the first has no readable header.
std::vector<size_t> ScanData(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> starts;
  // Compressed data follow an 0xFF byte with 0x00, so 0xFF 0xDA inside them is a real marker. The
  // scan header's length counts from after the marker: for three components it is 12, and the data
  // begin at i + 14.
  for (size_t i = 2; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) starts.push_back(i + 2 + (bytes[i + 2] << 8 | bytes[i + 3]));
  return starts;
}

TEST(JpegImageTest, AFileCutShortShowsWhatItHoldsAndSaysSo) {
  for (const char* command : {kBaseline, kProgressive, kGreyFile}) {
    const std::string file = MakeJpeg("cut", command);
    const std::vector<uint8_t> bytes = test::ReadFile(file);
    const std::vector<size_t> scans = ScanData(bytes);
    const size_t header = scans.front();
    // djpeg shows the same where the cut falls in the first or the last scan's data.
    const std::set<size_t> compared = {header + 8, header + 100, (scans.back() + bytes.size()) / 2, bytes.size() - 2};
    // Starts at length 0, so the empty file must give a JPEG error too.
    for (size_t length = 0; length < header; ++length)
      ExpectJpegError({bytes.begin(), bytes.begin() + static_cast<long>(length)},
                      std::string(command) + " cut at " + std::to_string(length));
    // With no scan data the file is empty; with a few bytes, too little for the picture.
    TMemoryStream noScan({bytes.begin(), bytes.begin() + static_cast<long>(header)});
    TJPEGImage empty;
    // Succeeds because the header is whole; the missing data are noticed only by DIBNeeded.
    empty.LoadFromStream(noScan);
    EXPECT_EQ(test::ErrorOf([&] { empty.DIBNeeded(); }),
              "Image JPEG vide : le fichier ne contient aucune donnée d'image");
    // The longest cuts matter as well: at size - 2 all the picture data are there and just the end
    // marker is gone, and the warning is still expected.
    for (size_t length = header + 8; length < bytes.size(); ++length) {
      SCOPED_TRACE(std::string(command) + " cut at " + std::to_string(length));
      const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
      TMemoryStream stream(prefix);
      TJPEGImage jpeg;
      jpeg.LoadFromStream(stream);
      // Asked for before Bitmap(), so the warning must be available without the caller fetching
      // the pixels first.
      EXPECT_EQ(jpeg.ReadWarning(), sJPEGDataEndEarly);
      if (compared.count(length)) {
        const std::string cut = TempPath("cut-prefix.jpg");
        test::WriteFile(cut, prefix);
        EXPECT_EQ(FirstDifference(DecodeWithDjpeg(cut, "-dct float", 2), ToRgb(jpeg.Bitmap())), "");
      }
    }
    EXPECT_EQ(LoadJpeg(file)->ReadWarning(), "");
  }
}

// Cut short after whole scans and given an end marker again, a file holds less than its picture
// just as one cut without it: a component no scan holds, or progressive coefficients left
// unrefined, give the same warning; so does a scan that meets the end marker.
TEST(JpegImageTest, AFileCutAndEndedAgainSaysSo) {
  const std::string script = TempPath("component-scans.txt");
  // One component per scan, so a cut between scans leaves whole components without any data.
  test::WriteFile(script, {'0', ';', '1', ';', '2', ';'});
  const std::string sequential = "/usr/bin/convert rose: ppm:- | cjpeg -scans " + script + " -outfile %s";
  for (const std::string& command : {std::string(kBaseline), std::string(kProgressive), sequential}) {
    SCOPED_TRACE(command);
    const std::vector<uint8_t> bytes = test::ReadFile(MakeJpeg("ended", command.c_str()));
    const std::vector<size_t> scans = ScanData(bytes);
    // The first cut falls about the middle of the first scan's data, with the file's end as the
    // limit when there is a single scan.
    std::vector<size_t> cuts = {(scans[0] + (scans.size() > 1 ? scans[1] : bytes.size())) / 2};
    // Further cuts fall right before each later scan marker, so that whole scans remain. The
    // baseline file has one scan and adds none.
    for (size_t i = scans[0]; i + 1 < bytes.size(); ++i)
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) cuts.push_back(i);
    for (const size_t cut : cuts) {
      SCOPED_TRACE(cut);
      std::vector<uint8_t> ended(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      ended.insert(ended.end(), {0xFF, 0xD9});
      TMemoryStream stream(ended);
      TJPEGImage jpeg;
      jpeg.LoadFromStream(stream);
      EXPECT_EQ(jpeg.ReadWarning(), sJPEGDataEndEarly);
    }
    TMemoryStream whole(bytes);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(whole);
    EXPECT_EQ(jpeg.ReadWarning(), "");
  }
}

TEST(JpegImageTest, GarbageIsRefused) {
  // A fixed seed gives the same bytes on each run. The state carries over from file to file, and
  // its 32-bit arithmetic wraps by design.
  uint32_t state = 777;
  for (int n = 0; n < 100; ++n) {
    // Sizes run from 0 to 693 bytes, so the first file is empty.
    std::vector<uint8_t> bytes(static_cast<size_t>(n * 7));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
    if (n % 2 && bytes.size() >= 2) bytes[0] = 0xFF, bytes[1] = 0xD8;  // past the signature too
    ExpectJpegError(bytes, "garbage of " + std::to_string(bytes.size()) + " bytes");
  }
}

// The baseline file with a frame header that claims 60000 x 60000 pixels.
std::vector<uint8_t> HugeDeclaredSize() {
  std::vector<uint8_t> bytes = test::ReadFile(MakeJpeg("huge", kBaseline));
  // The frame header's height and width (after its length and precision).
  for (size_t i = 2; i + 9 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      // 0xEA60 is 60000, high byte first. The scan data stay those of the 70 x 46 photo, far too
      // few for the claimed size.
      bytes[i + 5] = bytes[i + 7] = 0xEA;
      bytes[i + 6] = bytes[i + 8] = 0x60;
      break;
    }
  return bytes;
}

TEST(JpegImageTest, AFailedDecodeLeavesNothingHalfBuilt) {
  TMemoryStream stream(HugeDeclaredSize());
  TJPEGImage jpeg;
  // Loading must accept the header as it stands; the refusal belongs to the decode.
  jpeg.LoadFromStream(stream);
  EXPECT_THROW(jpeg.DIBNeeded(), Exception);
  EXPECT_THROW(jpeg.DIBNeeded(), Exception);  // tried again from the start, failing the same way
  EXPECT_EQ(jpeg.Width(), 60000);

  // A failed load keeps the image that was there.
  const std::string good = MakeJpeg("good", kProgressive);
  TJPEGImage kept;
  kept.LoadFromFile(good);
  // Lacks the JPEG signature, so the load itself fails, and it has to do so before replacing the
  // image held.
  TMemoryStream garbage(std::vector<uint8_t>(100, 0x55));
  EXPECT_THROW(kept.LoadFromStream(garbage), EJPEG);
  EXPECT_EQ(FirstDifference(DecodeWithDjpeg(good, "-dct float"), ToRgb(kept.Bitmap())), "");
}

TEST(JpegImageTest, HugeDeclaredSizeIsRefusedBeforeDecoding) {
  TMemoryStream stream(HugeDeclaredSize());
  TJPEGImage jpeg;
  jpeg.LoadFromStream(stream);
  EXPECT_EQ(jpeg.Width(), 60000);
  try {
    jpeg.DIBNeeded();
    FAIL() << "decoded";
  } catch (const Exception& e) {
    // The wording identifies the check of data against size. At three bytes a pixel the picture
    // would take 10.8 billion bytes, and a failed allocation would throw something without this
    // text.
    EXPECT_NE(std::string(e.what()).find("ne peuvent remplir"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kolbrix::formats
