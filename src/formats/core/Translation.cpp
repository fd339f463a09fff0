#include "formats/core/Translation.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>

namespace kolbrix::formats {

namespace {

namespace fs = std::filesystem;

// French is the one language the program ships: a folder that holds its catalogue is one of ours.
bool HoldsCatalogues(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "fr" / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo"), error);
}

}  // namespace

const char* Tr(const char* english) { return dgettext(kTextDomain, english); }

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
  return dngettext(kTextDomain, singular, plural, count);
}

void SpeakTheUsersLanguage() {
  // The character set too, which the translations are given in.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kTextDomain, CatalogueFolder().c_str());
  textdomain(kTextDomain);
}

std::string CatalogueFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = (program.parent_path() / ".." / "share" / "locale").lexically_normal();
    if (HoldsCatalogues(installed)) return installed.string();
  }
  return KOLBRIX_BUILD_CATALOGUES;
}

}  // namespace kolbrix::formats
