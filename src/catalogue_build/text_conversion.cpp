#include "catalogue_build/text_conversion.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/command.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "shell/parameters.h"
#include "ui/screen.h"

std::array<std::array<std::string, 3>, kMaxFiles + 1> FileTable;
int FileCount = 0;

namespace {

// The records of the file being converted, in the form they are stored in: each line is
// cleaned, shortened and terminated as it is read, so that only what reaches the KAT file is
// held (at most 81 bytes a record, however long the line), in one buffer that is written with
// one operation once the source is closed. Reused for every file.
std::string RecordBuffer;

// Bytes that stay in a record: everything but 0 to 8, 10 to 31 and 255 (TAB stays).
constexpr std::array<bool, 256> kKeptBytes = [] {
  std::array<bool, 256> keep{};
  for (int byte = 0; byte < 256; ++byte)
    keep[byte] = !(byte <= 8 || (byte >= 10 && byte <= 31) || byte == 255);
  return keep;
}();

constexpr char kTerminator = static_cast<char>(255);
constexpr int kTabWidth = 8;
constexpr int kLongRunMarker = 2;
constexpr std::size_t kLongestCount = 255;  // a count is one byte
constexpr std::size_t kColumns = kRecordColumns;
const std::string kBlankRow(kScreenColumns, ' ');

// ---- One record, by bit masks over its at most 80 columns ---------------------------------------
// A line of a record has at most 80 bytes, so each property of its bytes (TAB, blank, equal to
// the next) fits in one 128-bit mask, made 16 bytes at a time; the TABs, the runs and the end are
// then found by counting bits instead of by branching on every byte. The buffers have room
// behind the 80 columns, so that a stretch is always copied as a whole row's width and masks are
// made from whole blocks.

__extension__ using Mask = unsigned __int128;

constexpr std::size_t kCellRoom = 2 * kColumns + 32;
struct Cells {
  alignas(16) char bytes[kCellRoom];
};

// Room a record needs in the output behind its code: a stretch is copied a row's width at once.
constexpr std::size_t kRecordSlack = 2 * kColumns;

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
  for (std::size_t at = 0; at < kColumns; ++at) {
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
  std::memcpy(to, from, kColumns);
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
    if (column >= kColumns) return kColumns;
    std::memcpy(row + column, kBlanks, sizeof kBlanks);
    column = (column / kTabWidth + 1) * kTabWidth;
    from = tab + 1;
  }
  CopyRowWidth(row + column, cleaned + from);
  return std::min(column + (n - from), kColumns);
}

// Writes the run-length code of text[0, n) (n <= 80, no trailing blank) and the terminator at
// out, which has kRecordSlack bytes of room behind them; returns the end. equal: the bits of
// text, for [0, n) at least. A run of three or more equal characters begins where a byte equals
// the next two and not the one before.
[[gnu::always_inline]] inline char* AppendRecord(char* out, const char* text, std::size_t n,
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
  *out++ = kTerminator;
  return out;
}

// Cleaned bytes (at most 80, in cleaned) to the record's code at out; row is room for the
// expanded TABs. Returns the end of the code, and in text and length the row as shown.
[[gnu::always_inline]] inline char* StoreRecord(char* out, const char* cleaned, std::size_t n,
                                                char* row, const char** text, std::size_t* length) {
  RowBits bits = Classify(cleaned, n);
  const char* shown = cleaned;
  if (bits.tabs != 0) {
    n = ExpandTabs(cleaned, n, bits.tabs, row);
    shown = row;
    bits = Classify(row, n);
  }
  // Trailing blanks dropped.
  Mask used = ~bits.blanks & LowBits(n);
  n = used == 0 ? 0 : static_cast<std::size_t>(HighestBit(used)) + 1;
  *text = shown;
  *length = n;
  return AppendRecord(out, shown, n, bits.equal);
}

// The first place in [p, end) where three equal characters begin, or end.
const char* FindRunOfThree(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 18) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  for (; end - p >= 3; ++p)
    if (p[0] == p[1] && p[1] == p[2]) return p;
  return end;
}

// Appends the run-length form of text: maximal runs from left to right, 3 to 31 as count and
// character, 32 and more as 2, count, character; shorter runs stay as they are. A run longer
// than one count byte can hold is coded as consecutive pieces of at most 255. The code is never
// longer than the text.
void AppendShortened(std::string& out, std::string_view text) {
  std::size_t start = out.size();
  out.resize(start + text.size());
  char* to = out.data() + start;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // A run of three begins at the first place where three equal characters stand; everything
    // before it is literal (runs of one or two).
    const char* run = FindRunOfThree(p, end);
    std::memcpy(to, p, static_cast<std::size_t>(run - p));
    to += run - p;
    if (run == end) break;
    char c = *run;
    p = run + 3;
    while (p < end && *p == c) ++p;
    std::size_t k = static_cast<std::size_t>(p - run);
    while (k > 0) {
      std::size_t piece = std::min(k, kLongestCount);
      if (piece <= 2) {
        *to++ = c;
        if (piece == 2) *to++ = c;
      } else if (piece <= 31) {
        *to++ = static_cast<char>(piece);
        *to++ = c;
      } else {
        *to++ = static_cast<char>(kLongRunMarker);
        *to++ = static_cast<char>(piece);
        *to++ = c;
      }
      k -= piece;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

// label, the number with one leading blank, tail: the progress counters of row 21.
void PutCounter(int row, int column, std::string_view label, int number, std::string_view tail) {
  char text[64];
  std::size_t length = label.size();
  std::memcpy(text, label.data(), length);
  text[length++] = ' ';
  auto end = std::to_chars(text + length, text + 32, number).ptr;
  length = static_cast<std::size_t>(end - text);
  std::memcpy(text + length, tail.data(), tail.size());
  length += tail.size();
  PutText(row, column, std::string_view(text, length));
}

// The progress rows are for the eye: a display shows them about 30 times a second, so they are
// brought up to date at that pace (and at the end of each pass) rather than once per record,
// which would cost more than the conversion itself.
std::chrono::steady_clock::time_point lastProgress{};

bool ProgressDueNow() {
  auto now = std::chrono::steady_clock::now();
  if (now - lastProgress < std::chrono::milliseconds(33)) return false;
  lastProgress = now;
  return true;
}

// Per record: the clock is read only every 64 records.
bool ProgressDue() {
  static unsigned calls = 0;
  return (++calls & 63) == 0 && ProgressDueNow();
}

void ShowFailure(const std::string& what) {
  ClearScreen();
  EndLine();
  WriteLine(what);
  WriteLine("(Datenträger voll oder schreibgeschützt?)"_cp);
  WriteLine("Es werden keine Disketten erstellt."_cp);
  EndLine();
  WriteLine("Weiter mit RETURN..."_cp);
  WaitKey("\r");
}

}  // namespace

std::string ZeroPad4(int number) {
  long long magnitude = number < 0 ? -static_cast<long long>(number) : number;
  std::string digits = "0000" + std::to_string(magnitude);
  return digits.substr(digits.size() - 4);
}

void ShortenRecord(std::string& text) {
  std::string result;
  result.reserve(text.size());
  AppendShortened(result, text);
  text = std::move(result);
}

std::optional<std::string> ListedName(std::string_view line) {
  if (line.empty() || static_cast<unsigned char>(line[0]) <= 32) return std::nullopt;
  return std::string(line.substr(0, line.find(' ')));
}

std::string KatRecord(std::string_view line) {
  Cells cleaned{}, row{};  // read in whole blocks, so never left undefined
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size() && n < kColumns; ++i)
    if (kKeptBytes[static_cast<unsigned char>(line[i])]) cleaned.bytes[n++] = line[i];
  char out[kColumns + 1 + kRecordSlack];
  const char* shown = nullptr;
  std::size_t length = 0;
  char* end = StoreRecord(out, cleaned.bytes, n, row.bytes, &shown, &length);
  return std::string(out, end);
}

namespace {

// Converts the open source of FileTable row n into its KAT file, with the progress rows 21 to
// 24. Returns false when the KAT file could not be written completely.
bool ConvertOpenSource(int n, DosTextReader& source) {
  static const LineFilter kFilter(kKeptBytes);
  const std::string& name = FileTable[n][0];
  ClearScreen();
  PutText(21, 1, "QUELLE...[" + name + ".TXT]");
  PutText(22, 1, std::string(kScreenColumns, '-'));
  // Row 24 is blanked for every record in the original; nothing else writes it, so once is the
  // same.
  PutText(24, 1, kBlankRow);
  // The file's name shows while its first lines are read, however long they take.
  if (ProgressDueNow()) PresentNow();

  RecordBuffer.resize(static_cast<std::size_t>(kMaxRecords) * (kColumns + 1) + kRecordSlack);
  char* out = RecordBuffer.data();
  int count = 0;
  Cells cleaned{}, row{};  // read in whole blocks, so never left undefined
  while (count < kMaxRecords) {
    auto kept = source.ReadLineInto(cleaned.bytes, kColumns, kFilter);
    if (!kept) break;
    ++count;
    const char* shown = nullptr;
    std::size_t length = 0;
    out = StoreRecord(out, cleaned.bytes, *kept, row.bytes, &shown, &length);
    if (ProgressDue()) {
      PutCounter(21, 25, "Lade Satz:", count, "");
      // Row 23 shows the record as it is stored: its cleaned text and blanks.
      char shownRow[kColumns];
      std::memcpy(shownRow, shown, length);
      std::memset(shownRow + length, ' ', kColumns - length);
      PutText(23, 1, std::string_view(shownRow, kColumns));
      PresentNow();
    }
  }
  source.Close();
  if (count > 0) PutCounter(21, 25, "Lade Satz:", count, "");
  FileTable[n][1] = ZeroPad4(n).substr(1);
  FileTable[n][2] = NumberText(static_cast<long long>(count));
  PutText(21, 41, "/ ZIEL...[" + FileTable[n][1] + ".KAT]");

  // The old file is deleted and a new one made, rather than the old one truncated: rewriting a
  // truncated file makes the host file system flush it at once.
  const std::string target = ProgramDir + FileTable[n][1] + ".KAT";
  DosDeleteFile(target);
  if (count > 0) PutCounter(21, 60, "Schreibe Satz:", count, "    ");
  std::string_view records(RecordBuffer.data(),
                           static_cast<std::size_t>(out - RecordBuffer.data()));
  bool written = DosWriteFile(target, records);
  // A short KAT file must not reach a diskette.
  if (!written) DosDeleteFile(target);
  PutText(23, 1, kBlankRow);
  PutText(24, 1, kBlankRow);
  return written;
}

}  // namespace

bool ConvertTextFile(int n) {
  DosTextReader source;
  source.Open(ProgramDir + FileTable[n][0] + ".TXT");
  return ConvertOpenSource(n, source);
}

bool ConvertTextFiles() {
  FileCount = 0;
  WriteLine("Ich lege ein Inhaltsverzeichnis der [.TXT] Dateien an..."_cp);
  EndLine();
  const std::string listingPath = ProgramDir + "VELKORA.DIR";
  RunShell("DIR " + ProgramDir + "*.TXT > " + listingPath);

  std::string failure;
  int leftOut = 0;
  DosTextReader listing;
  if (!listing.Open(listingPath)) {
    failure = "Das Inhaltsverzeichnis " + listingPath + " konnte nicht angelegt werden."_cp;
  } else {
    std::string line;
    DosTextReader source;
    while (!listing.AtEnd() && listing.ReadLine(line, 256)) {
      auto name = ListedName(line);
      if (!name) continue;
      // A line that names no file that opens (a message of the command processor, a folder, a
      // file without read rights) is skipped.
      if (!source.Open(ProgramDir + *name + ".TXT")) continue;
      if (FileCount == kMaxFiles) {
        source.Close();
        ++leftOut;
        continue;
      }
      ++FileCount;
      FileTable[FileCount][0] = *name;
      FileTable[FileCount][1] = ZeroPad4(FileCount).substr(1);
      if (!ConvertOpenSource(FileCount, source)) {
        failure = "Die Datei " + ProgramDir + FileTable[FileCount][1] +
                  ".KAT konnte nicht vollständig geschrieben werden."_cp;
        break;
      }
    }
    listing.Close();
  }
  DosDeleteFile(listingPath);
  if (!failure.empty()) {
    ShowFailure(failure);
    return false;
  }
  ClearScreen();
  EndLine();
  WriteLine("So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt..."_cp);
  if (leftOut > 0) {
    WriteLine("Höchstens 300 Dateien: "_cp + std::to_string(leftOut) +
              " [.TXT] Dateien sind nicht umgeformt."_cp);
  }
  EndLine();
  return true;
}
