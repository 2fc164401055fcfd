#include "build/text_conversion.h"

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
std::string SourceLine;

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
const std::string kBlankRow(kScreenColumns, ' ');

using RowCells = std::array<char, kRecordColumns>;

// Copies a short stretch; the library call costs more than the copy for a record's few bytes.
void CopyShort(char* to, const char* from, std::size_t length) {
#if defined(__SSE2__)
  for (; length >= 16; length -= 16, to += 16, from += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#endif
  for (; length > 0; --length) *to++ = *from++;
}

// The first TAB in [p, end), or end. Records are short: an inline search beats a library call.
const char* FindTab(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t');
  for (; end - p >= 16; p += 16) {
    int hits = _mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), tab));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; p < end; ++p)
    if (*p == '\t') return p;
  return end;
}

// The cleaned text as row 23 shows it: TABs to the stops 9, 17, 25, ..., text beyond column 80
// lost. Returns the columns in use once trailing blanks are dropped.
std::size_t ExpandTabs(std::string_view cleaned, RowCells& row) {
  row.fill(' ');
  std::size_t column = 0;
  const char* p = cleaned.data();
  const char* end = p + cleaned.size();
  while (p < end && column < row.size()) {
    const char* tab = FindTab(p, end);
    std::size_t length = std::min(static_cast<std::size_t>(tab - p), row.size() - column);
    CopyShort(row.data() + column, p, length);
    column += length;
    if (tab == end) break;
    column = (column / kTabWidth + 1) * kTabWidth;  // the blanks are there already
    p = tab + 1;
  }
  column = std::min(column, row.size());
  while (column > 0 && row[column - 1] == ' ') --column;
  return column;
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
    CopyShort(to, p, static_cast<std::size_t>(run - p));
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
  std::string cleaned;
  for (char c : line) {
    if (cleaned.size() == kRecordColumns) break;
    if (kKeptBytes[static_cast<unsigned char>(c)]) cleaned += c;
  }
  RowCells row;
  std::size_t used = ExpandTabs(cleaned, row);
  std::string record;
  AppendShortened(record, std::string_view(row.data(), used));
  record += kTerminator;
  return record;
}

bool ConvertTextFile(int n) {
  const std::string& name = FileTable[n][0];
  ClearScreen();
  PutText(21, 1, "QUELLE...[" + name + ".TXT]");
  PutText(22, 1, std::string(kScreenColumns, '-'));
  // Row 24 is blanked for every record in the original; nothing else writes it, so once is the
  // same.
  PutText(24, 1, kBlankRow);
  // The file's name shows while its first lines are read, however long they take.
  if (ProgressDueNow()) PresentNow();

  int count = 0;
  RecordBuffer.clear();
  RowCells row;
  DosTextReader source;
  if (source.Open(ProgramDir + name + ".TXT")) {
    while (!source.AtEnd() && count < kMaxRecords) {
      ++count;
      source.ReadLine(SourceLine, kRecordColumns, kKeptBytes);
      std::string_view text = SourceLine;
      bool expanded = FindTab(text.data(), text.data() + text.size()) != text.data() + text.size();
      if (expanded) text = std::string_view(row.data(), ExpandTabs(SourceLine, row));
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      AppendShortened(RecordBuffer, text);
      RecordBuffer += kTerminator;
      if (ProgressDue()) {
        if (!expanded) ExpandTabs(SourceLine, row);
        PutCounter(21, 25, "Lade Satz:", count, "");
        // Row 23 shows the record as it is stored: its cleaned text and blanks.
        PutText(23, 1, std::string_view(row.data(), row.size()));
        PresentNow();
      }
    }
    source.Close();
  }
  if (count > 0) PutCounter(21, 25, "Lade Satz:", count, "");
  FileTable[n][1] = ZeroPad4(n).substr(1);
  FileTable[n][2] = NumberText(static_cast<long long>(count));
  PutText(21, 41, "/ ZIEL...[" + FileTable[n][1] + ".KAT]");

  // The old file is deleted and a new one made, rather than the old one truncated: rewriting a
  // truncated file makes the host file system flush it at once.
  const std::string target = ProgramDir + FileTable[n][1] + ".KAT";
  DosDeleteFile(target);
  if (count > 0) PutCounter(21, 60, "Schreibe Satz:", count, "    ");
  bool written = DosWriteFile(target, RecordBuffer);
  // A short KAT file must not reach a diskette.
  if (!written) DosDeleteFile(target);
  PutText(23, 1, kBlankRow);
  PutText(24, 1, kBlankRow);
  return written;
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
    while (!listing.AtEnd() && listing.ReadLine(line, 256)) {
      auto name = ListedName(line);
      if (!name) continue;
      // A line that names no file that opens (a message of the command processor, a folder, a
      // file without read rights) is skipped.
      const std::string source = ProgramDir + *name + ".TXT";
      DosTextReader probe;
      if (!DosFileLength(source) || !probe.Open(source)) continue;
      probe.Close();
      if (FileCount == kMaxFiles) {
        ++leftOut;
        continue;
      }
      ++FileCount;
      FileTable[FileCount][0] = *name;
      FileTable[FileCount][1] = ZeroPad4(FileCount).substr(1);
      if (!ConvertTextFile(FileCount)) {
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
