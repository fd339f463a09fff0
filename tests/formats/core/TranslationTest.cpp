/*
 * Checks two routes to translated text: the process-wide Tr and TrPlural lookups, and the reader
 * of compiled gettext catalogues. The lookup test depends on its order, since it needs the
 * untranslated state first and does not switch back from French. The catalogue tests have msgfmt
 * compile a small text, then look messages up in it or cut and patch its bytes into damaged files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/core/MessageCatalogue.h"
#include "formats/core/Translation.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using formats::TMessageCatalogue;

// The windows' French comes from the program's own catalogue, whatever the locale of the test.
TEST(TranslationTest, SpeaksFrenchOnceTheWindowsChooseIt) {
  const char* const message = "Screen capture finds no desktop session.";
  EXPECT_STREQ(formats::Tr(message), message) << "the C locale keeps the text as written";
  formats::SpeakFrench();
  EXPECT_STREQ(formats::Tr(message), "La capture d'écran ne trouve aucune session de bureau.");
  // French counts zero as singular, so 0 and 1 take the first form and 2 the second. The %d stays
  // in place, as choosing a form does not fill in the number.
  EXPECT_STREQ(formats::TrPlural(", %d frame", ", %d frames", 1), ", %d image");
  EXPECT_STREQ(formats::TrPlural(", %d frame", ", %d frames", 0), ", %d image");
  EXPECT_STREQ(formats::TrPlural(", %d frame", ", %d frames", 2), ", %d images");
  const char* const unknown = "a message no catalogue holds";
  // Compares addresses, not text: an unknown message must come back as the very pointer passed in.
  EXPECT_EQ(formats::Tr(unknown), unknown);
  EXPECT_STREQ(formats::TrPlural(unknown, "messages", 2), "messages");
}

// A catalogue compiled by msgfmt in either byte order.
std::string CompiledCatalogue(const std::string& name, const std::string& byteOrder) {
  const std::string po = TempPath(name + ".po"), mo = TempPath(name + ".mo");
  const std::string text =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\nPlural-Forms: nplurals=2; plural=(n > "
      "1);\\n\"\n\n"
      "msgid \"no window\"\nmsgstr \"aucune fenêtre\"\n\n"
      "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d fichier\"\nmsgstr[1] \"%d fichiers\"\n";
  WriteFile(po, std::vector<uint8_t>(text.begin(), text.end()));
  // Throws because gtest's fatal assertions need a function that returns void.
  if (Run("msgfmt --endianness=" + byteOrder + " -o " + mo + " " + po) != 0) throw std::runtime_error("no msgfmt");
  return mo;
}

TEST(MessageCatalogueTest, ReadsCatalogues) {
  for (const std::string byteOrder : {"little", "big"}) {
    SCOPED_TRACE(byteOrder);
    const TMessageCatalogue catalogue(CompiledCatalogue(byteOrder, byteOrder));
    ASSERT_NE(catalogue.Find("no window"), nullptr);
    EXPECT_EQ(*catalogue.Find("no window"), "aucune fenêtre");
    ASSERT_NE(catalogue.Find("%d file"), nullptr);
    // Both plural forms sit in one string, split by '\0': 10 + 1 + 11 = 22 bytes. Without the
    // length the expected string would end at the '\0'.
    EXPECT_EQ(*catalogue.Find("%d file"), std::string("%d fichier\0%d fichiers", 22));
    EXPECT_EQ(catalogue.Find(""), nullptr) << "the header is no translation";
    EXPECT_EQ(catalogue.Find("no such message"), nullptr);
  }
}

// Whatever is wrong with the file, the catalogue is empty, never half read.
TEST(MessageCatalogueTest, TakesNothingFromADamagedFile) {
  const std::vector<uint8_t> whole = ReadFile(CompiledCatalogue("whole", "little"));
  const auto damaged = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  // In a little-endian file, bytes 15 and 19 are the top bytes of the 32-bit offsets at 12 and 16,
  // so 0x7F moves either table to about 2 GiB.
  std::vector<std::vector<uint8_t>> files = {
      {},
      {'n', 'o', 't', ' ', 'a', ' ', 'c', 'a', 't', 'a', 'l', 'o', 'g', 'u', 'e'},
      damaged(whole, 0, 0x00),   // magic
      damaged(whole, 6, 0x07),   // a revision to come
      damaged(whole, 15, 0x7F),  // the originals' table far beyond the end
      damaged(whole, 19, 0x7F),  // the translations' table far beyond the end
  };
  for (size_t size = 0; size < whole.size(); size += 7) files.emplace_back(whole.begin(), whole.begin() + size);
  files.emplace_back(whole.begin(), whole.end() - 1);  // the last translation loses its '\0'
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string file = TempPath("damaged.mo");
    WriteFile(file, files[i]);
    EXPECT_TRUE(TMessageCatalogue(file).Empty());
  }
  EXPECT_TRUE(TMessageCatalogue(TempPath("missing.mo")).Empty());
}

}  // namespace
}  // namespace kolbrix::test
