#include "platform/text/cp437_stand_ins.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace {

struct StandIn {
  char32_t codePoint;
  std::string_view text;
};

// Sorted by code point. The letters of Latin Extended-A come from kLatinExtendedA below; the
// ones here have two letters.
constexpr StandIn kStandIns[] = {
    // Latin-1: the no-break space, signs, and the letters code page 437 lacks.
    {0x00A0, " "},
    {0x00A6, "|"},
    {0x00A8, "\""},
    {0x00A9, "(C)"},
    {0x00AD, "-"},
    {0x00AE, "(R)"},
    {0x00AF, "-"},
    {0x00B3, "3"},
    {0x00B4, "'"},
    {0x00B8, ","},
    {0x00B9, "1"},
    {0x00BE, "3/4"},
    {0x00C0, "A"},
    {0x00C1, "A"},
    {0x00C2, "A"},
    {0x00C3, "A"},
    {0x00C8, "E"},
    {0x00CA, "E"},
    {0x00CB, "E"},
    {0x00CC, "I"},
    {0x00CD, "I"},
    {0x00CE, "I"},
    {0x00CF, "I"},
    {0x00D0, "D"},
    {0x00D2, "O"},
    {0x00D3, "O"},
    {0x00D4, "O"},
    {0x00D5, "O"},
    {0x00D7, "x"},
    {0x00D8, "O"},
    {0x00D9, "U"},
    {0x00DA, "U"},
    {0x00DB, "U"},
    {0x00DD, "Y"},
    {0x00DE, "TH"},
    {0x00E3, "a"},
    {0x00F0, "d"},
    {0x00F5, "o"},
    {0x00F8, "o"},
    {0x00FD, "y"},
    {0x00FE, "th"},
    // Latin Extended-A and the capital sharp s.
    {0x0132, "IJ"},
    {0x0133, "ij"},
    {0x0152, "OE"},
    {0x0153, "oe"},
    {0x1E9E, "SS"},
    // The typographic spaces, hyphens and dashes, quotes, bullet, ellipsis, primes.
    {0x2002, " "},
    {0x2003, " "},
    {0x2004, " "},
    {0x2005, " "},
    {0x2006, " "},
    {0x2007, " "},
    {0x2008, " "},
    {0x2009, " "},
    {0x200A, " "},
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2015, "-"},
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201A, "'"},
    {0x201B, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, "\""},
    {0x201F, "\""},
    {0x2022, "o"},
    {0x2026, "..."},
    {0x202F, " "},
    {0x2032, "'"},
    {0x2033, "\""},
    {0x2039, "<"},
    {0x203A, ">"},
    // Euro, trade mark, arrows, minus.
    {0x20AC, "EUR"},
    {0x2122, "(TM)"},
    {0x2190, "<-"},
    {0x2192, "->"},
    {0x2212, "-"},
};

// U+0100 to U+017F, the letters of central and eastern Europe, as their letter without the mark;
// '?' where kStandIns has two letters.
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "Ii??JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "Oo??RrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";
static_assert(kLatinExtendedA.size() == 0x80);

constexpr bool SortedByCodePoint() {
  for (std::size_t i = 1; i < std::size(kStandIns); ++i)
    if (kStandIns[i - 1].codePoint >= kStandIns[i].codePoint) return false;
  return true;
}
static_assert(SortedByCodePoint());

std::optional<std::string_view> StandInFor(char32_t codePoint) {
  const StandIn* end = std::end(kStandIns);
  const StandIn* at = std::lower_bound(
      std::begin(kStandIns), end, codePoint,
      [](const StandIn& standIn, char32_t wanted) { return standIn.codePoint < wanted; });
  if (at != end && at->codePoint == codePoint) return at->text;
  if (codePoint >= 0x0100 && codePoint < 0x0180)
    return kLatinExtendedA.substr(codePoint - 0x0100, 1);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> StandInText(char32_t codePoint) {
  if (auto text = StandInFor(codePoint)) return std::string(*text);
  return std::nullopt;
}

namespace {

// For each combining mark, the letters it goes on and the Latin-1 letters they make.
struct MarkedLetters {
  char32_t mark;
  std::string_view bases;
  std::u32string_view composed;
};
constexpr MarkedLetters kMarkedLetters[] = {
    {0x0300, "AEIOUaeiou", U"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
    {0x0301, "AEIOUYaeiouy",
     U"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
    {0x0302, "AEIOUaeiou", U"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
    {0x0303, "ANOano", U"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
    {0x0308, "AEIOUaeiouy", U"\u00C4\u00CB\u00CF\u00D6\u00DC\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"},
    {0x030A, "Aa", U"\u00C5\u00E5"},
    {0x0327, "Cc", U"\u00C7\u00E7"},
};

// The code page 437 byte of each code point below U+2600 (where all but a few of its characters
// lie) that it holds outside the control bytes, 0 for none: a look-up per character, not a search.
constexpr char32_t kTableEnd = 0x2600;
const std::array<std::uint8_t, kTableEnd>& Cp437Bytes() {
  static const auto table = [] {
    std::array<std::uint8_t, kTableEnd> bytes{};
    for (char32_t codePoint = 0x80; codePoint < kTableEnd; ++codePoint) {
      auto cp437 = UnicodeToCp437(codePoint);
      if (cp437 && *cp437 >= 32 && *cp437 != 255) bytes[codePoint] = *cp437;
    }
    return bytes;
  }();
  return table;
}

// The byte for a character beyond ASCII, or nothing.
std::optional<std::uint8_t> StoredByte(char32_t codePoint) {
  if (codePoint < kTableEnd) {
    std::uint8_t byte = Cp437Bytes()[codePoint];
    return byte != 0 ? std::optional<std::uint8_t>(byte) : std::nullopt;
  }
  auto cp437 = UnicodeToCp437(codePoint);
  if (cp437 && *cp437 >= 32 && *cp437 != 255) return cp437;
  return std::nullopt;
}

// How many bytes at the start of text are ASCII, eight at a time.
std::size_t AsciiRun(std::string_view text) {
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace

bool IsCombiningMark(char32_t codePoint) {
  return codePoint >= 0x0300 && codePoint <= 0x036F;
}

std::optional<char32_t> ComposedLetter(char base, char32_t mark) {
  for (const MarkedLetters& row : kMarkedLetters) {
    if (row.mark != mark) continue;
    std::size_t at = row.bases.find(base);
    if (at == std::string_view::npos) return std::nullopt;
    return row.composed[at];
  }
  return std::nullopt;
}

std::size_t AppendUtf8AsCp437(std::string& out, std::string_view utf8, std::size_t maxBytes) {
  const std::size_t limit =
      maxBytes > std::string::npos - out.size() ? std::string::npos : out.size() + maxBytes;
  out.reserve(std::min(limit, out.size() + utf8.size()));
  std::size_t replaced = 0;
  std::size_t at = 0;
  // A mark on the ASCII letter before: the one letter they make, when code page 437 has it.
  // Any other mark is a character it lacks, as ever, so that each character still gives a byte
  // of its own.
  bool afterAscii = false;  // the last character appended was ASCII, as itself
  auto composes = [&](const Utf8Sequence& sequence) {
    if (sequence.kind != Utf8Sequence::Kind::kCharacter || !IsCombiningMark(sequence.codePoint) ||
        !afterAscii)
      return false;
    auto composed = ComposedLetter(out.back(), sequence.codePoint);
    auto stored = composed ? StoredByte(*composed) : std::nullopt;
    if (stored) out.back() = static_cast<char>(*stored);
    return stored.has_value();
  };
  while (at < utf8.size()) {
    if (out.size() >= limit) {
      // The last letter taken keeps its mark.
      if (static_cast<unsigned char>(utf8[at]) >= 0x80) {
        Utf8Sequence sequence = ReadUtf8(utf8.substr(at));
        if (composes(sequence)) at += sequence.length;
      }
      break;
    }
    // Plain ASCII is itself, taken a stretch at a time.
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      std::size_t run = std::min(AsciiRun(utf8.substr(at)), limit - out.size());
      out.append(utf8.data() + at, run);
      at += run;
      afterAscii = run > 0;
      continue;
    }
    Utf8Sequence sequence = ReadUtf8(utf8.substr(at));
    at += sequence.length;
    const bool composed = composes(sequence);
    afterAscii = false;
    if (composed) continue;
    if (sequence.kind == Utf8Sequence::Kind::kCharacter) {
      // A character is taken as itself when code page 437 has it outside the control bytes.
      if (auto stored = StoredByte(sequence.codePoint)) {
        out += static_cast<char>(*stored);
        continue;
      }
    }
    ++replaced;
    std::string_view standIn = "?";
    if (sequence.kind == Utf8Sequence::Kind::kCharacter)
      standIn = StandInFor(sequence.codePoint).value_or("?");
    out.append(standIn.substr(0, limit - out.size()));
  }
  return replaced;
}
