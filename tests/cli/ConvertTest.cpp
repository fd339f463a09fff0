/*
 * Runs the converter as a child process and compares its status, its text and its files with what
 * cjpeg, djpeg, ImageMagick or PIL make of the same pixels. Convert sends both output streams to
 * two fixed temporary files and reads them back, so the calls of a test must follow one another.
 * RoseBmp gives a small common input, CjpegOfRose the reference JPEG files and MixedFolder a batch
 * whose last file is broken. Status 0 is success, 1 a file that failed and 2 a refused command
 * line. The test of an interrupted batch starts the converter itself, since it needs the process
 * to send it a signal.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "formats/FormatRegistration.h"
#include "support/MeasuredConversion.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

// Out and Err hold raw bytes, so a picture written to standard output fits in Out unchanged.
struct TRunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// The arguments go to a shell as they stand, so a caller may add quotes or a redirection such as
// "< file". Each call overwrites the two files of the last one, but their text is copied into the
// result, and earlier results stay valid.
TRunResult Convert(const std::string& arguments) {
  const std::string out = TempPath("convert.out"), err = TempPath("convert.err");
  TRunResult result;
  result.Status = Run(std::string(KOLBRIX_CONVERT) + " " + arguments + " >" + out + " 2>" + err);
  const std::vector<uint8_t> outBytes = ReadFile(out), errBytes = ReadFile(err);
  result.Out.assign(outBytes.begin(), outBytes.end());
  result.Err.assign(errBytes.begin(), errBytes.end());
  return result;
}

// Writes the picture anew at each call, always under the same name. It throws because a fatal
// ASSERT can only be used in a function that returns void; GoogleTest reports the exception as a
// failure of the test.
std::string RoseBmp() {
  const std::string file = TempPath("rose.bmp");
  if (Run("/usr/bin/convert rose: bmp3:" + file) != 0) throw std::runtime_error("no rose");
  return file;
}

// Makes the reference that the converter must match byte for byte, which is why the DCT method is
// given as well as the quality. The quality is part of the name, so files of several qualities can
// exist side by side. The status checked is that of cjpeg, the last command of the pipe.
std::string CjpegOfRose(int quality) {
  const std::string file = TempPath("cjpeg-" + std::to_string(quality) + ".jpg");
  if (Run("/usr/bin/convert rose: ppm:- | cjpeg -dct float -quality " + std::to_string(quality) + " -outfile " +
          file) != 0)
    throw std::runtime_error("no cjpeg");
  return file;
}

TEST(ConvertTest, BmpToJpegAndBack) {
  const std::string jpeg = TempPath("rose.jpg");
  // No --quality is given, so the comparison below also pins the default.
  const TRunResult toJpeg = Convert(RoseBmp() + " " + jpeg);
  ASSERT_EQ(toJpeg.Status, 0) << toJpeg.Err;
  EXPECT_EQ(toJpeg.Out + toJpeg.Err, "");
  // Quality 80: the file libjpeg's own cjpeg makes of the same pixels.
  EXPECT_EQ(ReadFile(jpeg), ReadFile(CjpegOfRose(80)));

  // The capital letters check that an output extension is recognised whatever its case.
  const std::string back = TempPath("back.BMP");
  ASSERT_EQ(Convert(jpeg + " " + back).Status, 0);
  const std::string djpeg = TempPath("djpeg.ppm");
  // djpeg has to use the same floating point DCT as the converter, or single pixel values could
  // differ by rounding.
  ASSERT_EQ(test::Run("djpeg -dct float -pnm -outfile " + djpeg + " " + jpeg), 0);
  EXPECT_EQ(FirstDifference(ReadPnm(djpeg), DecodeWithImageMagick(back)), "");
}

TEST(ConvertTest, QualityOption) {
  const std::string jpeg = TempPath("q.jpeg");
  ASSERT_EQ(Convert("--quality 35 " + RoseBmp() + " " + jpeg).Status, 0);
  EXPECT_EQ(ReadFile(jpeg), ReadFile(CjpegOfRose(35)));
}

// A picture converted to JPEG from a format read by rows costs a strip of it, not the picture,
// and makes the file cjpeg makes of the same pixels.
TEST(ConvertTest, ALargePictureIsConvertedToJpegHoldingAStrip) {
  // The small picture gives the memory the program needs in any case. Subtracting its peak leaves
  // what the larger size adds.
  const std::string large = TempPath("large.ppm"), small = TempPath("small.ppm");
  ASSERT_EQ(test::Run("/usr/bin/convert -size 4000x3000 -depth 8 gradient:navy-orange " + large), 0);
  ASSERT_EQ(test::Run("/usr/bin/convert -size 40x30 -depth 8 gradient:navy-orange " + small), 0);
  const std::string jpeg = TempPath("large.jpg");
  const TMeasuredRun largeRun = RunMeasuredConverter({large, jpeg});
  const TMeasuredRun smallRun = RunMeasuredConverter({small, TempPath("small.jpg")});
  ASSERT_EQ(largeRun.Status, 0);
  ASSERT_EQ(smallRun.Status, 0);
  const long largePeak = largeRun.PeakBytes(), smallPeak = smallRun.PeakBytes();
  // The large picture takes 4000 * 3000 * 3 = 36,000,000 bytes as RGB. A quarter of that,
  // 9,000,000, is the most that may be added, so holding the whole picture fails the test.
  EXPECT_LT(largePeak - smallPeak, 4000L * 3000 * 3 / 4) << largePeak << " against " << smallPeak;

  const std::string cjpeg = TempPath("large-cjpeg.jpg");
  ASSERT_EQ(test::Run("cjpeg -dct float -quality 80 -outfile " + cjpeg + " " + large), 0);
  EXPECT_TRUE(ReadFile(jpeg) == ReadFile(cjpeg));

  // What changes the picture still does.
  const std::pair<const char*, const char*> kChanges[] = {
      {"--crop 10x8+1+1", "10x8"}, {"--resize 20x15!", "20x15"}, {"--rotate 90", "30x40"}};
  for (const auto& [option, size] : kChanges) {
    const std::string changed = TempPath("changed.jpg");
    ASSERT_EQ(Convert(std::string(option) + " " + small + " " + changed).Status, 0) << option;
    // The space before the size and the comma after it keep "10x8" from matching inside a longer
    // number such as 110x80.
    EXPECT_NE(Convert("--info " + changed).Out.find(std::string(" ") + size + ","), std::string::npos) << option;
  }
}

TEST(ConvertTest, InfoLines) {
  const std::string bmp = RoseBmp();
  const std::string grey = TempPath("grey.jpg");
  // The "!" forces exactly 20x10; without it ImageMagick would keep the proportions of the 70x46
  // original.
  ASSERT_EQ(test::Run("/usr/bin/convert rose: -resize 20x10! -colorspace Gray " + grey), 0);
  const TRunResult info = Convert("--info " + bmp + " " + grey);
  EXPECT_EQ(info.Status, 0) << info.Err;
  EXPECT_EQ(info.Out, bmp + ": BMP 70x46, 24 bits per pixel\n" + grey + ": JPEG 20x10, 8 bits per pixel\n");

  // A file that fails is told on standard error; the others are still listed.
  const std::string missing = TempPath("missing.bmp");
  const TRunResult partly = Convert("--info " + missing + " " + bmp);
  EXPECT_EQ(partly.Status, 1);
  EXPECT_EQ(partly.Out, bmp + ": BMP 70x46, 24 bits per pixel\n");
  // A search backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(partly.Err.rfind(missing + ": ", 0), 0u) << partly.Err;
}

TEST(ConvertTest, FailedFilesExitWithOne) {
  const std::string broken = TempPath("broken.bmp");
  // The signature is right, but five bytes are far fewer than the 14 of a BMP file header.
  WriteFile(broken, {'B', 'M', 1, 2, 3});
  const TRunResult bad = Convert(broken + " " + TempPath("out.jpg"));
  EXPECT_EQ(bad.Status, 1);
  EXPECT_EQ(bad.Err, broken + ": Image bitmap incorrecte\n");

  const std::string unknown = TempPath("picture.psp");
  WriteFile(unknown, {1, 2, 3});
  // An unknown input extension fails that one file, with status 1. An unknown output extension is
  // a usage error with status 2, as the table of mistakes further down shows.
  const TRunResult psp = Convert(unknown + " " + TempPath("out.bmp"));
  EXPECT_EQ(psp.Status, 1);
  EXPECT_EQ(psp.Err, unknown + ": Extension de fichier image inconnue (.psp)\n");
}

// Converting a file onto itself keeps it whole when reading or writing fails.
TEST(ConvertTest, AFileConvertedOntoItselfSurvivesAFailure) {
  const std::string broken = TempPath("self-broken.bmp");
  WriteFile(broken, {'B', 'M', 1, 2, 3});
  EXPECT_EQ(Convert(broken + " " + broken).Status, 1);
  EXPECT_EQ(ReadFile(broken), (std::vector<uint8_t>{'B', 'M', 1, 2, 3}));

  // Files may not grow beyond 1 KB: the new picture cannot be written.
  const std::string folder = TempPath("self");
  // A folder that holds nothing else lets the last check count what a failed write leaves behind.
  std::filesystem::create_directory(folder);
  const std::string rose = folder + "/rose.bmp";
  std::filesystem::copy_file(RoseBmp(), rose);
  const std::vector<uint8_t> before = ReadFile(rose);
  // ulimit -f counts blocks of 512 bytes, so 2 means 1024, while the picture takes 54 + 46 * 212 =
  // 9806 bytes. With XFSZ ignored, which the converter inherits from the shell, a write past the
  // limit returns an error instead of killing the process.
  EXPECT_EQ(test::Run("sh -c \"trap '' XFSZ; ulimit -f 2; " + std::string(KOLBRIX_CONVERT) + " " + rose + " " + rose +
                      " 2>/dev/null\""),
            1);
  EXPECT_EQ(ReadFile(rose), before);
  // One entry, the picture itself: no temporary file may remain beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// A JPEG file cut short is converted as far as it goes, with a warning; without its header it
// cannot be.
TEST(ConvertTest, AJpegCutShortIsConvertedWithAWarning) {
  const std::vector<uint8_t> whole = ReadFile(CjpegOfRose(90));
  size_t scanData = 0;
  // Looks for the start of scan marker, FF DA, beginning after the two bytes that open each JPEG
  // file. The two bytes after the marker are the header's length, high byte first and counting
  // themselves. For three colour components it is 12, so the compressed data start at i + 14.
  for (size_t i = 2; i + 3 < whole.size() && !scanData; ++i)
    if (whole[i] == 0xFF && whole[i + 1] == 0xDA) scanData = i + 2 + (whole[i + 2] << 8 | whole[i + 3]);
  // The cuts fall 40 bytes into the compressed data, halfway through them, and just before the two
  // bytes of the end marker, where only that marker is lost.
  for (const size_t length : {scanData + 40, (scanData + whole.size()) / 2, whole.size() - 2}) {
    SCOPED_TRACE(length);
    const std::string cut = TempPath("cut-" + std::to_string(length) + ".jpg"), bmp = cut + ".bmp";
    WriteFile(cut, {whole.begin(), whole.begin() + static_cast<long>(length)});
    const TRunResult run = Convert(cut + " " + bmp);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, cut + ": warning: the JPEG data end early\n");
    const std::string djpeg = cut + ".ppm";
    // djpeg returns 2 when it has written a picture but had warnings, so this status is the
    // expected one. The converter must fill the lost part just as djpeg does.
    ASSERT_EQ(test::Run("djpeg -dct float -pnm -outfile " + djpeg + " " + cut + " 2>/dev/null"), 2);
    EXPECT_EQ(FirstDifference(ReadPnm(djpeg), DecodeWithImageMagick(bmp)), "");

    // The batch mode must give the same warning and still count the file as converted.
    const TRunResult batch = Convert("--to png " + cut);
    EXPECT_EQ(batch.Status, 0);
    EXPECT_EQ(batch.Err, cut + ": warning: the JPEG data end early\n");
  }
  const std::string headless = TempPath("headless.jpg");
  // Five bytes before the compressed data is still inside the scan header, so there is no picture
  // to decode even in part.
  WriteFile(headless, {whole.begin(), whole.begin() + static_cast<long>(scanData) - 5});
  const TRunResult refused = Convert(headless + " " + TempPath("headless.bmp"));
  EXPECT_EQ(refused.Status, 1);
  EXPECT_EQ(refused.Err.rfind(headless + ": Erreur JPEG #", 0), 0u) << refused.Err;
}

TEST(ConvertTest, UsageErrorsExitWithTwoAndOneLine) {
  const std::string bmp = RoseBmp();
  // Besides missing and wrong values, the list holds options that do not go together: -j and --out
  // belong to a batch and are refused without --to.
  const std::vector<std::string> kMistakes = {"",
                                              "--info",
                                              "--quality 0 " + bmp + " a.jpg",
                                              "--quality x " + bmp + " a.jpg",
                                              "--quality",
                                              "--frobnicate " + bmp + " a.bmp",
                                              bmp,
                                              bmp + " a.bmp b.bmp",
                                              bmp + " " + TempPath("out.xyz"),
                                              "--to png",
                                              "--to xyz " + bmp,
                                              "--to png -j 0 " + bmp,
                                              "-j 2 " + bmp + " a.png",
                                              "--out " + TempDir() + " " + bmp + " a.png"};
  for (const std::string& arguments : kMistakes) {
    const TRunResult usage = Convert(arguments);
    EXPECT_EQ(usage.Status, 2) << arguments;
    EXPECT_TRUE(usage.Err.starts_with("kolbrix-convert: ")) << arguments << ": " << usage.Err;
    EXPECT_TRUE(usage.Err.ends_with("\nTry 'kolbrix-convert --help'.\n")) << arguments << ": " << usage.Err;
    // Two newlines are the message and the hint. The full usage text must not be printed after a
    // mistake.
    EXPECT_EQ(std::ranges::count(usage.Err, '\n'), 2) << arguments << ": " << usage.Err;
  }
}

// Command lines as people type them, with the exit status and the first line they print
// (standard output, else standard error).
TEST(ConvertTest, TakesOptionsAsGnuToolsDo) {
  const std::string bmp = RoseBmp(), folder = TempPath("gnu");
  std::filesystem::create_directory(folder);
  const std::string dashed = folder + "/-rose.bmp";
  std::filesystem::copy_file(bmp, dashed);
  // The first three commands spell the same quality in three ways and places, and their files are
  // compared below. A near miss such as --qualty gets a suggestion, --zzz gets none. Help wins
  // over an unknown option beside it.
  const std::pair<std::string, std::pair<int, std::string>> kCommands[] = {
      {"--quality=35 " + bmp + " " + folder + "/a.jpg", {0, ""}},
      {bmp + " -q35 " + folder + "/b.jpg", {0, ""}},
      {bmp + " " + folder + "/c.jpg -q 35", {0, ""}},
      {"-j2 -t png -o " + folder + " " + bmp, {0, ""}},
      {"--to=png --jobs=1 --out=" + folder + " -- " + dashed, {0, ""}},
      {"--info -- " + dashed, {0, dashed + ": BMP 70x46, 24 bits per pixel"}},
      {bmp + " --info", {0, bmp + ": BMP 70x46, 24 bits per pixel"}},
      {"--frobnicate --help", {0, "Usage:"}},
      {bmp + " a.png --help", {0, "Usage:"}},
      {"--version", {0, "kolbrix-convert 1.1"}},
      {"--qualty 35 " + bmp + " a.jpg",
       {2, "kolbrix-convert: unrecognized option '--qualty'; did you mean '--quality'?"}},
      {"--png-levl=3 " + bmp + " a.png",
       {2, "kolbrix-convert: unrecognized option '--png-levl'; did you mean '--png-level'?"}},
      {"--zzz " + bmp + " a.png", {2, "kolbrix-convert: unrecognized option '--zzz'"}},
      {"-x " + bmp + " a.png", {2, "kolbrix-convert: invalid option -- 'x'"}},
      {"--info=1 " + bmp, {2, "kolbrix-convert: option '--info' takes no value"}},
      {bmp + " a.jpg -q", {2, "kolbrix-convert: option '-q' needs a value (N)"}},
      {"--to png -j 99999999999 " + bmp, {2, "kolbrix-convert: -j must be 1 to 1024"}},
  };
  for (const auto& [arguments, expected] : kCommands) {
    const TRunResult run = Convert(arguments);
    const std::string shown = run.Out.empty() ? run.Err : run.Out;
    EXPECT_EQ(run.Status, expected.first) << arguments << ": " << run.Err;
    // When the text has no newline, find gives npos and substr returns all of it, so a silent
    // success compares as an empty string.
    EXPECT_EQ(shown.substr(0, shown.find('\n')), expected.second) << arguments;
  }
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
    EXPECT_EQ(ReadFile(folder + "/" + name), ReadFile(CjpegOfRose(35))) << name;
  // The batch names its outputs by replacing the extension alone, so a dash at the start of the
  // name is kept.
  EXPECT_TRUE(std::filesystem::exists(folder + "/rose.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/-rose.png"));
}

// "-" reads standard input, whatever its format, and writes standard output in the format
// --format names, but never onto a terminal.
TEST(ConvertTest, ReadsAndWritesTheStandardStreams) {
  const std::string bmp = RoseBmp(), png = TempPath("stream.png"), gif = TempPath("stream.gif");
  ASSERT_EQ(test::Run("/usr/bin/convert rose: " + png + " && /usr/bin/convert rose: " + gif), 0);
  const std::string expected = TempPath("expected.jpg");
  ASSERT_EQ(Convert(bmp + " " + expected).Status, 0);
  for (const std::string& input : {bmp, png, gif}) {
    const TRunResult piped = Convert("- - -f jpg < " + input);
    EXPECT_EQ(piped.Status, 0) << input << ": " << piped.Err;
    const std::vector<uint8_t> bytes = ReadFile(expected);
    // The expected file was made from the BMP, so only that input must give the same bytes. A GIF
    // holds at most 256 colours and may differ; for the other inputs the opening bytes of a JPEG
    // file are enough.
    if (input == bmp) {
      EXPECT_EQ(piped.Out, std::string(bytes.begin(), bytes.end()));
    }
    EXPECT_TRUE(piped.Out.starts_with("\xff\xd8\xff")) << input;
  }
  // With a named output the extension chooses the writer, so --format is not needed although the
  // input is a stream.
  const TRunResult named = Convert("- " + TempPath("named.bmp") + " < " + png);
  EXPECT_EQ(named.Status, 0) << named.Err;
  EXPECT_EQ(FirstDifference(DecodeWithImageMagick(TempPath("named.bmp")), DecodeWithImageMagick(png)), "");

  // Input without a picture is a failed file, status 1. The other three can be told from the
  // command line alone and give status 2.
  const std::pair<std::string, std::pair<int, std::string>> kRefusals[] = {
      {"- a.png < /dev/null", {1, "-: standard input holds no picture of a known format"}},
      {bmp + " -", {2, "kolbrix-convert: - as OUTPUT needs --format EXT"}},
      {bmp + " - -f xyz",
       {2,
        "kolbrix-convert: no writer for .xyz (writable: avif, bmp, dib, gif, jpg, jpeg, pcx, png, "
        "tga, tif, tiff, webp)"}},
      {bmp + " a.png -f jpg",
       {2,
        "kolbrix-convert: --format chooses the writer of - as OUTPUT; name the file with "
        "its extension instead"}},
  };
  for (const auto& [arguments, expectedRun] : kRefusals) {
    const TRunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, expectedRun.first) << arguments;
    EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')), expectedRun.second) << arguments;
  }
  // script runs the command on a pseudo-terminal, so standard output is a terminal here even when
  // the tests run without one.
  const std::string shown =
      Output("script -qec \"" + std::string(KOLBRIX_CONVERT) + " " + bmp + " - -f png\" /dev/null");
  EXPECT_TRUE(shown.starts_with("kolbrix-convert: standard output is a terminal")) << shown;
}

TEST(ConvertTest, VersionNamesTheLibraries) {
  const TRunResult version = Convert("--version");
  EXPECT_EQ(version.Status, 0);
  // The leading newline ties each name to the start of a line. No more than the major version is
  // given, so an update within it passes.
  for (const char* library : {"\nzlib 1.", "\nlibjpeg", "\nlibdeflate 1.", "\nlibwebp 1."})
    EXPECT_NE(version.Out.find(library), std::string::npos) << version.Out;
}

// A folder of files of several formats, one of them broken.
std::vector<std::string> MixedFolder(const std::string& folder) {
  std::filesystem::create_directory(folder);
  std::vector<std::string> files;
  // ImageMagick's built-in pictures, each in a format of its own.
  const std::pair<const char*, const char*> kPictures[] = {{"rose", "rose.bmp"},         {"granite", "granite.png"},
                                                           {"wizard", "wizard.gif"},     {"logo", "logo.jpg"},
                                                           {"netscape", "netscape.tif"}, {"rose", "rose2.ppm"}};
  for (const auto& [picture, name] : kPictures) {
    files.push_back(folder + "/" + name);
    if (Run("/usr/bin/convert " + std::string(picture) + ": -resize 160x120 " + files.back()) != 0)
      throw std::runtime_error("no " + files.back());
  }
  files.push_back(folder + "/broken.bmp");
  WriteFile(files.back(), {'B', 'M', 1, 2, 3});
  return files;
}

// Each name gets a space before it and single quotes round it, so the text can be put straight
// after other arguments. A name that itself holds a single quote would end the quoting early.
std::string Joined(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& file : files) text += " '" + file + "'";
  return text;
}

TEST(ConvertBatch, ConvertsEachFileAsAOneFileRunWouldAndGoesOnAfterAFailure) {
  const std::vector<std::string> inputs = MixedFolder(TempPath("mixed"));
  const std::string out = TempPath("out");
  std::filesystem::create_directory(out);
  // Colour noise draws on the random generator: every file must start from its first state.
  const std::string options = "--set PicColorNoise=40 --quality 60 ";
  // Four jobs at once, so that files sharing a random generator or other state would be likely to
  // give other bytes than the runs with one file below.
  const TRunResult batch = Convert(options + "--to jpg --out " + out + " -j 4" + Joined(inputs));
  EXPECT_EQ(batch.Status, 1);
  EXPECT_EQ(batch.Out, "");
  // Only the failed file is named. Standard error is a file here, and the progress line of a
  // terminal must not be in it.
  EXPECT_EQ(batch.Err, inputs.back() + ": Image bitmap incorrecte\n");
  // The bound leaves out the last input, the broken one.
  for (size_t i = 0; i + 1 < inputs.size(); ++i) {
    const std::string stem = std::filesystem::path(inputs[i]).stem().string();
    const std::string alone = TempPath(stem + "-alone.jpg");
    ASSERT_EQ(Convert(options + inputs[i] + " " + alone).Status, 0) << inputs[i];
    EXPECT_EQ(ReadFile(out + "/" + stem + ".jpg"), ReadFile(alone)) << inputs[i];
  }
  EXPECT_FALSE(std::filesystem::exists(out + "/broken.jpg"));

  // Without --out the outputs go beside the inputs; all well is status 0.
  const TRunResult beside = Convert("--to PNG -j 2 " + inputs[0] + " " + inputs[2]);
  EXPECT_EQ(beside.Status, 0) << beside.Err;
  EXPECT_TRUE(std::filesystem::exists(TempPath("mixed/rose.PNG")));
  EXPECT_TRUE(std::filesystem::exists(TempPath("mixed/wizard.PNG")));
}

TEST(ConvertBatch, RefusesToOverwriteAnInputOrWriteAFileTwice) {
  const std::string folder = TempPath("refused");
  std::filesystem::create_directories(folder + "/out");
  for (const char* name : {"a.png", "a.bmp", "b.bmp", "c.gif", "c.tif", "d.bmp", "e.png"})
    ASSERT_EQ(test::Run("/usr/bin/convert rose: " + folder + "/" + name), 0);
  // out/d.png is another name of the input e.png.
  std::filesystem::create_hard_link(folder + "/e.png", folder + "/out/d.png");
  // Keeps the bytes of each file before the runs, the link in out included, to prove at the end
  // that no refused output touched them.
  std::map<std::string, std::vector<uint8_t>> before;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) before[entry.path().string()] = ReadFile(entry.path().string());

  // Returns the text for the caller to compare. The check inside is an EXPECT, since an ASSERT
  // cannot be used where a value is returned.
  const auto refusals = [&](const std::string& arguments) {
    const TRunResult run = Convert(arguments);
    EXPECT_EQ(run.Status, 1) << arguments;
    return run.Err;
  };
  const std::string f = folder + "/";
  // a.png would be written onto itself and a.bmp onto a.png. b.bmp has no conflict, so it is not
  // mentioned and is converted, which is checked below.
  EXPECT_EQ(refusals("--to png " + f + "a.png " + f + "a.bmp " + f + "b.bmp"),
            f + "a.png: not converted: " + f + "a.png would overwrite an input file\n" + f +
                "a.bmp: not converted: " + f + "a.png would overwrite an input file\n");
  // The first file that claims an output gets it: c.gif is converted, and c.tif is refused because
  // it needs out/c.png too. The same c.gif by another path is refused in the same way.
  EXPECT_EQ(refusals("--to png --out " + f + "out " + f + "c.gif " + f + "c.tif " + f + "../refused/c.gif " + f +
                     "d.bmp " + f + "e.png"),
            f + "c.tif: not converted: " + f + "out/c.png is already written from " + f + "c.gif\n" + f +
                "../refused/c.gif: not converted: " + f + "out/c.png is already written from " + f + "c.gif\n" + f +
                "d.bmp: not converted: " + f + "out/d.png would overwrite an input file\n");
  for (const auto& [file, bytes] : before) EXPECT_EQ(ReadFile(file), bytes) << file;
  EXPECT_TRUE(std::filesystem::exists(f + "b.png"));
  EXPECT_TRUE(std::filesystem::exists(f + "out/c.png"));
  EXPECT_TRUE(std::filesystem::exists(f + "out/e.png"));
}

TEST(ConvertBatch, MissingOutputFolderIsRefusedBeforeAnyWork) {
  const std::string bmp = RoseBmp();
  // A missing folder would fail every file, so it is a usage error with status 2, and the folder
  // is not created.
  const TRunResult run = Convert("--to png --out " + TempPath("nowhere") + " " + bmp);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err,
            "kolbrix-convert: --out " + TempPath("nowhere") + ": no such folder\nTry 'kolbrix-convert --help'.\n");
  EXPECT_FALSE(std::filesystem::exists(TempPath("nowhere")));
}

// On a terminal a line counts the files done; the failure is told on a line of its own.
TEST(ConvertBatch, ShowsProgressOnATerminal) {
  const std::string bmp = RoseBmp(), broken = TempPath("broken.bmp");
  WriteFile(broken, {'B', 'M'});
  const std::string shown =
      Output("script -qec \"" + std::string(KOLBRIX_CONVERT) + " --to png -j 1 " + bmp + " " + broken + "\" /dev/null");
  EXPECT_NE(shown.find(broken + ": "), std::string::npos) << shown;
  // The carriage return lets each count overwrite the one before. The broken file counts as done,
  // so the line reaches 2/2.
  EXPECT_NE(shown.find("\r2/2 files done"), std::string::npos) << shown;
}

// A batch stopped by Ctrl-C ends at once: each output there is whole, the file under way leaves
// nothing, and the count told is the count of files written.
TEST(ConvertBatch, AnInterruptedBatchLeavesNoHalfFileAndSaysHowManyWereDone) {
  const std::string folder = TempPath("stopped"), out = folder + "/out";
  std::filesystem::create_directories(out);
  // The fixed seed makes the same pictures in each run.
  std::mt19937 noise(27);
  std::vector<std::string> inputs;
  for (const char* name : {"a", "b", "c", "d"}) {
    // Noise is slow to pack: each file takes a while to write.
    std::vector<uint8_t> bytes = {'P', '6', ' ', '1', '5', '0', '0', ' ', '1', '5', '0', '0', ' ', '2', '5', '5', '\n'};
    // The header announces 1500x1500 pixels with samples up to 255, so exactly 6,750,000 bytes
    // must follow it.
    for (int i = 0; i < 1500 * 1500 * 3; ++i) bytes.push_back(static_cast<uint8_t>(noise()));
    inputs.push_back(folder + "/" + name + ".ppm");
    WriteFile(inputs.back(), bytes);
  }
  const std::string err = TempPath("stopped.err");
  // One job keeps the files in the order given, which lets the test know the names of those
  // finished when the signal comes.
  std::vector<std::string> arguments = {KOLBRIX_CONVERT, "--to", "png", "-j", "1", "--out", out};
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  // The pointers lead into the strings of arguments, so that vector must not change until the
  // process is started. posix_spawn needs the null pointer at the end.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The converter is started without a shell, so that child is the converter and the signal
  // reaches it directly. Its standard error is sent to a file by an action instead.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Stopped while the second file is written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Waits until something appears in the output folder. The deadline keeps a converter that writes
  // nothing from holding up the tests for ever.
  while (std::filesystem::is_empty(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The process must die of SIGINT and not exit with a number, so that a shell that started it
  // knows that it was interrupted.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;

  const std::vector<uint8_t> told = ReadFile(err);
  const std::string text(told.begin(), told.end());
  std::smatch count;
  // The whole text must match, so any other message fails here. One digit is enough for at most 4
  // files.
  ASSERT_TRUE(
      std::regex_match(text, count, std::regex("interrupted: ([0-9]) of 4 files converted, none left half written\n")))
      << text;
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(out))
    written.push_back(entry.path().filename().string());
  // A folder is listed in no fixed order, and the names are compared by position below.
  std::sort(written.begin(), written.end());
  const size_t converted = std::stoul(count[1]);
  ASSERT_GE(converted, 1u);
  // A file may be whole an instant before the count is.
  ASSERT_TRUE(written.size() == converted || written.size() == converted + 1) << text;
  // With one job the outputs must be the first of a.png, b.png and so on without a gap. A
  // temporary file left in the folder would break this order or the count. Decoding to null: reads
  // each picture to its end.
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i], std::string(1, static_cast<char>('a' + i)) + ".png");
    EXPECT_EQ(test::Run("/usr/bin/convert " + out + "/" + written[i] + " null:"), 0) << written[i];
  }
}

// The usage text names the writers: exactly the extensions some format writes, in the order of
// the formats.
TEST(ConvertTest, HelpListsExactlyTheWritableExtensions) {
  // The list is built from the registered formats. Each extension is asked for on its own, so one
  // that can only be read is left out.
  std::string writable;
  for (const formats::TFormatDescriptor* format : formats::FileFormatDescriptors())
    for (const formats::TFormatExtension& entry : format->Extensions)
      if (format->Writes(entry.Extension)) writable += (writable.empty() ? "" : ", ") + std::string(entry.Extension);
  // Spelling the list out as well makes a writer that was added or lost show up here, even if the
  // help text changed along with it.
  EXPECT_EQ(writable, "avif, bmp, dib, gif, jpg, jpeg, pcx, png, tga, tif, tiff, webp");
  const TRunResult help = Convert("--help");
  EXPECT_NE(help.Out.find("the writer (" + writable + ")."), std::string::npos) << help.Out;
}

// Each writer setting changes its own format's files, as decoded by PIL; --quality is JPEG's and
// WebP's.
TEST(ConvertTest, WriterSettingsReachTheirWriters) {
  const std::string bmp = RoseBmp();
  // Returns the path even when the conversion fails, since the failure is already recorded by
  // then. Empty settings leave the writer at its defaults.
  auto written = [&](const std::string& settings, const std::string& name) {
    const std::string file = TempPath(name);
    EXPECT_EQ(Convert(settings + " " + bmp + " " + file).Status, 0) << settings;
    return file;
  };
  // Level 0 stores the pixels without compressing them. PNG loses nothing at any level, so the
  // file must be larger and the pixels the same.
  const std::string stored = written("--png-level 0", "stored.png"), packed = written("", "packed.png");
  EXPECT_GT(std::filesystem::file_size(stored), std::filesystem::file_size(packed));
  EXPECT_EQ(FirstDifference(DecodeWithPil(packed), DecodeWithPil(stored)), "");

  // Dithering is turned off here. The same reduction with the default dithering must give another
  // picture, which shows that both settings arrive.
  const TRgbImage blackAndWhite = DecodeWithPil(written("--gif-reduction 4 --gif-dither 0", "bw.gif"));
  for (size_t i = 0; i < blackAndWhite.Rgb.size(); ++i)
    ASSERT_TRUE(blackAndWhite.Rgb[i] == 0 || blackAndWhite.Rgb[i] == 255) << i;
  EXPECT_NE(FirstDifference(blackAndWhite, DecodeWithPil(written("--gif-reduction 4", "dithered.gif"))), "");

  for (const char* extension : {"jpg", "webp"})
    EXPECT_LT(std::filesystem::file_size(written("--quality 5", std::string("coarse.") + extension)),
              std::filesystem::file_size(written("", std::string("fine.") + extension)))
        << extension;
}

TEST(ConvertTest, WriterSettingsOutsideTheirRangeAreUsageErrors) {
  const std::string bmp = RoseBmp();
  // The values lie just outside their ranges. In the last case --png-level takes the path of the
  // BMP that follows as its value, so the message is about the range and not about a missing
  // value.
  const std::pair<const char*, const char*> kCases[] = {
      {"--png-level 10", "--png-level must be 0 to 9"},   {"--gif-reduction 9", "--gif-reduction must be 0 to 8"},
      {"--gif-dither -1", "--gif-dither must be 0 to 6"}, {"--quality 101", "--quality must be 1 to 100"},
      {"--png-level", "--png-level must be 0 to 9"},
  };
  for (const auto& [settings, message] : kCases) {
    const TRunResult usage = Convert(std::string(settings) + " " + bmp + " " + TempPath("refused.png"));
    EXPECT_EQ(usage.Status, 2) << settings;
    EXPECT_EQ(usage.Err.rfind("kolbrix-convert: " + std::string(message) + "\n", 0), 0u) << usage.Err;
  }
}

// The lines of a text from the one starting with first up to the next empty line, without it.
std::vector<std::string> LinesFrom(const std::string& text, const std::string& first, size_t indent) {
  std::vector<std::string> lines;
  size_t at = text.find("\n" + first);
  if (at == std::string::npos) return lines;
  for (++at; at < text.size() && text[at] != '\n';) {
    const size_t end = text.find('\n', at);
    // Removes up to indent characters from the start. With an indent of 4, "    --info" gives
    // "--info"; a line shorter than that becomes empty, as min keeps the cut within it.
    lines.push_back(text.substr(at + std::min(indent, end - at), end - at - std::min(indent, end - at)));
    at = end + 1;
  }
  return lines;
}

// The README shows the synopsis and the writer settings exactly as --help prints them.
TEST(ConvertTest, ReadmeShowsTheSynopsisAndSettingsOfTheHelp) {
  const std::vector<uint8_t> bytes = ReadFile(std::string(KOLBRIX_SOURCE_DIR) + "/README.md");
  // The newline in front lets LinesFrom find a block that starts on the first line of the help.
  const std::string readme(bytes.begin(), bytes.end()), help = "\n" + Convert("--help").Out;
  for (const char* first : {"kolbrix-convert [", "    --info", "    --gif-reduction N"}) {
    const std::vector<std::string> shown = LinesFrom(help, std::string("  ") + first, 2);
    // A block found in neither text would give two empty lists, which are equal. Asking for three
    // lines keeps that from passing.
    ASSERT_GE(shown.size(), 3u) << first;
    // The README indents the blocks by four spaces and the help by two. Both indents are taken
    // off, so the comparison covers the text and its inner alignment.
    EXPECT_EQ(LinesFrom(readme, std::string("    ") + first, 4), shown) << first;
  }
}

}  // namespace
}  // namespace kolbrix::test
