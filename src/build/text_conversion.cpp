#include "build/text_conversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/command.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "shell/parameters.h"
#include "ui/screen.h"

std::array<std::array<std::string, 3>, kMaxFiles + 1> FileTable;
int FileCount = 0;

namespace {

// The lines of the file being converted, already cleaned: only the first 80 bytes left after
// dropping control bytes and 255 can reach the KAT file, so a record never holds more, however
// long its source line is. Reused for every file.
std::array<std::string, kMaxRecords + 1> RecordBuffer;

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

// The cleaned text as row 23 shows it: TABs to the stops 9, 17, 25, ..., text beyond column 80
// lost. Returns the columns in use once trailing blanks are dropped.
std::size_t ExpandTabs(std::string_view cleaned, RowCells& row) {
  row.fill(' ');
  std::size_t column = 0;
  for (char c : cleaned) {
    if (column >= row.size()) break;
    if (c == '\t') {
      column = (column / kTabWidth + 1) * kTabWidth;
    } else {
      row[column++] = c;
    }
  }
  std::size_t used = std::min(column, row.size());
  while (used > 0 && row[used - 1] == ' ') --used;
  return used;
}

// Appends the run-length form of text: maximal runs from left to right, 3 to 31 as count and
// character, 32 and more as 2, count, character. A run longer than one count byte can hold is
// coded as consecutive pieces of at most 255.
void AppendShortened(std::string& out, std::string_view text) {
  std::size_t p = 0;
  while (p < text.size()) {
    char c = text[p];
    std::size_t k = 1;
    while (p + k < text.size() && text[p + k] == c) ++k;
    p += k;
    while (k > 0) {
      std::size_t piece = std::min(k, kLongestCount);
      if (piece <= 2) {
        out.append(piece, c);
      } else if (piece <= 31) {
        out += static_cast<char>(piece);
        out += c;
      } else {
        out += static_cast<char>(kLongRunMarker);
        out += static_cast<char>(piece);
        out += c;
      }
      k -= piece;
    }
  }
}

// label, the number with one leading blank, tail: the progress counters of row 21, built
// without allocating, since they are written once per record.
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

  int count = 0;
  DosTextReader source;
  if (source.Open(ProgramDir + name + ".TXT")) {
    while (!source.AtEnd() && count < kMaxRecords) {
      ++count;
      PutCounter(21, 25, "Lade Satz:", count, "");
      source.ReadLine(RecordBuffer[count], kRecordColumns, kKeptBytes);
    }
    source.Close();
  }
  FileTable[n][1] = ZeroPad4(n).substr(1);
  FileTable[n][2] = NumberText(static_cast<long long>(count));
  PutText(21, 41, "/ ZIEL...[" + FileTable[n][1] + ".KAT]");

  const std::string target = ProgramDir + FileTable[n][1] + ".KAT";
  DosDeleteFile(target);
  // Row 24 is blanked once per record in the original; nothing else writes it, so once is the same.
  PutText(24, 1, kBlankRow);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * 48);
  RowCells row;
  for (int i = 1; i <= count; ++i) {
    PutCounter(21, 60, "Schreibe Satz:", i, "    ");
    std::size_t used = ExpandTabs(RecordBuffer[i], row);
    // Row 23 shows the record as it is stored; one pass writes text and blanks.
    PutText(23, 1, std::string_view(row.data(), row.size()));
    AppendShortened(bytes, std::string_view(row.data(), used));
    bytes += kTerminator;
  }
  bool written = DosWriteFile(target, bytes);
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
      // A line that names no file (a message of the command processor, a folder) is skipped.
      if (!DosFileLength(ProgramDir + *name + ".TXT")) continue;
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
