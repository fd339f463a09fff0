#pragma once

#include <string>

namespace kolbrix::formats {

// The texts the program composes itself (the command-line tools' messages and usage, the capture
// core's messages) are written in English and marked with Tr or TrPlural; po/fr.po is their
// French catalogue. A message with places names them by position ("%1$s ... %2$s"), so that a
// translation may put them in its own order. The texts the format units and the windows state
// are not marked: they stay as given.
inline constexpr const char* kTextDomain = "kolbrix";

// Marks a text that is translated where it is shown, Tr(text), such as a format's description
// of its writer settings.
constexpr const char* TrNoop(const char* english) { return english; }

// The text in the language of the run, or as written when the catalogue of that language has no
// translation of it (or there is none). The pointer stays valid until the program ends.
const char* Tr(const char* english);
// The form of a text with a count that the language takes for count.
const char* TrPlural(const char* singular, const char* plural, unsigned long count);

// The run speaks the language the user's locale chooses, by the C library's rules: LANGUAGE (a
// list such as "fr:en"), else LC_ALL, LC_MESSAGES, LANG; a locale of "C" or "POSIX" speaks
// English. Only the messages and the character set follow the locale: numbers are read and
// written the C way whatever it says.
void SpeakTheUsersLanguage();

// The windows speak French whatever the locale: from then on the texts they share with the tools
// (the capture core's messages) are said in French, from the French catalogue itself.
void SpeakFrench();

// The folder of the catalogues, LANG/LC_MESSAGES/kolbrix.mo: the one an installed program finds
// at ../share/locale beside its own folder, else the one of the build tree the program was built
// in, so that a program run from its build tree speaks as installed.
std::string CatalogueFolder();

}  // namespace kolbrix::formats
