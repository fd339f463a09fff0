// --info --json: one JSON object per file and line, read back by Python's json module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

namespace fs = std::filesystem;

// A word the shell passes as it is, whatever bytes it holds.
std::string ShellWord(const std::string& word) {
  // A quote inside the word closes the quoting, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'.
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Python's reading of each line, written back with sorted keys and ASCII escapes; an error's
// message (the format's own text) is left out.
const char* const kReadBack =
    "import json, sys\n"
    "for line in open(sys.argv[1], encoding='utf-8', newline='\\n'):\n"
    "    facts = json.loads(line)\n"
    "    if 'error' in facts: facts['error'] = bool(facts['error'])\n"
    "    print(json.dumps(facts, sort_keys=True))\n";

// Objects holds one line per JSON object in the script's normal form, so tests can compare plain
// strings whatever key order the converter uses.
struct TInfoRun {
  int Status = -1;
  std::vector<std::string> Objects;
};

TInfoRun InfoJson(const std::string& folder, const std::vector<std::string>& files) {
  // Running inside the folder keeps the reported names relative, so expected text is free of the
  // temporary path. The -- ends the options, whatever a file name starts with.
  std::string command = "cd " + ShellWord(folder) + " && " + KOLBRIX_CONVERT + " --info --json --";
  for (const std::string& file : files) command += " " + ShellWord(file);
  const std::string out = TempPath("info.json"), script = TempPath("read-back.py"), read = TempPath("read-back.txt");
  TInfoRun run;
  run.Status = Run(command + " >" + out);
  // The length leaves out the terminating NUL, which Python would reject in a script.
  WriteFile(script, std::vector<uint8_t>(kReadBack, kReadBack + std::char_traits<char>::length(kReadBack)));
  // A line that is not JSON, or not valid UTF-8, raises in Python and gives a nonzero status.
  // EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_EQ(Run("/usr/bin/python3 " + script + " " + out + " >" + read), 0) << "every line is JSON";
  run.Objects = ReadLines(read);
  return run;
}

TEST(InfoJsonTest, TellsEachFilesFactsAsOneJsonObjectPerLine) {
  const std::string folder = TempPath("info-json");
  fs::create_directories(folder);
  // A failed ASSERT leaves only this lambda; the test itself goes on.
  const auto made = [&](const std::string& command, const std::string& name) {
    ASSERT_EQ(test::Run(command + " " + ShellWord(folder + "/" + name)), 0) << name;
  };
  made("/usr/bin/convert rose:", "rose.png");
  made("/usr/bin/convert rose: rose: rose: -loop 0", "three frames.gif");
  made("/usr/bin/convert rose: -profile /usr/share/color/icc/ghostscript/srgb.icc", "profile.jpg");
  made("/usr/bin/convert rose:", "turned.jpg");
  ASSERT_EQ(test::Run("exiftool -q -overwrite_original -n -Orientation=6 " + folder + "/turned.jpg"), 0);
  made("/usr/bin/convert rose: -resize 8x4!", "grey.webp");
  // Only the first four of the eight signature bytes, so the file fails as a PNG.
  WriteFile(folder + "/broken.png", {0x89, 'P', 'N', 'G'});
  // Names as a file system may hold them: quotes, control characters, other character sets.
  const std::vector<std::string> oddNames = {
      "say \"cheese\" \\.png",      "two\nlines.png",
      "tab\tand\x01.png",           "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7.png",
      "latin1 caf\xe9.png",         "overlong \xc0\xaf.png",
      "surrogate \xed\xa0\x80.png", "cut \xe2\x82.png",
  };
  // The copies share rose.png's contents, so their objects may differ in the name alone.
  for (const std::string& name : oddNames) fs::copy_file(folder + "/rose.png", folder + "/" + name);

  // missing.tif is never created: a file that cannot be opened must still get its own object.
  std::vector<std::string> files = {"rose.png",  "three frames.gif", "profile.jpg", "turned.jpg",
                                    "grey.webp", "broken.png",       "missing.tif"};
  files.insert(files.end(), oddNames.begin(), oddNames.end());
  const TInfoRun run = InfoJson(folder, files);
  EXPECT_EQ(run.Status, 1) << "a file failed";
  // The name is pasted in as it is, so callers pass it already escaped the way json.dumps writes
  // it.
  const auto rose = [](const std::string& file) {
    return "{\"bits\": 24, \"file\": \"" + file +
           "\", \"format\": \"PNG\", \"frames\": 1, \"height\": 46, \"orientation\": 1, \"profile\": false, "
           "\"width\": 70}";
  };
  // Objects come in command line order. The turned JPEG keeps its stored 70 x 46 beside
  // orientation 6, and the GIF and WebP objects have no orientation or profile key. In names, each
  // byte that is not part of valid UTF-8 becomes one U+FFFD: the encoded surrogate ed a0 80 gives
  // three, the cut sequence e2 82 two. The camera, beyond U+FFFF, appears as the pair d83d dcf7
  // because Python escapes to ASCII.
  const std::vector<std::string> expected = {
      rose("rose.png"),
      R"({"bits": 8, "file": "three frames.gif", "format": "GIF", "frames": 3, "height": 46, "width": 70})",
      R"({"bits": 24, "file": "profile.jpg", "format": "JPEG", "frames": 1, "height": 46, "orientation": 1, )"
      R"("profile": true, "width": 70})",
      R"({"bits": 24, "file": "turned.jpg", "format": "JPEG", "frames": 1, "height": 46, "orientation": 6, )"
      R"("profile": false, "width": 70})",
      R"({"bits": 24, "file": "grey.webp", "format": "WebP", "frames": 1, "height": 4, "width": 8})",
      R"({"error": true, "file": "broken.png"})",
      R"({"error": true, "file": "missing.tif"})",
      rose(R"(say \"cheese\" \\.png)"),
      rose(R"(two\nlines.png)"),
      rose(R"(tab\tand\u0001.png)"),
      rose(R"(caf\u00e9 \u20ac \ud83d\udcf7.png)"),
      rose(R"(latin1 caf\ufffd.png)"),
      rose(R"(overlong \ufffd\ufffd.png)"),
      rose(R"(surrogate \ufffd\ufffd\ufffd.png)"),
      rose(R"(cut \ufffd\ufffd.png)"),
  };
  // Comparing whole vectors also catches a missing, extra or misplaced object, such as one split
  // by the newline in a name.
  EXPECT_EQ(run.Objects, expected);
  // The line for people names them too.
  EXPECT_EQ(Output("cd " + ShellWord(folder) + " && " + KOLBRIX_CONVERT + " --info profile.jpg turned.jpg"),
            "profile.jpg: JPEG 70x46, 24 bits per pixel, ICC profile\n"
            "turned.jpg: JPEG 70x46, 24 bits per pixel, EXIF orientation 6\n");
}

}  // namespace
}  // namespace kolbrix::test
