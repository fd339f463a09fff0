// The folders of src/ depend on each other one way only: each may include its own headers and
// those of the folders below it, as the table says, and no two folders include each other. The
// table is the one statement of the layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

namespace fs = std::filesystem;

struct TLayer {
  std::string Folder;
  std::vector<std::string> Uses;  // besides itself, with what those use in turn
  // Whether the folders below it that the table does not name belong to it. The registration
  // layer takes none: each family below it is a row of its own, so that a new family cannot
  // pass for the registration table.
  bool TakesSubfolders = true;
};

const std::vector<std::string> kFamilies = {"png",    "gif",  "tiff", "jpeg", "targa", "pcx",
                                            "raster", "webp", "avif", "heif", "jxl"};

std::vector<TLayer> Layers() {
  std::vector<TLayer> layers = {
      {"formats/core", {}},
      {"formats/codecs", {"formats/core"}},
      {"formats/icon", {"formats/core", "formats/codecs", "formats/png"}},
      {"formats", {"formats/icon"}, false},  // the registration table above the families
      {"view", {"formats"}},
      {"screen/core", {"formats"}},
      {"screen/x11", {"screen/core"}},
      {"screen/wlroots", {"screen/core"}},
      {"screen/portal", {"screen/core"}},
      // The capture routine and the factory above the backends.
      {"screen", {"screen/x11", "screen/wlroots", "screen/portal"}},
      {"platform", {"formats"}},
      {"widgets", {"view", "platform", "formats"}},
      {"capture", {"screen", "widgets", "platform", "view", "formats"}},
      {"print", {"widgets", "platform", "view", "formats"}},
      {"scan", {"platform", "formats"}},
      {"sysinfo", {"widgets", "platform"}},
      {"info", {"widgets", "platform"}},
      {"selection", {"widgets", "platform", "view", "formats"}},
      {"cli", {"screen", "view", "formats"}},
      {"app", {"capture", "print", "scan", "sysinfo", "info", "selection", "cli", "widgets"}},
  };
  for (const std::string& family : kFamilies) {
    layers.push_back({"formats/" + family, {"formats/core", "formats/codecs"}});
    layers[3].Uses.push_back("formats/" + family);
  }
  return layers;
}

// The layers that compile without the toolkit, so that the converter and the tests use them headless.
bool IsToolkitFree(const std::string& layer) {
  return layer == "view" || layer.rfind("formats", 0) == 0 || layer.rfind("screen", 0) == 0;
}

class TLayerRule {
 public:
  TLayerRule() {
    for (const TLayer& layer : Layers()) {
      uses_[layer.Folder] = layer.Uses;
      if (!layer.TakesSubfolders) closed_.insert(layer.Folder);
    }
  }

  // The layer a path below src/ belongs to: the nearest folder of the table it lies in, unless
  // that folder takes no unnamed subfolders.
  std::string LayerOf(const std::string& path) const {
    const fs::path folder = fs::path(path).parent_path();
    for (fs::path above = folder; !above.empty(); above = above.parent_path()) {
      const std::string name = above.generic_string();
      if (uses_.count(name)) return above == folder || !closed_.count(name) ? name : "";
    }
    return "";
  }

  bool MayUse(const std::string& from, const std::string& to) const {
    if (from == to) return true;
    std::set<std::string> seen;
    std::function<bool(const std::string&)> reaches = [&](const std::string& layer) {
      if (!seen.insert(layer).second) return false;
      for (const std::string& used : uses_.at(layer))
        if (used == to || reaches(used)) return true;
      return false;
    };
    return reaches(from);
  }

 private:
  std::map<std::string, std::vector<std::string>> uses_;
  std::set<std::string> closed_;
};

struct TInclude {
  std::string File;  // below src/
  int Line = 0;
  std::string Target;
  std::string Where() const { return "src/" + File + ":" + std::to_string(Line) + " includes \"" + Target + "\""; }
};

// Every include of every source file below root.
std::vector<TInclude> ReadIncludes(const fs::path& root) {
  static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  std::vector<TInclude> includes;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch match;
      if (std::regex_search(text, match, include))
        includes.push_back({fs::relative(entry.path(), root).generic_string(), line, match[1]});
    }
  }
  return includes;
}

// What breaks the rule in the tree below root, one line each.
std::vector<std::string> Violations(const fs::path& root) {
  const TLayerRule rule;
  std::vector<std::string> violations;
  std::set<std::string> unplaced;
  for (const TInclude& include : ReadIncludes(root)) {
    const std::string from = rule.LayerOf(include.File);
    if (from.empty()) {
      if (unplaced.insert(fs::path(include.File).parent_path().string()).second)
        violations.push_back("src/" + include.File + ": its folder has no place in the layer rule");
      continue;
    }
    if (!fs::exists(root / include.Target)) {
      const bool qt = include.Target.rfind("Q", 0) == 0 || include.Target.rfind("qt", 0) == 0;
      if (qt && IsToolkitFree(from)) violations.push_back(include.Where() + ": " + from + " is free of the toolkit");
      continue;
    }
    const std::string to = rule.LayerOf(include.Target);
    if (to.empty()) {
      violations.push_back(include.Where() + ": its folder has no place in the layer rule");
    } else if (!rule.MayUse(from, to)) {
      violations.push_back(include.Where() + ": " + from + " may not depend on " + to);
    }
  }
  return violations;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(LayerRule, TheSourceTreeKeepsIt) { EXPECT_EQ(Lines(Violations(fs::path(KOLBRIX_SOURCE_DIR) / "src")), ""); }

// Every include goes the way the table allows, so no two folders can include each other as long
// as the table itself has no cycle.
TEST(LayerRule, NoTwoLayersMayUseEachOther) {
  const TLayerRule rule;
  for (const TLayer& a : Layers())
    for (const TLayer& b : Layers())
      if (a.Folder != b.Folder) {
        EXPECT_FALSE(rule.MayUse(a.Folder, b.Folder) && rule.MayUse(b.Folder, a.Folder)) << a.Folder << " " << b.Folder;
      }
}

// A small tree with one fault of each kind: each is named by its include.
TEST(LayerRule, NamesTheOffendingIncludes) {
  const fs::path root = fs::path(TempPath("layers")) / "src";
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("formats/core/Bitmap.h", "#include <vector>\n");
  write("formats/gif/GifCodec.h", "#include \"formats/core/Bitmap.h\"\n#include \"formats/png/PngCodec.h\"\n");
  write("formats/png/PngCodec.h", "#include \"formats/gif/GifCodec.h\"\n");
  write("view/DrawRect.cpp",
        "#include \"formats/core/Bitmap.h\"\n\n#include \"widgets/StatusBar.h\"\n#include <QImage>\n");
  write("widgets/StatusBar.h", "#include <QWidget>\n#include \"app/PrincipalForm.h\"\n");
  write("app/PrincipalForm.h", "#include \"widgets/StatusBar.h\"\n");
  write("screen/x11/X11Windows.h", "#include <QWindow>\n");
  write("screen/core/ScreenCapture.h", "#include \"screen/x11/X11Windows.h\"\n");
  write("stray/Thing.cpp", "#include \"formats/core/Bitmap.h\"\n");
  // A family the table does not name, though it lies below the registration layer.
  write("formats/bpg/BpgReader.cpp", "#include \"formats/core/Bitmap.h\"\n");
  std::vector<std::string> found = Violations(root);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(
      Lines(found),
      "src/formats/bpg/BpgReader.cpp: its folder has no place in the layer rule\n"
      "src/formats/gif/GifCodec.h:2 includes \"formats/png/PngCodec.h\": formats/gif may not depend on formats/png\n"
      "src/formats/png/PngCodec.h:1 includes \"formats/gif/GifCodec.h\": formats/png may not depend on formats/gif\n"
      "src/screen/core/ScreenCapture.h:1 includes \"screen/x11/X11Windows.h\": screen/core may not depend on "
      "screen/x11\n"
      "src/screen/x11/X11Windows.h:1 includes \"QWindow\": screen/x11 is free of the toolkit\n"
      "src/stray/Thing.cpp: its folder has no place in the layer rule\n"
      "src/view/DrawRect.cpp:3 includes \"widgets/StatusBar.h\": view may not depend on widgets\n"
      "src/view/DrawRect.cpp:4 includes \"QImage\": view is free of the toolkit\n"
      "src/widgets/StatusBar.h:2 includes \"app/PrincipalForm.h\": widgets may not depend on app\n");
}

}  // namespace
}  // namespace kolbrix::test
