/*
 * Checks the list that maps file extensions to graphic classes: lookup, order, error texts, dialog
 * filters and removal. The list is a single instance shared by the whole process, so what one test
 * registers stays visible to the next unless it is removed. Classes are described by TGraphicClass
 * objects that point to their parent, and both the filters and the removal follow these links from
 * a class to its descendants. Lookups are compared by the address of that object or by its name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/FormatRegistration.h"
#include "formats/core/Bitmap.h"
#include "formats/core/FileFormats.h"
#include "formats/core/Picture.h"
#include "formats/icon/IconGraphic.h"
#include "formats/jpeg/JpegImage.h"
#include "support/TestSupport.h"

namespace kolbrix::formats {
namespace {

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override { RegisterFileFormats(); }

  // Searches by class name rather than by extension, so it tells whether a class is there at all,
  // whatever extensions it has.
  static bool Registered(std::string_view className) {
    const auto& entries = TFileFormatsList::Instance().Entries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const TFileFormat& e) { return e.GraphicClass->Name == className; });
  }
};

// Which class opens a file: the last registration of an extension wins.
struct TLookup {
  const char* Extension;
  const char* ClassName;
};

// Extensions are in lower case and without a dot, as FindExt takes them. A row is checked only if
// its class name is spelled exactly as registered, since rows of unregistered classes are skipped.
const TLookup kLookups[] = {
    {"bmp", "TBitmap"},       {"dib", "TBitmap"},       {"rle", "TBitmap"},          {"ico", "TIcon"},
    {"jpg", "TJPEGImage"},    {"jpeg", "TJPEGImage"},   {"png", "TPNGObject"},       {"gif", "TGIFGraphic"},
    {"pcx", "TPCXGraphic"},   {"pcc", "TPCXGraphic"},   {"scr", "TPCXGraphic"},      {"tif", "TTIFFGraphic"},
    {"tiff", "TTIFFGraphic"}, {"tga", "TTargaGraphic"}, {"win", "TTargaGraphic"},    {"vst", "TTargaGraphic"},
    {"vda", "TTargaGraphic"}, {"icb", "TTargaGraphic"}, {"psd", "TPSDGraphic"},      {"pdd", "TPSDGraphic"},
    {"pcd", "TPCDGraphic"},   {"sgi", "TSGIGraphic"},   {"rgb", "TSGIGraphic"},      {"rgba", "TSGIGraphic"},
    {"bw", "TSGIGraphic"},    {"rla", "TRLAGraphic"},   {"rpf", "TRLAGraphic"},      {"ppm", "TPPMGraphic"},
    {"pgm", "TPPMGraphic"},   {"pbm", "TPPMGraphic"},   {"pic", "TAutodeskGraphic"}, {"cel", "TAutodeskGraphic"},
    {"cut", "TCUTGraphic"},
};

TEST_F(RegistryTest, ExtensionsOpenWithTheirClass) {
  const TFileFormatsList& list = TFileFormatsList::Instance();
  for (const TLookup& lookup : kLookups) {
    if (!Registered(lookup.ClassName)) continue;  // a format unit still to come
    std::string extension = lookup.Extension;
    const TGraphicClass* found = list.FindExt(extension);
    // This has to stop the test, because the next line reads through the pointer.
    ASSERT_NE(found, nullptr) << extension;
    EXPECT_EQ(found->Name, lookup.ClassName) << extension;
    // Upper case finds the same.
    std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
    EXPECT_EQ(list.FindExt(extension), found) << extension;
  }
  EXPECT_EQ(list.FindExt("psp"), nullptr);
}

TEST_F(RegistryTest, PlatformEntriesComeFirstAndTheOthersInTheirOrder) {
  std::vector<std::string> order;
  for (const TFileFormat& e : TFileFormatsList::Instance().Entries()) order.push_back(e.Extension);
  // Six is the number of extensions named below; the check also guards the two direct accesses
  // that follow.
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(order[0], "ico");
  EXPECT_EQ(order[1], "bmp");
  // Gives the position of the first entry with this extension, or order.size() if there is none,
  // so an absent one counts as coming after all others.
  auto at = [&](const char* extension) { return std::find(order.begin(), order.end(), extension) - order.begin(); };
  EXPECT_LT(at("jpeg"), at("jpg"));
  EXPECT_LT(at("jpg"), at("rle"));
  EXPECT_LT(at("rle"), at("dib"));
  EXPECT_EQ(TFileFormatsList::Instance().Entries()[0].Description, "Icônes");
}

TEST_F(RegistryTest, UnknownExtensionsAreNamedAsWritten) {
  TPicture picture;
  // No such file is needed: the extension is refused before a missing file could be reported, and
  // the message keeps its case.
  EXPECT_EQ(test::ErrorOf([&] { picture.LoadFromFile("/nowhere/scan.psp"); }),
            "Extension de fichier image inconnue (.psp)");
  EXPECT_EQ(test::ErrorOf([&] { picture.LoadFromFile("/nowhere/scan.PSP"); }),
            "Extension de fichier image inconnue (.PSP)");
  // Without the OLE picture class, a name without extension has none that is known; a dot in a
  // folder name is no extension.
  EXPECT_EQ(test::ErrorOf([&] { picture.LoadFromFile("/no.where/scan"); }), "Extension de fichier image inconnue (.)");
  EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST_F(RegistryTest, UpperCaseNamesOpen) {
  const std::string file = test::TempPath("ROSE.BMP");
  // The bmp3: prefix states the format to convert, so the upper-case suffix matters only to the
  // load below.
  ASSERT_EQ(test::Run("/usr/bin/convert rose: bmp3:" + file), 0);
  TPicture picture;
  picture.LoadFromFile(file);
  EXPECT_EQ(picture.Graphic()->ClassName(), "TBitmap");
  EXPECT_EQ(picture.Width(), 70);
}

TEST_F(RegistryTest, FilterStringsListAClassAndItsDescendants) {
  const TFileFormatsList& list = TFileFormatsList::Instance();
  std::string filter, masks;
  // The same two strings serve all three calls, so each call must replace what the previous one
  // left. A class with a single extension gets no "Tous" entry in front.
  list.BuildFilterStrings(TIcon::ClassInfo(), filter, masks);
  EXPECT_EQ(filter, "Icônes (*.ico)|*.ico");
  EXPECT_EQ(masks, "*.ico");

  list.BuildFilterStrings(TJPEGImage::ClassInfo(), filter, masks);
  // The list holds jpeg before jpg, but the masks come out the other way round because the entries
  // are walked from the last to the first.
  EXPECT_EQ(masks, "*.jpg;*.jpeg");
  EXPECT_EQ(filter,
            "Tous (*.jpg;*.jpeg)|*.jpg;*.jpeg|Fichier image JPEG (*.jpg)|*.jpg|"
            "Fichier image JPEG (*.jpeg)|*.jpeg");

  // The readers derive from the bitmap: walked from the last entry, bmp comes last.
  list.BuildFilterStrings(TBitmap::ClassInfo(), filter, masks);
  // The text ";*.bmp" has 6 characters, so finding it at size - 6 means that the masks end with
  // it. The filter check below does the same with 22 characters.
  EXPECT_EQ(masks.rfind(";*.bmp"), masks.size() - 6);
  EXPECT_NE(masks.find("*.dib;"), std::string::npos);
  EXPECT_EQ(masks.find("*.ico"), std::string::npos);
  EXPECT_EQ(filter.rfind("|Bitmaps (*.bmp)|*.bmp"), filter.size() - 22);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix: the
  // entry for all masks comes first.
  EXPECT_EQ(filter.rfind("Tous (" + masks + ")|" + masks + "|", 0), 0u);
}

TEST_F(RegistryTest, UnregisteringAClassRemovesItsDescendants) {
  // The list refers to these objects by address, as the FindExt checks show, so they are static
  // and outlive the test even if an ASSERT leaves it early.
  static const TGraphicClass base{"TBase", &TBitmap::ClassInfo(), nullptr};
  static const TGraphicClass reader{"TReader", &base, nullptr};
  // Registered with a capital and looked up as "zza" below: the case of the registered extension
  // does not matter either.
  RegisterFileFormat("zzA", "base", base);
  RegisterFileFormat("zzb", "reader", reader);
  RegisterClipboardFormat(0xBEEF, reader);
  ASSERT_EQ(TFileFormatsList::Instance().FindExt("zza"), &base);
  ASSERT_TRUE(SupportsClipboardFormat(0xBEEF));
  // Taken after both registrations, so removing base and its descendant reader must leave two
  // entries fewer.
  const size_t before = TFileFormatsList::Instance().Entries().size();

  // Removal goes down to descendants and never up: TBitmap, the parent of base, still opens bmp
  // afterwards. It also takes away the clipboard format registered for reader, and leaves the
  // shared list without the test's entries.
  UnregisterGraphicClass(base);
  EXPECT_EQ(TFileFormatsList::Instance().FindExt("zza"), nullptr);
  EXPECT_EQ(TFileFormatsList::Instance().FindExt("zzb"), nullptr);
  EXPECT_FALSE(SupportsClipboardFormat(0xBEEF));
  EXPECT_EQ(TFileFormatsList::Instance().Entries().size(), before - 2);
  EXPECT_EQ(TFileFormatsList::Instance().FindExt("bmp"), &TBitmap::ClassInfo());
}

}  // namespace
}  // namespace kolbrix::formats
