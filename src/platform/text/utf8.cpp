#include "platform/text/utf8.h"

Utf8Sequence ReadUtf8(std::string_view bytes) {
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byteAt(0);
  if (lead < 0x80) return {Utf8Sequence::Kind::kCharacter, lead, 1};

  // The lead byte gives the length and the range of the second byte (Unicode table 3-7): E0, ED,
  // F0 and F4 narrow it, to refuse overlong forms, surrogates and what lies past U+10FFFF.
  std::size_t length = 0;
  char32_t codePoint = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Sequence::Kind::kBroken, 0, 1};  // a continuation byte, C0, C1 or F5 to FF
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Utf8Sequence::Kind::kIncomplete, 0, i};
    const unsigned char next = byteAt(i);
    if (next < low || next > high) return {Utf8Sequence::Kind::kBroken, 0, i};
    low = 0x80;
    high = 0xBF;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {Utf8Sequence::Kind::kCharacter, codePoint, length};
}

bool IsValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Plain ASCII needs no decoding.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    Utf8Sequence sequence = ReadUtf8(text.substr(at));
    if (sequence.kind != Utf8Sequence::Kind::kCharacter) return false;
    at += sequence.length;
  }
  return true;
}
