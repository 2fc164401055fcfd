#include "catalogue_build/latin_text.h"

#include <array>
#include <bit>
#include <cstring>

#include "platform/text/cp437_stand_ins.h"
#include "platform/text/utf8.h"

namespace {

// Where the ASCII bytes from p[at] on end (at most n): eight bytes at a time, the first byte of
// 0x80 or above in a word found from its bits (little-endian) or byte by byte.
std::size_t AsciiEnd(const unsigned char* p, std::size_t at, std::size_t n) {
  for (; at + 8 <= n; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + at, sizeof word);
    word &= 0x8080808080808080ull;
    if (word == 0) continue;
    if constexpr (std::endian::native == std::endian::little)
      return at + static_cast<std::size_t>(std::countr_zero(word)) / 8;
    break;
  }
  while (at < n && p[at] < 0x80) ++at;
  return at;
}

constexpr bool IsAsciiLetter(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Code page 437's letters: Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü, the signs
// ¢ £ ¥ ₧ ƒ among them, á í ó ú ñ Ñ.
constexpr bool IsCp437Letter(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xA5;
}

// FF (ÿ) counts for neither as well: in code page 437 it is the hard blank that DOS users typed
// as Alt+255 between words, and ÿ is no letter of a German text.
constexpr bool IsLatinLetter(unsigned char byte) {
  return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7 && byte != 0xE1 && byte != 0xFF;
}

// What each byte is a letter of, one bit a kind.
constexpr unsigned kCp437 = 1, kLatin = 2;
constexpr auto kLetterKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    kinds[byte] = static_cast<unsigned char>((IsCp437Letter(byte) ? kCp437 : 0) |
                                             (IsLatinLetter(byte) ? kLatin : 0));
  }
  return kinds;
}();

// The bytes 80 to 9F of Windows-1252 as Unicode; 0 where it leaves a byte unused.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Ends the run in hand at an ASCII byte: one of one or two bytes between two letters counts.
[[gnu::always_inline]] inline void LatinWeigher::EndRun(bool letterAfter) {
  if (runLength_ <= 2 && runAfterLetter_ && letterAfter) {
    unsigned kinds = kLetterKinds[run_[0]] & (runLength_ == 2 ? kLetterKinds[run_[1]] : 0xFFu);
    cp437Runs_ += (kinds & kCp437) != 0 ? 1 : 0;
    latinRuns_ += (kinds & kLatin) != 0 ? 1 : 0;
  }
  runLength_ = 0;
}

void LatinWeigher::Take(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t at = 0;
  while (at < n) {
    unsigned char byte = p[at];
    if (byte < 0x80) {
      if (runLength_ > 0) EndRun(IsAsciiLetter(byte));
      at = AsciiEnd(p, at + 1, n);
      previous_ = p[at - 1];
      continue;
    }
    if (runLength_ == 0) runAfterLetter_ = IsAsciiLetter(previous_);
    if (runLength_ < 2) run_[runLength_] = byte;
    ++runLength_;
    if (byte <= 0x9F) controlRange_ = true;
    // A sequence of two bytes or more needs a continuation byte next; code page 437's ß (E1)
    // before a letter is told so without decoding.
    if (!utf8Sequence_ && byte >= 0xC2 && byte <= 0xF4 && at + 1 < n &&
        (p[at + 1] & 0xC0) == 0x80) {
      Utf8Sequence sequence = ReadUtf8(bytes.substr(at));
      utf8Sequence_ = sequence.kind == Utf8Sequence::Kind::kCharacter && sequence.length >= 2;
    }
    previous_ = byte;
    ++at;
  }
}

LatinKind LatinWeigher::Kind() const {
  if (utf8Sequence_ || latinRuns_ <= cp437Runs_) return LatinKind::kNone;
  return controlRange_ ? LatinKind::kWindows1252 : LatinKind::kLatin1;
}

std::size_t AppendLatinAsCp437(std::string& out, std::string_view text, LatinKind kind,
                               std::size_t maxBytes) {
  std::string utf8;
  utf8.reserve(text.size() * 2);
  // A byte Windows-1252 leaves unused is the replacement character, which comes out as "?" and
  // is counted where it is kept, within maxBytes, like every other character replaced.
  constexpr char32_t kReplacementCharacter = 0xFFFD;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    char32_t code = byte;
    if (kind == LatinKind::kWindows1252 && byte >= 0x80 && byte <= 0x9F) {
      code = kWindows1252High[byte - 0x80];
      if (code == 0) code = kReplacementCharacter;
    }
    AppendUtf8(utf8, code);
  }
  return AppendUtf8AsCp437(out, utf8, maxBytes);
}
