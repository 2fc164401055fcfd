/*
 * Converts between text and numbers in the manner of BASIC. ValueOfText reads a number from the
 * front of a text, NumberText writes one with a place for its sign, and FormatMask walks a mask
 * from left to right, handing its number fields to FormatNumber.
 */
#include "platform/runtime.h"

#include <cmath>
#include <cstdio>

// Reading stops at the first character that does not fit: "12.5A" gives 12.5, "1.2.3" gives 1.2,
// and a text without digits gives 0. Exponents are not read, so "1E3" is 1.
double ValueOfText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  double scale = 0;  // 0 before the point, then 0.1, 0.01, ...
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else if (c == '.' && scale == 0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

std::string NumberText(long long value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

std::string NumberText(double value) {
  // Whole numbers below 1e15 keep all their digits this way, where %.7g would turn 12345678 into
  // 1.234568e+07.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return NumberText(static_cast<long long>(value));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);
  std::string text = buffer;
  // The zero before the point goes: 0.5 becomes " .5" and -0.25 becomes "-.25".
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
  return value < 0 ? text : " " + text;
}

std::string FormatNumber(std::string_view mask, double value) {
  auto point = mask.find('.');
  // "##.##" is 5 wide with 2 decimals: 3.14159 gives " 3.14", and 1234.5, too wide, gives
  // "%1234.50".
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mask.size() - point - 1);
  int width = static_cast<int>(mask.size());
  if (!std::isfinite(value)) value = 0;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // "-0.00" prints as "-0.00" only when the value really is below zero after rounding.
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  // A field without whole digits before the point still shows a zero before it, as BASIC does.
  if (static_cast<int>(text.size()) > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

std::string FormatMask(std::string_view mask, const std::vector<MaskValue>& values) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < mask.size()) {
    char c = mask[i];
    if (c == '#' || (c == '.' && i + 1 < mask.size() && mask[i + 1] == '#')) {
      std::size_t end = i;
      bool seenPoint = false;
      while (end < mask.size() && (mask[end] == '#' || (mask[end] == '.' && !seenPoint))) {
        if (mask[end] == '.') seenPoint = true;
        ++end;
      }
      // A missing value prints as 0 here and as blanks in a text field; values left over are
      // ignored.
      double number = next < values.size() ? values[next].number : 0;
      ++next;
      out += FormatNumber(mask.substr(i, end - i), number);
      i = end;
    } else if (c == '\\') {
      std::size_t end = mask.find('\\', i + 1);
      // A backslash without a partner is an ordinary character and uses up no value.
      if (end == std::string_view::npos) {
        out += c;
        ++i;
        continue;
      }
      std::size_t width = end - i + 1;
      std::string text = next < values.size() ? values[next].text : "";
      ++next;
      text.resize(width, ' ');
      out += text;
      i = end + 1;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}
