#pragma once

#include <string>

// Numbers written the way the user's locale writes them.
namespace kolbrix::sysinfo {

struct TNumberSeparators {
  std::string Thousands;  // none in the C locale
  std::string Decimal = ".";
};

// The separators of a locale by name; "" names the user's own (LC_ALL, LC_NUMERIC, LANG). An
// unknown locale gives the C locale's.
TNumberSeparators NumberSeparators(const char* localeName = "");

// A value rounded to a whole number, halves away from zero, with its thousands grouped by three.
std::string GroupedInteger(double value, const TNumberSeparators& separators);
// A value with two decimals, not grouped.
std::string TwoDecimals(double value, const TNumberSeparators& separators);

}  // namespace kolbrix::sysinfo
