/*
 * Gives the tests a temporary folder, shell commands, and small RGB images to compare. Paths come
 * from TempPath(), whose folder is made at first use, and commands go through Run() or Output().
 * The decoders have an outside program write a PPM into that folder, read it back with ReadPnm()
 * and delete it. Images hold three bytes a pixel with no padding between rows, and the cropping,
 * lookup and comparison functions compute their offsets from that.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "formats/core/Bitmap.h"

namespace kolbrix::test {

namespace {

struct TTempFolder {
  std::string Path;
  TTempFolder() {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array, not a
    // string literal.
    char pattern[] = "/tmp/kolbrix-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    Path = pattern;
  }
  ~TTempFolder() {
    // The overload with an error code reports a failed removal there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

}  // namespace

const std::string& TempDir() {
  // Made at the first call, once even with several threads, and destroyed at normal program exit,
  // which removes the folder.
  static TTempFolder folder;
  return folder.Path;
}

std::string TempPath(const std::string& name) { return TempDir() + "/" + name; }

std::string FileMadeBy(const std::string& command, const std::string& name) {
  const std::string path = TempPath(name);
  // The path is added as the last argument, in single quotes, so spaces in it do not split it.
  if (Run(command + " '" + path + "'") != 0) throw std::runtime_error("cannot make " + name + " with " + command);
  return path;
}

int Run(const std::string& command) {
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit code: "exit 3" is decoded to 3, while a shell
  // ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects the raw bytes, line ends included. The exit status is not reported, and a pipe that
// cannot be opened gives an empty string, as a silent command does.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
  pclose(pipe);
  return text;
}

bool HaveCommand(const std::string& name) { return Run("command -v " + name + " >/dev/null 2>&1") == 0; }

TRgbImage CropPixels(const TRgbImage& image, int left, int top, int width, int height) {
  TRgbImage part{width, height, {}};
  for (int y = top; y < top + height; ++y) {
    // Offset of the row's first wanted byte: with a width of 10, row 2 and left 3 it is (2 * 10 +
    // 3) * 3 = 69.
    const auto row = image.Rgb.begin() + (static_cast<size_t>(y) * image.Width + left) * 3;
    part.Rgb.insert(part.Rgb.end(), row, row + width * 3);
  }
  return part;
}

TRgbImage CropPixels(const TRgbImage& image, const formats::TRect& rect) {
  return CropPixels(image, rect.Left, rect.Top, rect.Width(), rect.Height());
}

std::vector<uint8_t> RgbAt(const TRgbImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) return {};
  const auto at = image.Rgb.begin() + (static_cast<size_t>(y) * image.Width + x) * 3;
  return {at, at + 3};
}

TRgbImage ReadPnm(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel values that look like whitespace.
  in.get();
  if (!in || (magic != "P5" && magic != "P6") || maxValue != 255)
    throw std::runtime_error("not an 8-bit binary PGM/PPM: " + fileName);
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * channels);
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  if (!in) throw std::runtime_error("short PGM/PPM: " + fileName);
  TRgbImage image{width, height, {}};
  if (channels == 3) {
    image.Rgb = std::move(raw);
  } else {
    image.Rgb.reserve(raw.size() * 3);
    // A grey value becomes an equal red, green and blue, so PGM and PPM files give the same kind
    // of image.
    for (uint8_t v : raw) image.Rgb.insert(image.Rgb.end(), {v, v, v});
  }
  return image;
}

TRgbImage DecodeWithImageMagick(const std::string& fileName, const std::string& options) {
  const std::string out = TempPath("oracle-" + std::to_string(getpid()) + ".ppm");
  // "[0]" takes the first picture of a file with several; without it convert could write more than
  // one output. The options stay unquoted so that they can be several arguments.
  if (Run("/usr/bin/convert '" + fileName + "[0]' " + options + " -alpha off -depth 8 ppm:'" + out + "' 2>/dev/null") !=
      0)
    throw std::runtime_error("ImageMagick cannot decode " + fileName);
  TRgbImage image = ReadPnm(out);
  std::remove(out.c_str());
  return image;
}

TRgbImage DecodeWithPil(const std::string& fileName) {
  const std::string out = TempPath("pil-" + std::to_string(getpid()) + ".ppm");
  if (Run("/usr/bin/python3 -c 'import sys; from PIL import Image; "
          "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' '" +
          fileName + "' '" + out + "' 2>/dev/null") != 0)
    throw std::runtime_error("PIL cannot decode " + fileName);
  TRgbImage image = ReadPnm(out);
  std::remove(out.c_str());
  return image;
}

void WritePpm(const std::string& fileName, const TRgbImage& image) {
  std::ofstream out(fileName, std::ios::binary);
  out << "P6\n" << image.Width << " " << image.Height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.Rgb.data()), static_cast<std::streamsize>(image.Rgb.size()));
}

TRgbImage ToRgb(const formats::TBitmap& bitmap) {
  TRgbImage image{bitmap.Width(), bitmap.Height(), {}};
  image.Rgb.resize(static_cast<size_t>(image.Width) * image.Height * 3);
  std::vector<uint8_t> bgrx(static_cast<size_t>(image.Width) * 4);
  uint8_t* rgb = image.Rgb.data();
  for (int y = 0; y < image.Height; ++y) {
    // The bitmap delivers blue, green, red and a fourth byte that is skipped, so the loop swaps
    // the order: 10, 20, 30, x becomes 30, 20, 10.
    bitmap.ReadRowBGRX(y, bgrx.data());
    for (int x = 0; x < image.Width; ++x, rgb += 3) {
      rgb[0] = bgrx[4 * x + 2];
      rgb[1] = bgrx[4 * x + 1];
      rgb[2] = bgrx[4 * x];
    }
  }
  return image;
}

void WriteFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  std::ofstream out(fileName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ReadLines(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FirstDifference(const TRgbImage& expected, const TRgbImage& actual) {
  std::ostringstream text;
  if (expected.Width != actual.Width || expected.Height != actual.Height) {
    text << "size " << actual.Width << "x" << actual.Height << ", expected " << expected.Width << "x"
         << expected.Height;
    return text.str();
  }
  // Walks pixel by pixel, three bytes at a time, and stops at the first mismatch. With a width of
  // 4, byte 18 is pixel 6, reported as (2, 1).
  for (size_t i = 0; i < expected.Rgb.size(); i += 3) {
    if (std::equal(expected.Rgb.begin() + i, expected.Rgb.begin() + i + 3, actual.Rgb.begin() + i)) continue;
    const size_t pixel = i / 3;
    // The casts make the stream print numbers; a uint8_t would come out as a character.
    text << "pixel (" << pixel % expected.Width << ", " << pixel / expected.Width << ") is " << int(actual.Rgb[i])
         << "," << int(actual.Rgb[i + 1]) << "," << int(actual.Rgb[i + 2]) << ", expected " << int(expected.Rgb[i])
         << "," << int(expected.Rgb[i + 1]) << "," << int(expected.Rgb[i + 2]);
    return text.str();
  }
  return {};
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

int MaxChannelDifference(const TRgbImage& expected, const TRgbImage& actual) {
  // Two bytes differ by 255 at most, so 256 cannot be mistaken for a real difference and fails a
  // limit of up to 255.
  if (expected.Width != actual.Width || expected.Height != actual.Height) return 256;
  int largest = 0;
  for (size_t i = 0; i < expected.Rgb.size(); ++i)
    largest = std::max(largest, std::abs(expected.Rgb[i] - actual.Rgb[i]));
  return largest;
}

double MeanChannelDifference(const TRgbImage& expected, const TRgbImage& actual) {
  // Empty images count as different too, which also keeps the division below from dividing by
  // zero.
  if (expected.Width != actual.Width || expected.Height != actual.Height || expected.Rgb.empty()) return 256;
  double total = 0;
  for (size_t i = 0; i < expected.Rgb.size(); ++i) total += std::abs(expected.Rgb[i] - actual.Rgb[i]);
  return total / static_cast<double>(expected.Rgb.size());
}

}  // namespace kolbrix::test
