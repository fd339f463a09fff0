// The tools speak one language per run, the one the user's locale chooses: English as written,
// or French from the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

struct TLanguageRun {
  int Status = -1;
  std::vector<std::string> Lines;  // standard output, then standard error
};

// The locales of the two languages, as users set them.
const char* const kEnglish = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8";
// Both prefixes unset the variables that take precedence over LANG, so a tester's own LC_ALL,
// LC_MESSAGES or LANGUAGE cannot decide the language and LANG alone does.
const char* const kFrench = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=fr_FR.UTF-8";

// The locale is an env command with its settings, put before the command so that the program
// inherits them. The run starts in the temporary folder, where relative names such as photo.png or
// nowhere/shot.png are looked up, and both streams go to one file that is split into lines. Each
// call overwrites that file, so its lines are read before returning.
TLanguageRun RunIn(const std::string& locale, const std::string& command) {
  const std::string out = TempPath("language.out");
  TLanguageRun run;
  run.Status = Run("cd " + TempDir() + " && " + locale + " " + command + " >" + out + " 2>&1 </dev/null");
  run.Lines = ReadLines(out);
  return run;
}

// One command line with the exit status expected in both languages and the opening line expected
// in each. Environment is a further env command for cases that depend on the session; left empty,
// it adds only a space to the command.
struct TLanguageCase {
  std::string Program;  // kolbrix-convert or kolbrix-capture
  std::string Arguments;
  int Status;
  std::string English, French;  // the first line
  std::string Environment = "";
};

// Any name but kolbrix-convert gives the capture tool, so a misspelt name in a case would run the
// wrong program.
std::string PathOf(const std::string& program) {
  return program == "kolbrix-convert" ? KOLBRIX_CONVERT : KOLBRIX_CAPTURE;
}

// Each case runs the same command once per language. The exit status must not change with the
// language; only the wording may.
TEST(LanguageTest, OneMistakeToldInTheLanguageOfTheLocale) {
  const TLanguageCase cases[] = {
      {"kolbrix-convert", "", 2, "kolbrix-convert: nothing to do", "kolbrix-convert: rien à faire"},
      {"kolbrix-convert", "--help", 0, "Usage:", "Utilisation :"},
      {"kolbrix-convert", "--qualty 90 photo.png photo.jpg", 2,
       "kolbrix-convert: unrecognized option '--qualty'; did you mean '--quality'?",
       "kolbrix-convert: option non reconnue « --qualty » ; vouliez-vous dire « --quality » ?"},
      {"kolbrix-convert", "-q 200 photo.png photo.jpg", 2, "kolbrix-convert: --quality must be 1 to 100",
       "kolbrix-convert: --quality doit valoir de 1 à 100"},
      {"kolbrix-convert", "photo.png", 2, "kolbrix-convert: expected INPUT and OUTPUT",
       "kolbrix-convert: INPUT et OUTPUT attendus"},
      {"kolbrix-convert", "photo.png photo.xyz", 2,
       "kolbrix-convert: no writer for photo.xyz (writable: avif, bmp, dib, gif, jpg, jpeg, pcx, png, tga, tif, tiff, "
       "webp)",
       "kolbrix-convert: aucun format n'écrit photo.xyz (formats écrits : avif, bmp, dib, gif, jpg, jpeg, pcx, png, "
       "tga, "
       "tif, tiff, webp)"},
      {"kolbrix-convert", "--to png -o nowhere photo.bmp", 2, "kolbrix-convert: --out nowhere: no such folder",
       "kolbrix-convert: --out nowhere : ce dossier n'existe pas"},
      {"kolbrix-convert", "--apply Effect_Sharpen photo.png out.png", 2,
       "kolbrix-convert: Effect_Sharpen takes 1 argument", "kolbrix-convert: Effect_Sharpen prend 1 argument"},
      {"kolbrix-capture", "--help", 0, "Usage:", "Utilisation :"},
      {"kolbrix-capture", "--delay 5x screen shot.png", 2, "kolbrix-capture: --delay must be a time of 0 to 60m",
       "kolbrix-capture: --delay doit être une durée de 0 à 60m"},
      {"kolbrix-capture", "desktop shot.png", 2, "kolbrix-capture: the mode is screen, window or client, not desktop",
       "kolbrix-capture: le mode est screen, window ou client, pas desktop"},
      {"kolbrix-capture", "screen nowhere/shot.png", 1, "nowhere/shot.png: no such folder: nowhere",
       "nowhere/shot.png: ce dossier n'existe pas : nowhere"},
      // The capture core's messages, which the windows say in French, follow the run too.
      {"kolbrix-capture", "screen shot.png", 1,
       "shot.png: Screen capture needs an X11 session: no X11 display is set (DISPLAY).",
       "shot.png: La capture d'écran demande une session X11 : aucun affichage X11 n'est défini (DISPLAY).",
       "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u KOLBRIX_CAPTURE"},
      {"kolbrix-capture", "screen shot.png", 1,
       "shot.png: Screen capture is not possible in this session: no Wayland compositor answers.",
       "shot.png: La capture d'écran n'est pas possible dans cette session : aucun compositeur Wayland ne répond.",
       "env WAYLAND_DISPLAY=/nonexistent/wayland-0 KOLBRIX_CAPTURE=wlroots"},
  };
  for (const TLanguageCase& c : cases) {
    // With an Environment, two env commands are chained: the outer one sets the language, the
    // inner one removes or sets the session's variables, and the program sees both.
    const std::string command = c.Environment + " " + PathOf(c.Program) + " " + c.Arguments;
    SCOPED_TRACE(c.Program + " " + c.Arguments);
    // The declarators are initialized from left to right, so the English lines are already in
    // memory when the French run overwrites the shared output file.
    const TLanguageRun english = RunIn(kEnglish, command), french = RunIn(kFrench, command);
    EXPECT_EQ(english.Status, c.Status);
    EXPECT_EQ(french.Status, c.Status);
    // Lines[0] and back() below need at least one line; a silent run ends the whole test here,
    // later cases included.
    ASSERT_FALSE(english.Lines.empty() || french.Lines.empty());
    EXPECT_EQ(english.Lines[0], c.English);
    EXPECT_EQ(french.Lines[0], c.French);
    // Status 2 marks a command line that was refused, and such a run must end by pointing to
    // --help. Help itself (0) and failed captures (1) are held to their first line only.
    if (c.Status == 2) {
      EXPECT_EQ(english.Lines.back(), "Try '" + c.Program + " --help'.");
      EXPECT_EQ(french.Lines.back(), "Saisissez « " + c.Program + " --help » pour plus d'informations.");
    }
  }
}

// LANGUAGE chooses among the languages once a locale is set, as with every program of the desktop;
// the "C" locale keeps the messages as written.
TEST(LanguageTest, LanguageListAndTheCLocale) {
  const std::string command = std::string(KOLBRIX_CONVERT);
  // A LANGUAGE list is taken in order, so fr:en gives French even under C.UTF-8, and en overrides
  // a French LC_ALL. Plain C for messages ignores LANGUAGE, and LC_MESSAGES=C outranks a French
  // LANG.
  const struct {
    const char* Locale;
    const char* FirstLine;
  } cases[] = {
      {"env -u LC_ALL LANG=C.UTF-8 LANGUAGE=fr:en", "kolbrix-convert: rien à faire"},
      {"env -u LANG LC_ALL=fr_FR.UTF-8 LANGUAGE=en", "kolbrix-convert: nothing to do"},
      {"env -u LANG LC_ALL=C LANGUAGE=fr", "kolbrix-convert: nothing to do"},
      {"env -u LANGUAGE -u LC_ALL LANG=fr_FR.UTF-8 LC_MESSAGES=C", "kolbrix-convert: nothing to do"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Locale);
    // Without arguments the converter has a short message to tell, which shows the language
    // chosen.
    const TLanguageRun run = RunIn(c.Locale, command);
    ASSERT_FALSE(run.Lines.empty());
    EXPECT_EQ(run.Lines[0], c.FirstLine);
  }
}

}  // namespace
}  // namespace kolbrix::test
