#include "catalogue_build/text_conversion.h"

#include <charconv>
#include <cstring>

#include "catalogue_build/conversion_notices.h"
#include "catalogue_build/kat_record.h"
#include "catalogue_build/source_text.h"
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

// The texts of this pass that were read as UTF-8 and had characters replaced, for the notices at
// the end of the phase.
std::vector<std::string> Utf8Notices;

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

// what, then its cause in brackets.
void ShowFailure(const std::string& what, const std::string& cause) {
  ClearScreen();
  EndLine();
  WriteLine(what);
  WriteLine("(" + cause + ")");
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
char* AppendNextRecord(char* out, SourceTextReader& source, KatLine& work) {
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
  // What kind of text it is (a look at the whole of a Linux text, the first lines of a DOS one).
  SourceTextReader text;
  text.Start(source);

  // The progress rows are for the eye: they are brought up to date at the display's pace (and
  // at the end of each pass) rather than once per record, which would cost more than the
  // conversion itself.
  RecordBuffer.resize(static_cast<std::size_t>(kMaxRecords) * kKatRecordMaxBytes + kKatRecordSlack);
  char* out = RecordBuffer.data();
  int count = 0;
  KatLine work;
  while (count < kMaxRecords) {
    char* record = out;
    if (!(out = AppendNextRecord(out, text, work))) {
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
  if (text.ReplacedCharacters() > 0) {
    Utf8Notices.push_back(name + ".TXT: UTF-8 umgewandelt, "_cp +
                          std::to_string(text.ReplacedCharacters()) + " Zeichen ersetzt"_cp);
  }
  if (count > 0) PutCounter(21, 25, "Lade Satz:", count, "");
  FileTable[n][1] = ZeroPad4(n).substr(1);
  FileTable[n][2] = NumberText(static_cast<long long>(count));
  PutText(21, 41, "/ ZIEL...[" + FileTable[n][1] + ".KAT]");

  // The old file is deleted first rather than replaced: a file renamed over another makes the
  // host file system flush it at once. The new one is written whole under a temporary name and
  // then takes its own, so that a failure or a signal never leaves a short KAT file under its
  // name, where a diskette would take it.
  const std::string target = ProgramDir + FileTable[n][1] + ".KAT";
  DosDeleteFile(target);
  if (count > 0) PutCounter(21, 60, "Schreibe Satz:", count, "    ");
  std::string_view records(RecordBuffer.data(),
                           static_cast<std::size_t>(out - RecordBuffer.data()));
  bool written = DosReplaceFileUnflushed(target, records);
  PutText(23, 1, kBlankRow);
  PutText(24, 1, kBlankRow);
  return written;
}

}  // namespace

bool ReadListing(const std::string& path, std::vector<std::string>& names) {
  DosTextReader listing;
  if (!listing.Open(path)) return false;
  std::string line;
  std::optional<std::size_t> summaryCount;
  bool freeBytes = false;
  bool noFile = false;
  while (!listing.AtEnd() && listing.ReadLine(line, 256)) {
    if (line == "File not found") {
      noFile = true;
    } else if (auto name = ListedName(line)) {
      if (summaryCount) return false;
      names.push_back(*name);
    } else if (auto files = line.find(" file(s) "); files != std::string::npos) {
      std::string_view count = std::string_view(line).substr(0, files);
      count.remove_prefix(std::min(count.find_first_not_of(' '), count.size()));
      std::size_t value = 0;
      auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), value);
      if (error != std::errc() || end != count.data() + count.size()) return false;
      summaryCount = value;
    } else if (summaryCount && line.ends_with(" bytes free")) {
      freeBytes = true;
    }
  }
  if (noFile) return names.empty() && !summaryCount;
  return summaryCount && freeBytes && *summaryCount == names.size();
}

bool ConvertTextFile(int n) {
  DosTextReader source;
  source.Open(ProgramDir + FileTable[n][0] + ".TXT");
  return ConvertOpenSource(n, source);
}

bool ConvertTextFiles() {
  FileCount = 0;
  Utf8Notices.clear();
  WriteLine("Ich lege ein Inhaltsverzeichnis der [.TXT] Dateien an..."_cp);
  EndLine();
  const std::string listingPath = ProgramDir + "VELKORA.DIR";
  // A listing left behind by an earlier run must not stand in for one that cannot be made now.
  DosDeleteFile(listingPath);
  RunShell("DIR " + ProgramDir + "*.TXT > " + listingPath);
  // The texts that no listing shows (a name that is no DOS name, a twin of another name, a file
  // that cannot be read), to be named at the end.
  std::vector<std::string> leftOut;
  for (const LeftOutFile& file : DosLeftOutFiles(ProgramDir + "*.TXT"))
    leftOut.push_back("  " + Utf8ToCp437(file.hostName) + ": " + LeftOutReasonText(file));
  // The listing is read whole before the first file is converted, so that a short one stops the
  // build before any KAT file is touched; it is not needed after that.
  std::vector<std::string> names;
  bool listed = ReadListing(listingPath, names);
  DosDeleteFile(listingPath);
  if (!listed) {
    ShowFailure("Das Inhaltsverzeichnis " + listingPath + " konnte nicht angelegt werden."_cp,
                "Datenträger voll oder schreibgeschützt?"_cp);
    return false;
  }

  int beyondLimit = 0;
  DosTextReader source;
  for (const std::string& name : names) {
    const std::string path = ProgramDir + name + ".TXT";
    if (!source.Open(path)) {
      // A listed name that is no file (a folder) is passed over; a file that is there but
      // cannot be read (no read permission, too few file handles) is told.
      std::string cause = DosLastErrorText();
      if (DosFileExists(path))
        leftOut.push_back("  " + name + ".TXT: nicht lesbar ("_cp + cause + ")");
      continue;
    }
    if (FileCount == kMaxFiles) {
      source.Close();
      ++beyondLimit;
      continue;
    }
    ++FileCount;
    FileTable[FileCount][0] = name;
    FileTable[FileCount][1] = ZeroPad4(FileCount).substr(1);
    if (!ConvertOpenSource(FileCount, source)) {
      ShowFailure("Die Datei " + ProgramDir + FileTable[FileCount][1] +
                      ".KAT konnte nicht vollständig geschrieben werden."_cp,
                  DosLastErrorText());
      return false;
    }
  }

  std::vector<std::string> notices;
  if (!leftOut.empty()) {
    notices.push_back("Diese [.TXT] Dateien sind nicht umgeformt:"_cp);
    notices.insert(notices.end(), leftOut.begin(), leftOut.end());
  }
  notices.insert(notices.end(), Utf8Notices.begin(), Utf8Notices.end());
  if (beyondLimit > 0) {
    notices.push_back("Höchstens 300 Dateien: "_cp + std::to_string(beyondLimit) +
                      " [.TXT] Dateien sind nicht umgeformt."_cp);
  }
  // Texts were there, and none could be taken: that is no catalogue.
  if (FileCount == 0 && !leftOut.empty()) {
    ShowNoticePages("Keine [.TXT] Datei konnte umgeformt werden."_cp, notices,
                    {"Es werden keine Disketten erstellt."_cp});
    return false;
  }
  const std::string closing = "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt..."_cp;
  if (!notices.empty()) ShowNoticePages(closing, notices, {});
  ClearScreen();
  EndLine();
  WriteLine(closing);
  EndLine();
  return true;
}
