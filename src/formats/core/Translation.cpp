#include "formats/core/Translation.h"

#include <libintl.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <memory>

#include "formats/core/MessageCatalogue.h"

namespace kolbrix::formats {

namespace {

namespace fs = std::filesystem;

fs::path FrenchCatalogue(const fs::path& folder) {
  return folder / "fr" / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
}

// French is the one language the program ships: a folder that holds its catalogue is one of ours.
bool HoldsCatalogues(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(FrenchCatalogue(folder), error);
}

// Set once at start-up, before any other thread runs, by SpeakFrench.
std::unique_ptr<const TMessageCatalogue>& ChosenCatalogue() {
  static std::unique_ptr<const TMessageCatalogue> catalogue;
  return catalogue;
}

}  // namespace

const char* Tr(const char* english) {
  if (const auto& catalogue = ChosenCatalogue()) {
    const std::string* french = catalogue->Find(english);
    return french ? french->c_str() : english;
  }
  return dgettext(kTextDomain, english);
}

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
  if (const auto& catalogue = ChosenCatalogue()) {
    const std::string* forms = catalogue->Find(singular);
    if (!forms) return count == 1 ? singular : plural;
    // French takes the singular for 0 and 1.
    const char* first = forms->c_str();
    const size_t second = std::strlen(first) + 1;
    return count > 1 && second < forms->size() ? first + second : first;
  }
  return dngettext(kTextDomain, singular, plural, count);
}

void SpeakTheUsersLanguage() {
  // The character set too, which the translations are given in.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kTextDomain, CatalogueFolder().c_str());
  textdomain(kTextDomain);
}

void SpeakFrench() {
  ChosenCatalogue() = std::make_unique<const TMessageCatalogue>(FrenchCatalogue(CatalogueFolder()).string());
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
