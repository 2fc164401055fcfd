#include "platform/text/runtime.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

double ValueOfText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Collect the number's characters and let strtod do the conversion, so that a long run of
  // digits neither loses precision step by step nor changes meaning.
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  bool seenPoint = false;
  bool seenDigit = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      seenDigit = true;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    number += c;
  }
  if (!seenDigit) return 0;
  double value = std::strtod(number.c_str(), nullptr);
  // Keep the result finite: a run of hundreds of digits is taken as the largest number.
  if (!std::isfinite(value)) value = value < 0 ? -DBL_MAX : DBL_MAX;
  return value == 0 ? 0 : value;
}

std::string NumberText(long long value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

long long RoundedValueOfText(std::string_view text) {
  double value = ValueOfText(text);
  if (!(std::fabs(value) < 1e15)) return 0;
  return std::llround(value);
}

long long TruncatedValueOfText(std::string_view text) {
  double value = ValueOfText(text);
  if (!(value > -1e9)) return -1000000000LL;
  if (value > 1e9) return 1000000000LL;
  return static_cast<long long>(value);
}

std::string NumberText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return NumberText(static_cast<long long>(value));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);
  std::string text = buffer;
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
  return value < 0 ? text : " " + text;
}

namespace {

// The decimal digits of a non-negative finite value with the given number of decimals, rounded
// half away from zero on its 15 significant digits, as the print masks round: 2.675 gives 2.68
// and 12.5 gives 13, where binary rounding would give 2.67 and 12.
std::string RoundedDecimal(double value, int decimals) {
  constexpr int kSignificant = 15;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificant - 1, value);
  std::string digits;
  const char* c = buffer;
  for (; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits += *c;
  int exponent = *c == 'e' ? std::atoi(c + 1) : 0;
  int pointAt = exponent + 1;  // digits before the decimal point
  // Place the digits on a fixed grid: whole part, then decimals + 1 places for the rounding.
  std::string whole;
  std::string fraction;
  if (pointAt <= 0) {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
  } else if (pointAt >= kSignificant) {
    whole = digits + std::string(static_cast<std::size_t>(pointAt - kSignificant), '0');
  } else {
    whole = digits.substr(0, static_cast<std::size_t>(pointAt));
    fraction = digits.substr(static_cast<std::size_t>(pointAt));
  }
  fraction.resize(static_cast<std::size_t>(decimals) + 1, '0');
  bool roundUp = fraction.back() >= '5';
  fraction.pop_back();
  std::string all = whole + fraction;
  if (roundUp) {
    std::size_t i = all.size();
    while (i > 0 && all[i - 1] == '9') all[--i] = '0';
    if (i == 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[i - 1];
    }
  }
  std::size_t wholeDigits = all.size() - static_cast<std::size_t>(decimals);
  std::string text = all.substr(0, wholeDigits);
  text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  if (decimals > 0) text += "." + all.substr(wholeDigits);
  return text;
}

}  // namespace

std::string FormatNumber(std::string_view mask, double value) {
  auto point = mask.find('.');
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mask.size() - point - 1);
  std::size_t width = mask.size();
  if (!std::isfinite(value)) value = 0;
  std::string text = RoundedDecimal(std::fabs(value), decimals);
  // A minus sign only when something other than zero is left after rounding.
  if (value < 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
  // A field without whole digits before the point still shows a zero before it, as BASIC does.
  if (text.size() > width) return "%" + text;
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
      double number = next < values.size() ? values[next].number : 0;
      ++next;
      out += FormatNumber(mask.substr(i, end - i), number);
      i = end;
    } else if (c == '\\') {
      std::size_t end = mask.find('\\', i + 1);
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

std::string TrimLeft(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}
