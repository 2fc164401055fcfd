#pragma once
// The number and text conversions of the original's language runtime, shared by every screen and
// by the build, so that one rule holds everywhere.
#include <string>
#include <string_view>
#include <vector>

// The numeric value of a text: leading blanks are skipped, an optional sign, digits with at most
// one decimal point; reading stops at the first character that cannot continue the number. A text
// that does not begin with a number gives 0; the result is always finite.
double ValueOfText(std::string_view text);
// The same as a whole number, rounded half away from zero (the screens' fields); 0 beyond
// +-1e15, which no field holds.
long long RoundedValueOfText(std::string_view text);
// The same as a whole number, fraction dropped (toward zero) and held within +-1e9 (the values
// the build writes as bytes).
long long TruncatedValueOfText(std::string_view text);

// A number as message text: one leading blank when not negative ("STR$"): 5 gives " 5", -3 "-3",
// 2.5 " 2.5".
std::string NumberText(double value);
std::string NumberText(long long value);

// A text without its leading blanks, its trailing blanks, or both (LTRIM$, RTRIM$).
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// Formats a number by a print mask field of '#' digit places with an optional '.' and decimal
// places ("##.##", "#####", "###.##"): right-aligned, rounded half away from zero on the
// number's decimal digits (2.675 gives 2.68); a minus sign takes a digit place;
// a number too large for the field is printed in full with "%" in front.
std::string FormatNumber(std::string_view mask, double value);

// Formats a whole print mask line: '#' runs (with '.') take the next number, a field from one '\'
// to the next takes the next text, left-aligned and padded or cut to the field's width; every
// other character is copied. Used for the comparison table.
struct MaskValue {
  bool isText = false;
  double number = 0;
  std::string text;
};
std::string FormatMask(std::string_view mask, const std::vector<MaskValue>& values);
