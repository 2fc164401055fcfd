#include "catalogue_build/text_conversion.h"

#include <charconv>
#include <cstring>

#include "catalogue_build/kat_record.h"
#include "catalogue_format/run_length.h"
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

const std::string kBlankRow(kScreenColumns, ' ');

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

std::optional<std::string> ListedName(std::string_view line) {
  if (line.empty() || static_cast<unsigned char>(line[0]) <= 32) return std::nullopt;
  return std::string(line.substr(0, line.find(' ')));
}

namespace {

// Reads the next line of source and writes its record at out; returns the end of the record, or
// nullptr at the end of the data. A line in one piece (nearly every line) is encoded where it
// lies; one that goes on beyond the bytes at hand is gathered first.
char* AppendNextRecord(char* out, DosTextReader& source, KatLine& work) {
  static_assert(DosTextReader::kReadAhead >= kKatReadAhead);
  std::string_view piece;
  bool lineEnds = false;
  if (!source.ReadLineBytes(piece, lineEnds)) return nullptr;
  if (lineEnds) return AppendKatRecord(out, piece, work);
  work.Clear();
  bool keeping = work.Take(piece);
  while (!lineEnds && source.ReadLineBytes(piece, lineEnds))
    if (keeping) keeping = work.Take(piece);
  return AppendKatRecord(out, work);
}

// Converts the open source of FileTable row n into its KAT file, with the progress rows 21 to
// 24. Returns false when the KAT file could not be written completely.
bool ConvertOpenSource(int n, DosTextReader& source) {
  const std::string& name = FileTable[n][0];
  ClearScreen();
  PutText(21, 1, "QUELLE...[" + name + ".TXT]");
  PutText(22, 1, std::string(kScreenColumns, '-'));
  // Row 24 is blanked for every record in the original; nothing else writes it, so once is the
  // same.
  PutText(24, 1, kBlankRow);
  // The file's name shows while its first lines are read, however long they take.
  if (PresentOverdue()) PresentNow();

  // The progress rows are for the eye: they are brought up to date at the display's pace (and
  // at the end of each pass) rather than once per record, which would cost more than the
  // conversion itself.
  RecordBuffer.resize(static_cast<std::size_t>(kMaxRecords) * kKatRecordMaxBytes + kKatRecordSlack);
  char* out = RecordBuffer.data();
  int count = 0;
  KatLine work;
  while (count < kMaxRecords) {
    char* record = out;
    if (!(out = AppendNextRecord(out, source, work))) {
      out = record;
      break;
    }
    ++count;
    if (PresentDue()) {
      PutCounter(21, 25, "Lade Satz:", count, "");
      // Row 23 shows the record as it is stored: its cleaned text and blanks.
      std::string shown =
          ExpandRuns(std::string_view(record, static_cast<std::size_t>(out - record - 1)));
      shown.resize(kKatColumns, ' ');
      PutText(23, 1, shown);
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
