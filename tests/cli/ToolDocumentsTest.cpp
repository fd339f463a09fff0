// The manual pages and shell completions the build has each program write, read as man, bash and
// zsh read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::cli {
namespace {

namespace fs = std::filesystem;

const std::string kDocuments = KOLBRIX_DOCUMENTS;

struct TProgram {
  std::string Name;
  std::string File;
};

std::vector<TProgram> Programs() {
  std::vector<TProgram> programs = {{"kolbrix-convert", KOLBRIX_CONVERT}, {"kolbrix-capture", KOLBRIX_CAPTURE}};
#ifdef KOLBRIX_GUI_PROGRAM
  programs.push_back({"kolbrix", KOLBRIX_GUI_PROGRAM});
#endif
  return programs;
}

// Every option that the program's --help names, in its table or its text.
std::set<std::string> OptionsInHelp(const TProgram& program) {
  const std::string help = test::Output("LC_ALL=C " + program.File + " --help");
  const std::regex option("--[a-z][a-z-]*[a-z]");
  std::set<std::string> options;
  for (std::sregex_iterator match(help.begin(), help.end(), option), end; match != end; ++match)
    options.insert(match->str());
  return options;
}

// The page groff reads without a warning, and man shows the help's every option in its sections.
TEST(ManualPageTest, ReadsWithoutWarningsAndTellsEveryOptionOfTheHelp) {
  for (const TProgram& program : Programs()) {
    const std::string page = kDocuments + "/man1/" + program.Name + ".1";
    ASSERT_TRUE(fs::exists(page)) << page;
    EXPECT_EQ(test::Output("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " + page +
                           " 2>&1 >/dev/null"),
              "");
    // Wide enough that no line is broken or hyphenated.
    const std::string shown = test::Output("LC_ALL=C.UTF-8 MANWIDTH=1000 man -l " + page + " 2>/dev/null | col -b");
    for (const char* section : {"\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n", "\nSEE ALSO\n"})
      EXPECT_NE(shown.find(section), std::string::npos) << program.Name << section;
    EXPECT_NE(shown.find("       " + program.Name + " - "), std::string::npos) << program.Name;
    for (const std::string& option : OptionsInHelp(program))
      EXPECT_NE(shown.find(option), std::string::npos) << program.Name << " " << option;
  }
  EXPECT_NE(test::Output("LC_ALL=C.UTF-8 MANWIDTH=1000 man -l " + kDocuments + "/man1/kolbrix-capture.1 | col -b")
                .find("\nEXIT STATUS\n       0 when all went well"),
            std::string::npos);
}

// The French page, from the French catalogue, where the build found the French locale.
TEST(ManualPageTest, TheFrenchPageSpeaksFrenchInItsSections) {
  const std::string page = kDocuments + "/fr/man1/kolbrix-capture.1";
  if (!fs::exists(page)) GTEST_SKIP() << "no French locale where this was built";
  EXPECT_EQ(test::Output("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " + page +
                         " 2>&1 >/dev/null"),
            "");
  const std::string shown = test::Output("LC_ALL=C.UTF-8 MANWIDTH=1000 man -l " + page + " | col -b");
  for (const char* text : {"\nNOM\n       kolbrix-capture - capturer l'écran", "\nOPTIONS\n       --cursor\n",
                           "\nCODE DE SORTIE\n       0 si tout s'est bien passé", "\nVOIR AUSSI\n"})
    EXPECT_NE(shown.find(text), std::string::npos) << text;
}

// A folder of pictures and other files to complete, the same for each shell.
class CompletionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = test::TempPath("completion");
    fs::create_directories(folder_ + "/folder");
    for (const char* name : {"a.png", "b.PCX", "old.psd", "notes.txt", "my picture.jpg"})
      test::WriteFile(folder_ + "/" + name, {});
  }
  static std::string folder_;
};

std::string CompletionTest::folder_;

// What bash completes for the last of the words.
std::string BashCompletes(const std::string& folder, const std::vector<std::string>& words) {
  std::string command = "cd '" + folder + "' && " + std::string(KOLBRIX_SOURCE_DIR) +
                        "/tests/cli/complete-in-bash.sh " + kDocuments + "/bash/" + words.front();
  for (const std::string& word : words) command += " '" + word + "'";
  return test::Output(command + " | paste -sd '|'");
}

TEST_F(CompletionTest, BashCompletesOptionsTheirValuesModesAndPictures) {
  const struct {
    std::vector<std::string> Words;
    std::string Completions;
  } cases[] = {
      {{"kolbrix-convert", "--ke"}, "--keep-orientation\n"},
      {{"kolbrix-convert", "--to", "p"}, "pcx|png\n"},
      // --to=p as one word, and as bash cuts it at the "=".
      {{"kolbrix-convert", "--to=p"}, "--to=pcx|--to=png\n"},
      {{"kolbrix-convert", "--to", "=", "p"}, "pcx|png\n"},
      {{"kolbrix-convert", "-j4", "--set", "PicB"}, "PicBrightness=\n"},
      {{"kolbrix-convert", "--apply", "Effect_Inv"}, "Effect_Invert\n"},
      {{"kolbrix-convert", "--mirror", ""}, "lr|tb\n"},
      {{"kolbrix-convert", "--page", ""}, "\n"},
      {{"kolbrix-convert", "--out", ""}, "folder\n"},
      {{"kolbrix-convert", "--info", ""}, "a.png|b.PCX|folder|my picture.jpg|old.psd\n"},
      {{"kolbrix-capture", ""}, "client|screen|window\n"},
      {{"kolbrix-capture", "-d", "5s", "--format", "w"}, "webp\n"},
      // The capture's OUTPUT is a picture it writes, which Photoshop files are not.
      {{"kolbrix-capture", "--delay", "5s", "window", ""}, "a.png|b.PCX|folder|my picture.jpg\n"},
  };
  for (const auto& [words, completions] : cases)
    EXPECT_EQ(BashCompletes(folder_, words), completions) << words[words.size() - 2] << " " << words.back();
  if (fs::exists(kDocuments + "/bash/kolbrix")) {
    EXPECT_EQ(BashCompletes(folder_, {"kolbrix", ""}), "a.png|b.PCX|folder|my picture.jpg|old.psd\n");
  }
}

TEST_F(CompletionTest, ZshCompletesOptionsTheirValuesModesAndPictures) {
  if (!test::HaveCommand("zsh")) {
    GTEST_SKIP() << "no zsh";
  }
  const struct {
    std::string Line;
    std::string Completions;
  } cases[] = {
      {"kolbrix-convert --se", "--set\n"},
      {"kolbrix-convert --to=p", "pcx|png\n"},
      {"kolbrix-convert --set PicB", "PicBrightness=\n"},
      {"kolbrix-convert ", "a.png|b.PCX|folder|my\\ picture.jpg|old.psd\n"},
      {"kolbrix-capture ", "client|screen|window\n"},
      {"kolbrix-capture -d 5 window ", "a.png|b.PCX|folder|my\\ picture.jpg\n"},
  };
  for (const auto& [line, completions] : cases)
    EXPECT_EQ(test::Output("cd '" + folder_ + "' && timeout 60 " + std::string(KOLBRIX_SOURCE_DIR) +
                           "/tests/cli/complete-in-zsh.zsh " + kDocuments + "/zsh '" + line + "' | paste -sd '|'"),
              completions)
        << line;
}

}  // namespace
}  // namespace kolbrix::cli
