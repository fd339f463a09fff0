#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kolbrix::formats {
class TBitmap;
struct TRect;
}  // namespace kolbrix::formats

namespace kolbrix::test {

// A fresh folder for this test program's files, removed at exit.
const std::string& TempDir();
std::string TempPath(const std::string& name);

// Runs a shell command; returns its exit status.
int Run(const std::string& command);
// Runs a shell command and returns what it wrote on standard output.
std::string Output(const std::string& command);
bool HaveCommand(const std::string& name);
// Runs a shell command that writes the file it is given last, a new file of this test program
// named name; returns that file's path, or raises when the command fails.
std::string FileMadeBy(const std::string& command, const std::string& name);

// Pixels as 8-bit red, green, blue triples, row 0 at the top.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;
  bool operator==(const TRgbImage&) const = default;
};

// The part of an image at (left, top) of width x height pixels, which must lie within it.
TRgbImage CropPixels(const TRgbImage& image, int left, int top, int width, int height);
TRgbImage CropPixels(const TRgbImage& image, const formats::TRect& rect);
// One pixel's red, green and blue; empty outside the image.
std::vector<uint8_t> RgbAt(const TRgbImage& image, int x, int y);

// Reads a binary PPM or PGM (P5/P6, maximum value 255).
TRgbImage ReadPnm(const std::string& fileName);
// Decodes any file with ImageMagick (alpha dropped) as the oracle; options go before the output
// (for example "-auto-orient").
TRgbImage DecodeWithImageMagick(const std::string& fileName, const std::string& options = "");
// Decodes any file with Debian's Python PIL (converted to RGB) as a second oracle.
TRgbImage DecodeWithPil(const std::string& fileName);
// Writes a binary PPM.
void WritePpm(const std::string& fileName, const TRgbImage& image);
TRgbImage ToRgb(const formats::TBitmap& bitmap);
void WriteFile(const std::string& fileName, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& fileName);
// The file's lines, without their line ends; a last line without one counts too.
std::vector<std::string> ReadLines(const std::string& fileName);
// The first place where two images differ, for assertion messages; empty when equal.
std::string FirstDifference(const TRgbImage& expected, const TRgbImage& actual);
// The message of the exception action raises, or "no error".
std::string ErrorOf(const std::function<void()>& action);
// The largest difference of one channel between two images of the same size (256 when the sizes
// differ).
int MaxChannelDifference(const TRgbImage& expected, const TRgbImage& actual);
// The mean difference of one channel between two images of the same size (256 when the sizes
// differ).
double MeanChannelDifference(const TRgbImage& expected, const TRgbImage& actual);

}  // namespace kolbrix::test
