#include "catalogue_build/text_conversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <thread>

#include "catalogue_build/build_progress.h"
#include "catalogue_build/build_report.h"
#include "catalogue_build/conversion_notices.h"
#include "catalogue_build/encoding_worker.h"
#include "catalogue_build/kat_record.h"
#include "catalogue_build/text_encoding.h"
#include "catalogue_build/text_notices.h"
#include "catalogue_format/run_length.h"
#include "platform/command/command.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/console/machine.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

std::array<std::array<std::string, 3>, kMaxFiles + 1> FileTable;
int FileCount = 0;

void ResetConversionTables() {
  for (auto& row : FileTable) row.fill({});
  FileCount = 0;
}

namespace {

const std::string kBlankRow(kScreenColumns, ' ');

// The texts of this pass that were read as UTF-8 and had characters replaced, were written as
// UTF-8 with a stray byte in it, or had lines joined by a LF alone, for the notices at the end
// of the phase.
std::vector<std::string> TextNotices;

// A notice of this phase: on its pages at the end and in the build's report.
void AddTextNotice(std::string notice) {
  AddBuildNotice(notice);
  TextNotices.push_back(std::move(notice));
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

// One row of the list of texts left out: the host name and the reason. A name too long for the
// row is cut in its middle, so that the reason and the name's end (its extension) still show.
std::string LeftOutLine(const LeftOutFile& file) {
  const std::string reason = ": " + LeftOutReasonText(file);
  std::string name = Utf8ToCp437(file.hostName);
  const std::size_t room = kScreenColumns - 1 - 2 - std::min<std::size_t>(reason.size(), 40);
  if (name.size() > room) {
    const std::size_t tail = 8;
    name = name.substr(0, room - 3 - tail) + "..." + name.substr(name.size() - tail);
  }
  return "  " + name + reason;
}

// A conversion that cannot go on: the screen says what failed, then its cause in brackets.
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

// Rows 21 to 24 as the text of FileTable row n begins to load. They are not shown yet: every
// frame of the conversion shows a text with its counters, and the first comes with the loading.
void ShowSourceRows(int n) {
  ClearScreen();
  PutText(21, 1, "QUELLE...[" + FileTable[n][0] + ".TXT]");
  PutText(22, 1, std::string(kScreenColumns, '-'));
  // Row 24 is blanked for every record in the original; nothing else writes it, so once is the
  // same.
  PutText(24, 1, kBlankRow);
}

// Row 23 shows a record as it is stored (with its terminator): its cleaned text and blanks.
void ShowRecord(std::string_view record) {
  std::string shown = ExpandRuns(record.substr(0, record.size() - 1));
  shown.resize(kKatColumns, ' ');
  PutText(23, 1, shown);
}

// The last record of records, which are stored records one after the other, each ended by 255.
std::string_view LastRecord(std::string_view records) {
  if (records.size() < 2) return records;
  std::size_t before = records.rfind('\xFF', records.size() - 2);
  return records.substr(before == std::string_view::npos ? 0 : before + 1);
}

// The progress rows are for the eye: they are brought up to date at the display's pace rather
// than once per record, which would cost more than the conversion itself. While a text loads,
// the frame shows the record being read (the first, before any are in) and the last one read.
void ShowLoadProgress(int count, std::string_view record) {
  PutCounter(21, 25, "Lade Satz:", std::max(count, 1), "");
  if (count > 0) ShowRecord(record);
  PresentNow();
}

// Writes the records of FileTable row n (its source read and closed) into its KAT file, with
// the rest of the progress rows. Sets columns 1 and 2. Returns false when the KAT file could
// not be written completely.
bool StoreKatFile(int n, const EncodedText& text) {
  for (std::string& notice : EncodedTextNotices(FileTable[n][0], text))
    AddTextNotice(std::move(notice));
  if (text.count > 0) PutCounter(21, 25, "Lade Satz:", text.count, "");
  FileTable[n][1] = ZeroPad4(n).substr(1);
  FileTable[n][2] = NumberText(static_cast<long long>(text.count));
  PutText(21, 41, "/ ZIEL...[" + FileTable[n][1] + ".KAT]");

  // The old file is deleted first rather than replaced: a file renamed over another makes the
  // host file system flush it at once. The new one is written whole under a temporary name and
  // then takes its own, so that a failure or a signal never leaves a short KAT file under its
  // name, where a diskette would take it.
  const std::string target = ProgramDir + FileTable[n][1] + ".KAT";
  if (text.count > 0) PutCounter(21, 60, "Schreibe Satz:", text.count, "    ");
  // A frame due now shows this text whole, with the last record written on row 23, before the
  // screen is cleared for the next one.
  if (PresentOverdue()) {
    if (text.count > 0) ShowRecord(LastRecord(text.Records()));
    PresentNow();
  }
  bool written = DosRemakeFileUnflushed(target, text.Records());
  PutText(23, 1, kBlankRow);
  PutText(24, 1, kBlankRow);
  return written;
}

// The listed texts as the conversion takes them, in the listing's order, and those it leaves.
struct ListedTexts {
  const std::vector<std::string>& names;
  std::size_t next = 0;
  // The texts that cannot be read, to be named at the end; the count of those beyond 300.
  std::vector<std::string>& leftOut;
  int beyondLimit = 0;
};

// Opens the next listed text that can be read into source and numbers it (FileCount, columns 0
// and 1 of its FileTable row). False when none is left within the limit.
bool OpenNextText(ListedTexts& texts, DosTextReader& source) {
  while (texts.next < texts.names.size()) {
    const std::string& name = texts.names[texts.next++];
    const std::string path = ProgramDir + name + ".TXT";
    if (!source.Open(path)) {
      // A listed name that is no file (a folder) is passed over; a file that is there but
      // cannot be read (no read permission, too few file handles) is told.
      std::string cause = DosLastErrorText();
      if (DosFileExists(path)) {
        texts.leftOut.push_back("  " + name + ".TXT: nicht lesbar ("_cp + cause + ")");
        AddBuildNotice(name + ".TXT: nicht umgeformt, nicht lesbar ("_cp + cause + ")");
      }
      continue;
    }
    if (FileCount == kMaxFiles) {
      source.Close();
      ++texts.beyondLimit;
      continue;
    }
    ++FileCount;
    FileTable[FileCount][0] = name;
    FileTable[FileCount][1] = ZeroPad4(FileCount).substr(1);
    return true;
  }
  return false;
}

// A text on its way through the conversion: its number (0: none) and its job for the encoding.
struct TextInHand {
  int n = 0;
  EncodingJob job;
};

// Texts encoded at the same time, at most; one more is in hand, to be written meanwhile.
constexpr std::size_t kMostEncoders = 4;
constexpr std::size_t kMostInHand = kMostEncoders + 1;
// The texts ahead hold file handles of their own. Where the program has few to spare, one text
// at a time is taken, so that each file is opened with the same handles free as ever.
constexpr int kFileHandlesToSpare = 16;

// As many encoders as the processor has cores for, at most kMostEncoders.
std::size_t Encoders() {
  if (DosFreeFileHandles() < kFileHandlesToSpare + static_cast<int>(kMostInHand)) return 0;
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostEncoders);
}

// Converts the listed texts in order. Each is opened, numbered, shown, closed and written by
// this thread in the same order as one after the other; only its reading and encoding run on an
// encoder, ahead of the screen. Returns the number of the text whose KAT file could not be
// written, or 0 when every one was.
int ConvertListedTexts(ListedTexts& texts) {
  const std::size_t encoders = Encoders();
  const std::size_t inHand = encoders == 0 ? 1 : encoders + 1;
  // The encoders are declared after the texts, so that they have let go of the sources and the
  // records before those go.
  std::array<TextInHand, kMostInHand> hands;
  EncodingWorkers workers(std::max<std::size_t>(encoders, 1));
  // The frames come from the loading and the writing of each text, whole.
  OwnFrames frames;
  auto handOver = [&texts, &workers](TextInHand& hand) {
    hand.n = OpenNextText(texts, hand.job.source) ? FileCount : 0;
    if (hand.n != 0) workers.Hand(hand.job);
  };
  for (std::size_t at = 0; at < inHand; ++at) handOver(hands[at]);
  for (std::size_t at = 0; hands[at].n != 0; at = (at + 1) % inHand) {
    TextInHand& hand = hands[at];
    ShowSourceRows(hand.n);
    workers.Wait(hand.job, ShowLoadProgress);
    // A text written while it was read (its size or time changed) is read once more; one that
    // changes again is named, with the second reading taken.
    if (!hand.job.source.ReadFailed() && hand.job.source.ChangedWhileRead() &&
        hand.job.source.ReadAgain()) {
      EncodeSourceText(hand.job.source, hand.job.text, {});
      if (hand.job.source.ChangedWhileRead())
        AddBuildNotice(FileTable[hand.n][0] +
                       ".TXT: wurde beim Lesen geändert; umgeformt ist, was zuletzt gelesen wurde"_cp);
    }
    hand.job.source.RecordReadError();
    if (hand.job.source.ReadFailed()) {
      // Read part-way: no KAT file of it, and the texts after it move up one number.
      const std::string cause = DosLastErrorText();
      texts.leftOut.push_back("  " + FileTable[hand.n][0] + ".TXT: Lesefehler (" + cause + ")");
      AddBuildNotice(FileTable[hand.n][0] + ".TXT: nicht umgeformt, Lesefehler (" + cause + ")");
      for (int k = hand.n; k < FileCount; ++k) FileTable[k][0] = FileTable[k + 1][0];
      FileTable[FileCount][0].clear();
      --FileCount;
      for (TextInHand& other : hands)
        if (other.n > hand.n) --other.n;
      hand.job.source.Close();
      handOver(hand);
      continue;
    }
    hand.job.source.Close();
    if (!StoreKatFile(hand.n, hand.job.text)) return hand.n;
    ReportBuildProgress(BuildStep::kTextConverted, hand.n, static_cast<int>(texts.names.size()));
    handOver(hand);
  }
  return 0;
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
  // A listing whose reading failed is no listing, however it looks.
  if (listing.ReadFailed()) return false;
  if (noFile) return names.empty() && !summaryCount;
  return summaryCount && freeBytes && *summaryCount == names.size();
}

bool ConvertTextFiles() {
  FileCount = 0;
  TextNotices.clear();
  WriteLine("Ich lege ein Inhaltsverzeichnis der [.TXT] Dateien an..."_cp);
  EndLine();
  const std::string listingPath = ProgramDir + "VELKORA.DIR";
  // A listing left behind by an earlier run must not stand in for one that cannot be made now.
  DosDeleteFile(listingPath);
  DosClearLastError();
  RunShell("DIR " + ProgramDir + "*.TXT > " + listingPath);
  // Why a listing is missing or short: the folder could not be read or the file not written.
  const std::string listingCause =
      DosFailedSinceCleared() ? DosLastErrorText() : "Datenträger voll oder schreibgeschützt?"_cp;
  // The texts that no listing shows (a name that is no DOS name, a twin of another name, a file
  // that cannot be read), to be named at the end.
  std::vector<std::string> leftOut;
  for (const LeftOutFile& file : DosLeftOutFiles(ProgramDir + "*.TXT")) {
    leftOut.push_back(LeftOutLine(file));
    AddBuildNotice(Utf8ToCp437(file.hostName) + ": nicht umgeformt ("_cp +
                   LeftOutReasonText(file) + ")");
  }
  // The listing is read whole before the first file is converted, so that a short one stops the
  // build before any KAT file is touched; it is not needed after that.
  std::vector<std::string> names;
  bool listed = ReadListing(listingPath, names);
  // The listing is the build's own: a removal that fails is tried once more, then named.
  std::string leftBehind;
  if (!DosDeleteFile(listingPath) && !DosLastErrorIsNotFound() && !DosDeleteFile(listingPath) &&
      !DosLastErrorIsNotFound()) {
    leftBehind = listingPath + " konnte nicht gelöscht werden ("_cp + DosLastErrorText() + ")";
    AddBuildNotice(leftBehind);
  }
  if (!listed) {
    ShowFailure("Das Inhaltsverzeichnis " + listingPath + " konnte nicht angelegt werden."_cp,
                listingCause);
    return false;
  }

  ReportBuildProgress(BuildStep::kTextsListed, 0, static_cast<int>(names.size()));
  ListedTexts texts{names, 0, leftOut, 0};
  if (int failed = ConvertListedTexts(texts); failed != 0) {
    // The texts opened ahead of the one that failed are no part of the catalogue.
    FileCount = failed;
    ShowFailure("Die Datei " + ProgramDir + FileTable[failed][1] +
                    ".KAT konnte nicht vollständig geschrieben werden."_cp,
                DosLastErrorText());
    return false;
  }
  const int beyondLimit = texts.beyondLimit;

  std::vector<std::string> notices;
  if (!leftOut.empty()) {
    notices.push_back("Diese [.TXT] Dateien sind nicht umgeformt:"_cp);
    notices.insert(notices.end(), leftOut.begin(), leftOut.end());
  }
  notices.insert(notices.end(), TextNotices.begin(), TextNotices.end());
  if (!leftBehind.empty()) notices.push_back(leftBehind);
  if (beyondLimit > 0) {
    notices.push_back("Höchstens 300 Dateien: "_cp + std::to_string(beyondLimit) +
                      " [.TXT] Dateien sind nicht umgeformt."_cp);
    AddBuildNotice(notices.back());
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
