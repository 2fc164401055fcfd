/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. One glyph table gives the
 * way from byte to code point; the way back is a map built from it on first use. The string
 * functions go through these two look-ups a character at a time.
 */
#include "platform/text/cp437.h"

#include <array>
#include <unordered_map>

#include "platform/text/utf8.h"

namespace {

constexpr std::array<char32_t, 256> kGlyphs = {
#include "platform/text/cp437_table.inc"
};

const std::unordered_map<char32_t, std::uint8_t>& ReverseTable() {
  static const auto table = [] {
    std::unordered_map<char32_t, std::uint8_t> map;
    // Counts down so that the lowest byte wins when several bytes show the same glyph.
    for (int b = 255; b >= 0; --b) map[kGlyphs[b]] = static_cast<std::uint8_t>(b);
    // Added to the glyph entries: a control code and the glyph shown for it both lead to the same
    // byte.
    for (int b = 0; b < 32; ++b) map[static_cast<char32_t>(b)] = static_cast<std::uint8_t>(b);
    map[0x7F] = 0x7F;
    // Set after the loop, so a blank is byte 0x20 even if other bytes show as a space.
    map[0x20] = 0x20;
    map[0xA0] = 0xFF;
    map[0x00DF] = 0xE1;  // ß is also the Greek beta of the PC
    return map;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  return kGlyphs[byte];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint) {
  const auto& table = ReverseTable();
  auto it = table.find(codePoint);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// The lead byte tells the length, and each further byte carries six bits. U+00FC gives 0xC3 (0xC0
// | 3) and 0xBC (0x80 | 0x3C).
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (char c : text) AppendUtf8(out, kGlyphs[static_cast<unsigned char>(c)]);
  return out;
}

std::string Utf8ToCp437(std::string_view text, bool* lossy) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    Utf8Sequence sequence = ReadUtf8(text.substr(i));
    i += sequence.length;
    auto byte = sequence.kind == Utf8Sequence::Kind::kCharacter ? UnicodeToCp437(sequence.codePoint)
                                                                : std::nullopt;
    if (byte) {
      out += static_cast<char>(*byte);
    } else {
      out += '?';
      // Only ever set to true, so the caller initialises it and can gather the result of several
      // calls.
      if (lossy) *lossy = true;
    }
  }
  return out;
}

std::string operator""_cp(const char* text, std::size_t length) {
  return Utf8ToCp437(std::string_view(text, length));
}
