/*
 * Checks which separators a locale name yields, then how numbers are written with given
 * separators. The second test builds its separators by hand, so it does not depend on the locales
 * installed on the machine.
 */
#include "sysinfo/LocaleNumbers.h"

#include <gtest/gtest.h>

namespace kolbrix::sysinfo {
namespace {

const char* const kNarrowNoBreakSpace = "\u202f";

TEST(LocaleNumbers, SeparatorsComeFromTheNamedLocale) {
  const TNumberSeparators french = NumberSeparators("fr_FR.UTF-8");
  ASSERT_EQ(french.Decimal, ",") << "the fr_FR.UTF-8 locale is missing: scripts/install-deps generates it";
  EXPECT_EQ(french.Thousands, kNarrowNoBreakSpace);
  const TNumberSeparators c = NumberSeparators("C");
  EXPECT_EQ(c.Decimal, ".");
  EXPECT_EQ(c.Thousands, "");
  // An unknown name still yields a decimal point instead of failing.
  const TNumberSeparators unknown = NumberSeparators("xx_XX.NOPE");
  EXPECT_EQ(unknown.Decimal, ".");
}

TEST(LocaleNumbers, GroupsWholeNumbersAndWritesTwoDecimals) {
  const TNumberSeparators french{"\u202f", ","};
  const TNumberSeparators english{",", "."};
  struct TCase {
    double Value;
    const char* French;
    const char* English;
  };
  // Rounding comes before grouping: 999.5 becomes 1000 and so gains a separator, while 999.49
  // stays at 999. A half goes up here, 1234567.5 to 1234568.
  const TCase grouped[] = {
      {0, "0", "0"},
      {999.49, "999", "999"},
      {999.5, "1\u202f000", "1,000"},
      {4096, "4\u202f096", "4,096"},
      {65536, "65\u202f536", "65,536"},
      {1234567.5, "1\u202f234\u202f568", "1,234,568"},
      {-1, "-1", "-1"},
  };
  for (const TCase& c : grouped) {
    EXPECT_EQ(GroupedInteger(c.Value, french), c.French) << c.Value;
    EXPECT_EQ(GroupedInteger(c.Value, english), c.English) << c.Value;
  }
  const TCase decimals[] = {{5986.5, "5986,50", "5986.50"}, {0, "0,00", "0.00"}, {2596.214, "2596,21", "2596.21"}};
  for (const TCase& c : decimals) {
    EXPECT_EQ(TwoDecimals(c.Value, french), c.French) << c.Value;
    EXPECT_EQ(TwoDecimals(c.Value, english), c.English) << c.Value;
  }
}

}  // namespace
}  // namespace kolbrix::sysinfo
