#include "catalogue_build/kat_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue_format/record_format.h"
#include "catalogue_format/run_length.h"

const std::array<bool, 256> kKeptBytes = [] {
  std::array<bool, 256> keep{};
  for (int byte = 0; byte < 256; ++byte)
    keep[byte] = !(byte <= 8 || (byte >= 10 && byte <= 31) || byte == 255);
  return keep;
}();

namespace {

constexpr int kTabWidth = 8;

// A line of a record has at most 80 bytes, so each property of its bytes (TAB, blank, equal to
// the next) fits in one 128-bit mask, made 16 bytes at a time; the TABs, the runs and the end are
// then found by counting bits instead of by branching on every byte. The buffers have room
// behind the 80 columns, so that a stretch is always copied as a whole row's width and masks are
// made from whole blocks.

__extension__ using Mask = unsigned __int128;

[[gnu::always_inline]] inline int LowestBit(Mask mask) {
  auto low = static_cast<std::uint64_t>(mask);
  return low != 0 ? __builtin_ctzll(low)
                  : 64 + __builtin_ctzll(static_cast<std::uint64_t>(mask >> 64));
}

[[gnu::always_inline]] inline int HighestBit(Mask mask) {
  auto high = static_cast<std::uint64_t>(mask >> 64);
  return high != 0 ? 127 - __builtin_clzll(high)
                   : 63 - __builtin_clzll(static_cast<std::uint64_t>(mask));
}

// The bits 0 to n - 1 (n <= 80).
[[gnu::always_inline]] inline Mask LowBits(std::size_t n) {
  return (Mask{1} << n) - 1;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline std::uint64_t Bits(__m128i comparison) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(comparison)));
}

[[gnu::always_inline]] inline __m128i Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// What a row's bytes are, one bit a column: TAB, blank, equal to the next byte.
struct RowBits {
  Mask tabs, blanks, equal;
};

// The bits of p[0, n) (n <= 80). The byte after each one comes from the same aligned blocks,
// shifted: a load one byte off would straddle the stores that just wrote the row, which the
// processor cannot forward to it.
[[gnu::always_inline]] inline RowBits Classify(const char* p, std::size_t n) {
  Mask inRow = LowBits(n);
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t'), blank = _mm_set1_epi8(' ');
  std::uint64_t tabs[2] = {0, 0}, blanks[2] = {0, 0}, equal[2] = {0, 0};
  // Written out block by block, so that every mask stays in a register.
  auto take = [&](__m128i b, __m128i after, int half, int at) {
    __m128i next = _mm_or_si128(_mm_srli_si128(b, 1), _mm_slli_si128(after, 15));
    tabs[half] |= Bits(_mm_cmpeq_epi8(b, tab)) << at;
    blanks[half] |= Bits(_mm_cmpeq_epi8(b, blank)) << at;
    equal[half] |= Bits(_mm_cmpeq_epi8(b, next)) << at;
  };
  __m128i b0 = Load(p), b1 = Load(p + 16), b2 = Load(p + 32), b3 = Load(p + 48), b4 = Load(p + 64),
          b5 = Load(p + 80);
  take(b0, b1, 0, 0);
  take(b1, b2, 0, 16);
  take(b2, b3, 0, 32);
  take(b3, b4, 0, 48);
  take(b4, b5, 1, 0);
  auto join = [](const std::uint64_t(&halves)[2]) { return Mask{halves[1]} << 64 | halves[0]; };
  RowBits bits{join(tabs), join(blanks), join(equal)};
#else
  RowBits bits{0, 0, 0};
  for (std::size_t at = 0; at < kKatColumns; ++at) {
    bits.tabs |= Mask{p[at] == '\t'} << at;
    bits.blanks |= Mask{p[at] == ' '} << at;
    bits.equal |= Mask{p[at] == p[at + 1]} << at;
  }
#endif
  bits.tabs &= inRow;
  bits.blanks &= inRow;
  bits.equal &= inRow >> 1;
  return bits;
}

void CopyRowWidth(char* to, const char* from) {
  std::memcpy(to, from, kKatColumns);
}

// The cleaned bytes (at most 80) as row 23 shows them: each TAB to the next of the stops 9, 17,
// 25, ..., text beyond column 80 lost. Returns the columns written, at most 80.
[[gnu::always_inline]] inline std::size_t ExpandTabs(const char* cleaned, std::size_t n, Mask tabs,
                                                     char* row) {
  static const char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::size_t column = 0, from = 0;
  for (; tabs != 0; tabs &= tabs - 1) {
    auto tab = static_cast<std::size_t>(LowestBit(tabs));
    CopyRowWidth(row + column, cleaned + from);
    column += tab - from;
    if (column >= kKatColumns) return kKatColumns;
    std::memcpy(row + column, kBlanks, sizeof kBlanks);
    column = (column / kTabWidth + 1) * kTabWidth;
    from = tab + 1;
  }
  CopyRowWidth(row + column, cleaned + from);
  return std::min(column + (n - from), kKatColumns);
}

// Writes the run-length code of text[0, n) (n <= 80, no trailing blank) and the terminator at
// out, which has kKatRecordSlack bytes of room behind them; returns the end. equal: the bits of
// text, for [0, n) at least. A run of three or more equal characters begins where a byte equals
// the next two and not the one before.
[[gnu::always_inline]] inline char* AppendCode(char* out, const char* text, std::size_t n,
                                               Mask equal) {
  equal &= LowBits(n) >> 1;
  Mask runs = equal & (equal >> 1) & ~(equal << 1);
  std::size_t from = 0;
  for (; runs != 0; runs &= runs - 1) {
    auto start = static_cast<std::size_t>(LowestBit(runs));
    CopyRowWidth(out, text + from);
    out += start - from;
    auto length = static_cast<std::size_t>(LowestBit(~(equal >> start))) + 1;
    char c = text[start];
    bool isLong = length >= 32;
    out[0] = isLong ? static_cast<char>(kLongRunMarker) : static_cast<char>(length);
    out[1] = isLong ? static_cast<char>(length) : c;
    out[2] = c;
    out += isLong ? 3 : 2;
    from = start + length;
  }
  CopyRowWidth(out, text + from);
  out += n - from;
  *out++ = kRecordEnd;
  return out;
}

}  // namespace

char* AppendKatRecord(char* out, KatLine& line) {
  std::size_t n = line.keptBytes;
  RowBits bits = Classify(line.kept, n);
  const char* shown = line.kept;
  if (bits.tabs != 0) {
    n = ExpandTabs(line.kept, n, bits.tabs, line.row);
    shown = line.row;
    bits = Classify(line.row, n);
  }
  // Trailing blanks dropped.
  Mask used = ~bits.blanks & LowBits(n);
  n = used == 0 ? 0 : static_cast<std::size_t>(HighestBit(used)) + 1;
  return AppendCode(out, shown, n, bits.equal);
}

std::string KatRecord(std::string_view text) {
  KatLine line;
  for (std::size_t i = 0; i < text.size() && line.keptBytes < kKatColumns; ++i)
    if (kKeptBytes[static_cast<unsigned char>(text[i])]) line.kept[line.keptBytes++] = text[i];
  char out[kKatRecordMaxBytes + kKatRecordSlack];
  return std::string(out, AppendKatRecord(out, line));
}
