#include "catalogue_build/kat_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>
// Two paths make a record's bit masks: plain C++ and SSE2 (always there on x86-64). The plain
// one is the reference of the other; a build with VELKORA_PLAIN_PATH has only it.
#if defined(__SSE2__) && !defined(VELKORA_PLAIN_PATH)
#define KAT_SSE2 1
#include <emmintrin.h>
#endif

#include "catalogue_format/record_format.h"
#include "catalogue_format/run_length.h"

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

// The bits 0 to n - 1 (n <= 80), from a table: a shift of 128 bits by a variable count costs
// more than the load.
constexpr auto kLowBits = [] {
  std::array<Mask, kKatColumns + 1> masks{};
  for (std::size_t n = 0; n <= kKatColumns; ++n) masks[n] = (Mask{1} << n) - 1;
  return masks;
}();

[[gnu::always_inline]] inline Mask LowBits(std::size_t n) {
  return kLowBits[n];
}

#if KAT_SSE2
[[gnu::always_inline]] inline std::uint64_t Bits(__m128i comparison) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(comparison)));
}

[[gnu::always_inline]] inline __m128i Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// What a line's bytes are, one bit a column: TAB, a byte that does not stay in a record.
struct LineBits {
  Mask tabs, dropped;
};

// The bits of p[0, n) (n <= 80), one byte at a time.
inline LineBits ScanLinePlain(const char* p, std::size_t n) {
  LineBits bits{0, 0};
  for (std::size_t at = 0; at < n; ++at) {
    auto byte = static_cast<unsigned char>(p[at]);
    bits.tabs |= Mask{byte == '\t'} << at;
    bits.dropped |= Mask{!IsKeptByte(byte)} << at;
  }
  return bits;
}

#if KAT_SSE2
// The same 16 bytes at a time (the blocks reach beyond n).
[[gnu::always_inline]] inline LineBits ScanLineSse2(const char* p, std::size_t n) {
  const __m128i tab = _mm_set1_epi8('\t'), one = _mm_set1_epi8(1), top = _mm_set1_epi8(32);
  std::uint64_t tabs[2] = {0, 0}, dropped[2] = {0, 0};
  auto take = [&](const char* at, int half, int shift) {
    __m128i b = Load(at);
    __m128i isTab = _mm_cmpeq_epi8(b, tab);
    // b + 1 turns 255 into 0, so that one comparison finds 255 and 0 to 31 alike.
    __m128i plus = _mm_add_epi8(b, one);
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(plus, top), plus);
    tabs[half] |= Bits(isTab) << shift;
    dropped[half] |= Bits(_mm_andnot_si128(isTab, low)) << shift;
  };
  take(p, 0, 0);
  take(p + 16, 0, 16);
  take(p + 32, 0, 32);
  take(p + 48, 0, 48);
  take(p + 64, 1, 0);
  LineBits bits{Mask{tabs[1]} << 64 | tabs[0], Mask{dropped[1]} << 64 | dropped[0]};
  bits.tabs &= LowBits(n);
  bits.dropped &= LowBits(n);
  return bits;
}
#endif

// What a row's bytes are, one bit a column: blank, equal to the next byte.
struct RowBits {
  Mask blanks, equal;
};

// The bits of p[0, n) (n <= 80), one byte at a time.
inline RowBits ClassifyPlain(const char* p, std::size_t n) {
  RowBits bits{0, 0};
  for (std::size_t at = 0; at < n; ++at) {
    bits.blanks |= Mask{p[at] == ' '} << at;
    bits.equal |= Mask{p[at] == p[at + 1]} << at;
  }
  bits.equal &= LowBits(n) >> 1;
  return bits;
}

#if KAT_SSE2
// The same 16 bytes at a time. The byte after each one comes from the same blocks, shifted: a
// load one byte off would straddle the stores that just wrote the row, which the processor
// cannot forward to it.
[[gnu::always_inline]] inline RowBits ClassifySse2(const char* p, std::size_t n) {
  const __m128i blank = _mm_set1_epi8(' ');
  std::uint64_t blanks[2] = {0, 0}, equal[2] = {0, 0};
  // Written out block by block, so that every mask stays in a register.
  auto take = [&](__m128i b, __m128i after, int half, int at) {
    __m128i next = _mm_or_si128(_mm_srli_si128(b, 1), _mm_slli_si128(after, 15));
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
  RowBits bits{join(blanks) & LowBits(n), join(equal) & (LowBits(n) >> 1)};
  return bits;
}
#endif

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
// text (bit i: text[i] equals text[i + 1]), for [0, n) at least.
[[gnu::always_inline]] inline char* AppendCode(char* out, const char* text, std::size_t n,
                                               Mask equal) {
  equal &= LowBits(n == 0 ? 0 : n - 1);
  // Bit i of three: text[i], text[i + 1] and text[i + 2] are equal, so that a run of three or more
  // covers i. A run begins at the first bit of a stretch of them and ends two after its last.
  Mask three = equal & (equal >> 1);
  Mask starts = three & ~(three << 1);
  Mask lasts = three & ~(three >> 1);
  std::size_t from = 0;
  for (; starts != 0; starts &= starts - 1, lasts &= lasts - 1) {
    auto start = static_cast<std::size_t>(LowestBit(starts));
    auto length = static_cast<std::size_t>(LowestBit(lasts)) + 3 - start;
    CopyRowWidth(out, text + from);
    out += start - from;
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

// The record of text[0, n) (n <= 80 bytes that all stay) at out, with the masks of one path;
// row: room for the expanded TABs.
template <typename Path>
[[gnu::always_inline]] inline char* Encode(char* out, const char* text, std::size_t n, Mask tabs,
                                           char* row) {
  if (tabs != 0) {
    n = ExpandTabs(text, n, tabs, row);
    text = row;
  }
  RowBits bits = Path::Classify(text, n);
  // Trailing blanks dropped.
  Mask used = ~bits.blanks & LowBits(n);
  n = used == 0 ? 0 : static_cast<std::size_t>(HighestBit(used)) + 1;
  return AppendCode(out, text, n, bits.equal);
}

template <typename Path>
char* AppendGathered(char* out, KatLine& gathered) {
  LineBits bits = Path::ScanLine(gathered.kept, gathered.keptBytes);
  return Encode<Path>(out, gathered.kept, gathered.keptBytes, bits.tabs, gathered.row);
}

template <typename Path>
char* AppendLine(char* out, std::string_view line, KatLine& work) {
  std::size_t n = std::min(line.size(), kKatColumns);
  LineBits bits = Path::ScanLine(line.data(), n);
  if (bits.dropped != 0) {
    work.Clear();
    work.Take(line);
    return AppendGathered<Path>(out, work);
  }
  return Encode<Path>(out, line.data(), n, bits.tabs, work.row);
}

struct PlainPath {
  static LineBits ScanLine(const char* p, std::size_t n) { return ScanLinePlain(p, n); }
  static RowBits Classify(const char* p, std::size_t n) { return ClassifyPlain(p, n); }
};

#if KAT_SSE2
struct Sse2Path {
  [[gnu::always_inline]] static LineBits ScanLine(const char* p, std::size_t n) {
    return ScanLineSse2(p, n);
  }
  [[gnu::always_inline]] static RowBits Classify(const char* p, std::size_t n) {
    return ClassifySse2(p, n);
  }
};
#endif

#if KAT_SSE2
KatPath activePath = KatPath::kSse2;
#else
KatPath activePath = KatPath::kPlain;
#endif

}  // namespace

std::vector<KatPath> AvailableKatPaths() {
  std::vector<KatPath> paths{KatPath::kPlain};
#if KAT_SSE2
  paths.push_back(KatPath::kSse2);
#endif
  return paths;
}

KatPath FastestKatPath() {
  return AvailableKatPaths().back();
}

KatPath CurrentKatPath() {
  return activePath;
}

bool SelectKatPath(KatPath path) {
  auto paths = AvailableKatPaths();
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) return false;
  activePath = path;
  return true;
}

bool KatLine::Take(std::string_view piece) {
  for (char c : piece) {
    if (keptBytes == kKatColumns) return false;
    kept[keptBytes] = c;
    keptBytes += IsKeptByte(static_cast<unsigned char>(c)) ? 1 : 0;
  }
  return keptBytes < kKatColumns;
}

char* AppendKatRecord(char* out, std::string_view line, KatLine& work) {
  switch (activePath) {
#if KAT_SSE2
    case KatPath::kSse2:
      return AppendLine<Sse2Path>(out, line, work);
#endif
    default:
      return AppendLine<PlainPath>(out, line, work);
  }
}

char* AppendKatRecord(char* out, KatLine& gathered) {
  switch (activePath) {
#if KAT_SSE2
    case KatPath::kSse2:
      return AppendGathered<Sse2Path>(out, gathered);
#endif
    default:
      return AppendGathered<PlainPath>(out, gathered);
  }
}

std::string KatRecord(std::string_view text) {
  KatLine line;
  line.Take(text);
  char out[kKatRecordMaxBytes + kKatRecordSlack];
  return std::string(out, AppendKatRecord(out, line));
}
