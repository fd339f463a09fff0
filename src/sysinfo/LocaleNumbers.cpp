/*
 * Looks up the separators of a locale and writes numbers with them. The digits come from
 * std::to_chars, which ignores the locale, and the separators are put in afterwards, so the
 * program's own locale is neither used nor changed.
 */
#include "sysinfo/LocaleNumbers.h"

#include <charconv>
#include <cmath>

#include <langinfo.h>
#include <locale.h>

namespace kolbrix::sysinfo {

TNumberSeparators NumberSeparators(const char* localeName) {
  TNumberSeparators separators;
  const locale_t locale = newlocale(LC_NUMERIC_MASK, localeName, static_cast<locale_t>(nullptr));
  if (!locale) return separators;
  // Copied into the strings before freelocale, after which the returned texts may be gone.
  separators.Thousands = nl_langinfo_l(THOUSEP, locale);
  separators.Decimal = nl_langinfo_l(RADIXCHAR, locale);
  freelocale(locale);
  return separators;
}

std::string GroupedInteger(double value, const TNumberSeparators& separators) {
  const double rounded = std::round(value);
  // Tested after rounding, so -0.4 gives "0" without a sign.
  const bool negative = rounded < 0;
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, std::fabs(rounded), std::chars_format::fixed);
  if (error != std::errc()) return {};
  const std::string plain(digits, end);
  std::string text = negative ? "-" : "";
  for (size_t i = 0; i < plain.size(); ++i) {
    // Counts the digits still to come: 1234567 is split before the 2 and the 5.
    if (i > 0 && (plain.size() - i) % 3 == 0) text += separators.Thousands;
    text += plain[i];
  }
  return text;
}

std::string TwoDecimals(double value, const TNumberSeparators& separators) {
  char digits[400];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  if (error != std::errc()) return {};
  std::string text(digits, end);
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, separators.Decimal);
  return text;
}

}  // namespace kolbrix::sysinfo
