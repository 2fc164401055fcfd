// The number conversions every screen and the build share.
#include "platform/text/runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Leading blanks are skipped, but a blank after the sign ends the number, so " - 1" is 0. A comma,
// a second point or an exponent letter ends it too: "2,5" is 2 and "1e2" is 1.
TEST(RuntimeValueOfText, ReadsTheLeadingNumberAndStopsAtTheFirstStrangeCharacter) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"2.5", 2.5},  {"  12", 12},     {"-3", -3},    {"+4", 4},  {".5", 0.5}, {"1.2.3", 1.2},
      {"12abc", 12}, {"abc", 0},       {"", 0},       {"-", 0},   {".", 0},    {" - 1", 0},
      {"2,5", 2},    {"99.99", 99.99}, {"00042", 42}, {"1 2", 1}, {"1e2", 1},  {"-0", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ValueOfText(c.text), c.value) << "text: " << c.text;
}

TEST(RuntimeValueOfText, StaysFiniteAndExactOnVeryLongDigitRuns) {
  // The second point ends the number before the 5, so the value is exactly 0 and not merely very
  // small.
  std::string tiny = "0." + std::string(400, '0') + ".5";
  EXPECT_EQ(ValueOfText(tiny), 0);
  // 400 nines exceed the largest double, yet the result must not become infinity.
  std::string huge(400, '9');
  EXPECT_TRUE(std::isfinite(ValueOfText(huge)));
  EXPECT_GT(ValueOfText(huge), 1e300);
  // Compared exactly: the text must give the same double as the compiler's literal, with no error
  // gathered digit by digit.
  EXPECT_EQ(ValueOfText("2.675"), 2.675);
}

// Rounding takes halves away from zero, so -2.5 gives -3, while truncating drops the fraction and
// gives -2. Truncated values are held within plus and minus 1000000000. For 400 nines the rounded
// value is 0, but the truncated one stops at the limit with its sign.
TEST(RuntimeWholeValues, FieldsRoundAndTheBuildTruncatesAndClamps) {
  struct Case {
    std::string text;
    long long rounded;
    long long truncated;
  } cases[] = {
      {"7", 7, 7},
      {"2.5", 3, 2},
      {"2.4", 2, 2},
      {"-2.5", -3, -2},
      {"-0.7", -1, 0},
      {"abc", 0, 0},
      {"1234567890123", 1234567890123LL, 1000000000LL},
      {"-1234567890123", -1234567890123LL, -1000000000LL},
      {std::string(400, '9'), 0, 1000000000LL},
      {"-" + std::string(400, '9'), 0, -1000000000LL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundedValueOfText(c.text), c.rounded) << "text: " << c.text.substr(0, 20);
    EXPECT_EQ(TruncatedValueOfText(c.text), c.truncated) << "text: " << c.text.substr(0, 20);
  }
}

// A value too wide for its mask is printed in full behind a percent sign: 99.995 rounds to 100.00,
// six characters for five places. A minus takes up a place, and -0.004 loses it on rounding to
// zero. The doubles for 2.675 and 1.005 lie just below those decimals, yet they must round up as
// written.
TEST(RuntimeFormatNumber, PrintsByTheMaskRightAlignedAndRoundedHalfUp) {
  struct Case {
    std::string mask;
    double value;
    std::string text;
  } cases[] = {
      {"##.##", 2.5, " 2.50"},     {"##.##", 0, " 0.00"},
      {"##.##", 99.99, "99.99"},   {"##.##", 2.675, " 2.68"},
      {"##.##", 1.005, " 1.01"},   {"##.##", 0.004, " 0.00"},
      {"##.##", -0.004, " 0.00"},  {"##.##", -3, "-3.00"},
      {"##.##", 9.999, "10.00"},   {"##.##", 99.995, "%100.00"},
      {"##.##", 123, "%123.00"},   {"##.##", 0.5, " 0.50"},
      {"#####", 12.5, "   13"},    {"#####", 0, "    0"},
      {"#####", 99999, "99999"},   {"#####", 100000, "%100000"},
      {"#####", 2.4, "    2"},     {"#####", -12, "  -12"},
      {"###.##", 1e-20, "  0.00"}, {"#####", 1e20, "%100000000000000000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.mask, c.value), c.text) << "mask " << c.mask << " value " << c.value;
}

TEST(RuntimeFormatNumber, TreatsNonFiniteValuesAsZero) {
  EXPECT_EQ(FormatNumber("##.##", std::numeric_limits<double>::infinity()), " 0.00");
  EXPECT_EQ(FormatNumber("##.##", std::numeric_limits<double>::quiet_NaN()), " 0.00");
}

// The blank stands where a minus would. A fraction drops the zero before its point, so -0.5 is
// "-.5", and a whole double such as 300.0 prints without a point.
TEST(RuntimeNumberText, HasOneLeadingBlankWhenNotNegative) {
  EXPECT_EQ(NumberText(5LL), " 5");
  EXPECT_EQ(NumberText(-3LL), "-3");
  EXPECT_EQ(NumberText(0LL), " 0");
  EXPECT_EQ(NumberText(2.5), " 2.5");
  EXPECT_EQ(NumberText(-0.5), "-.5");
  EXPECT_EQ(NumberText(300.0), " 300");
}

// A text field is as wide as its two backslashes and the blanks between them: six places pad INFO
// with two blanks, four cut LONGNAME to LONG.
TEST(RuntimeFormatMask, FillsNumberAndTextFieldsInOrder) {
  std::vector<MaskValue> values{{true, 0, "INFO"}, {false, 1234, ""}, {false, 2.5, ""}};
  EXPECT_EQ(FormatMask("\\    \\ ##### ##.## KB", values), "INFO    1234  2.50 KB");
  EXPECT_EQ(FormatMask("\\  \\|", {{true, 0, "LONGNAME"}}), "LONG|");
  // With no values left a number field prints 0, and a backslash without a partner is printed as
  // it is.
  EXPECT_EQ(FormatMask("## \\", {}), " 0 \\");
}

}  // namespace
