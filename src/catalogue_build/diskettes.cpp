#include "catalogue_build/diskettes.h"

#include <optional>
#include <vector>

#include "catalogue_build/build_progress.h"
#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/medium_close.h"
#include "catalogue_build/diskette_checks.h"
#include "catalogue_build/diskette_map.h"
#include "catalogue_build/text_conversion.h"
#include "platform/text/cp437.h"
#include "platform/media/cd_drive.h"
#include "platform/media/diskette.h"
#include "platform/dos/dos.h"
#include "platform/dos/file_copy.h"
#include "platform/text/error_texts.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

int DiskNumber = 1;
std::string DiskMap;

namespace {

// A line the dealer must not miss: on the screen now, and in the build's report at its end.
void WriteNotice(const std::string& line) {
  WriteLine(line);
  AddBuildNotice(line);
}

// A disk number is one byte of the disk map, and 255 ends its record.
constexpr int kMaxDiskettes = 254;

// The diskette being filled. On a diskette drive (a box of images or a floppy device) every
// diskette of the set is formatted afresh, so its room is known from the format's geometry and
// the files planned onto it: they are copied in one go when the diskette is full or the set ends.
// A folder drive (a stick or a folder) has no geometry: each file is copied at once and the
// room asked of the drive.
struct DisketteInDrive {
  std::optional<DisketteGeometry> geometry;
  std::uint64_t freeClusters = 0;
  std::uint64_t freeEntries = 0;
  std::vector<DisketteFile> planned;  // this diskette's files in the order of their rows
  int filesCopied = 0;                // on a folder drive: files of the set on this medium
  bool folderNoticeShown = false;     // the folder-has-no-label notice, once per phase
};
DisketteInDrive Diskette;

}  // namespace

void ResetDiskettePhase() {
  DiskNumber = 1;
  DiskMap.clear();
  Diskette = DisketteInDrive{};
}

namespace {

std::string LastTwo(const std::string& text) {
  return text.size() <= 2 ? text : text.substr(text.size() - 2);
}

std::string Number(long long value) {
  return NumberText(value).substr(1);
}

// The volume label of diskette DiskNumber: the prefix, a minus sign and two digits.
std::string DisketteLabelText() {
  return LabelPrefix + "-" + LastTwo(ZeroPad4(DiskNumber));
}

// The prompt of AskForDiskette; with allowEscape the dealer may give up instead (only where the
// same request could otherwise repeat without end). False when ESC was pressed.
bool AskOrEscape(bool allowEscape) {
  WriteLine("  Bitte die "_cp + LastTwo(NumberText(static_cast<long long>(DiskNumber))) +
            ". Diskette ins Laufwerk ("_cp + TargetDrive + ") einlegen !!! (RETURN=START)"_cp);
  EndLine();
  WaitKey(allowEscape ? "\r\x1b" : "\r");
  return KeyResult != "\x1b";
}

// The prompt for a diskette to be read (the first one again, for its disk map).
bool AskForDisketteOrEscape(bool allowEscape) {
  if (!AskOrEscape(allowEscape)) return false;
  DisketteCheck check = CheckInsertedDiskette(TargetLetter(), DiskNumber);
  if (check.state != DisketteState::kReady) ShowCheck(check);
  return true;
}

// The message of a build that cannot go on; the current drive goes back to the program's.
bool StopDiskettes(const std::string& reason) {
  // The new set is given up: a box keeps its old set whole.
  AbandonNewDiskettes();
  EndLine();
  if (!reason.empty()) WriteLine(reason);
  WriteLine("  Die Erstellung der Disketten wurde abgebrochen."_cp);
  SelectDrive(ProgramDir.substr(0, 2));
  return false;
}

// What became of one file copied on its own (onto a folder drive, or a file of unknown size).
enum class OneCopy { kCopied, kMissing, kUnreadable, kFailed };

// A source that is there but cannot be read is told with its cause, not as missing; a copy
// that fails on the medium with the cause the drive gave.
OneCopy CopyOne(const std::string& name) {
  WriteLine("  Kopiere..."_cp + name);
  CopyResult result = DosCopy(ProgramDir + name, TargetPath(name), true);
  if (result == CopyResult::kCopied) return OneCopy::kCopied;
  std::string cause = DosLastErrorText();
  if (result == CopyResult::kSourceMissing) {
    if (!DosFileExists(ProgramDir + name)) {
      WriteNotice("  ACHTUNG: "_cp + name +
                  " fehlt im Programmverzeichnis und wird nicht kopiert."_cp);
      return OneCopy::kMissing;
    }
    WriteLine("  FEHLER: "_cp + ProgramDir + name + " kann nicht gelesen werden."_cp);
    WriteLine("  Ursache: "_cp + cause + "."_cp);
    return OneCopy::kUnreadable;
  }
  // A broken copy must not stay on the diskette as if it were the file.
  DosDeleteFile(TargetPath(name));
  WriteLine("  FEHLER: "_cp + name + " konnte nicht fehlerfrei auf die Diskette kopiert werden"_cp +
            (result == CopyResult::kWriteFailed ? " ("_cp + cause + ")"_cp : std::string()) +
            "."_cp);
  return OneCopy::kFailed;
}

// Before any diskette is asked for: the catalogue program's two files are there and can be
// read, since without them the first diskette is no catalogue. VELKORA.PIC is optional.
bool CheckProgramFiles() {
  for (const char* name : {"VELKORA.EXE", "VELKORA.BIN"}) {
    const std::string path = ProgramDir + name;
    if (DosReadFile(path)) continue;
    const bool missing = DosLastErrorIsNotFound();
    const std::string cause = DosLastErrorText();
    AddBuildNotice(std::string(name) +
                   (missing ? " fehlt im Katalogordner - keine Disketten erstellt"_cp
                            : " ist nicht lesbar ("_cp + cause + ") - keine Disketten erstellt"_cp));
    EndLine();
    if (missing)
      WriteLine("  FEHLER: "_cp + name + " fehlt im Programmverzeichnis "_cp + ProgramDir + "."_cp);
    else
      WriteLine("  FEHLER: "_cp + path + " kann nicht gelesen werden ("_cp + cause + ")."_cp);
    WriteLine("  VELKORA.EXE und VELKORA.BIN sind das Katalogprogramm und gehören auf die"_cp);
    WriteLine("  1. Diskette. Sie kommen mit dem Katalogprogramm: bitte beide in den"_cp);
    WriteLine("  Katalogordner (Laufwerk "_cp + ProgramDir.substr(0, 2) +
              ") kopieren und den Aufbau wiederholen."_cp);
    return StopDiskettes({});
  }
  return true;
}

// Before any diskette is asked for: every KAT file must fit on an empty diskette.
bool CheckKatSizes() {
  auto empty = EmptyDisketteBytes(TargetLetter());
  if (!empty) return true;
  for (int n = 1; n <= FileCount; ++n) {
    std::string name = FileTable[n][1] + ".KAT";
    auto size = DosFileLength(ProgramDir + name);
    if (size && *size > *empty) {
      return StopDiskettes("  "_cp + name + " ist mit"_cp +
                           NumberText(static_cast<long long>(*size)) +
                           " Bytes größer als eine leere Diskette ("_cp +
                           Number(static_cast<long long>(*empty)) + " Bytes)."_cp);
    }
  }
  return true;
}

}  // namespace

// The room of a diskette drive's new diskette starts from its geometry, less the label's root
// entry. A folder that is no FAT mount point has no label: that is said once.
bool LabelDiskette() {
  WriteLine("  Schreibe Disknummer..."_cp + NumberText(static_cast<long long>(DiskNumber)) + " ");
  std::string label = DisketteLabelText();
  LabelOutcome outcome = LabelNewDiskette(TargetLetter(), label);
  const LabelResult result = outcome.result;
  const std::string cause = DisketteCauseText(outcome.cause);
  if (Diskette.geometry) {
    Diskette.freeClusters = Diskette.geometry->clusters;
    Diskette.freeEntries =
        Diskette.geometry->rootEntries - (result == LabelResult::kWritten ? 1 : 0);
  }
  switch (result) {
    case LabelResult::kWritten:
      return true;
    case LabelResult::kInvalid:
      WriteNotice("  ACHTUNG: Die Bezeichnung "_cp + label +
                  " hat Zeichen, die DOS nicht erlaubt."_cp);
      return true;
    case LabelResult::kFolderWithoutLabel:
      if (!Diskette.folderNoticeShown)
        WriteLine("  HINWEIS: Laufwerk ("_cp + TargetDrive +
                  ") ist ein Ordner und hat keine Diskettenbezeichnung."_cp);
      Diskette.folderNoticeShown = true;
      return true;
    default:
      WriteNotice("  ACHTUNG: Die Bezeichnung "_cp + label + " konnte nicht geschrieben werden"_cp +
                  (cause.empty() ? std::string() : " ("_cp + cause + ")"_cp) + "."_cp);
      return !Diskette.geometry;
  }
}

namespace {

// Asks for diskette DiskNumber of the new set until the drive holds one that is formatted and
// labelled. A diskette the drive cannot take is named and asked for again with the same number
// (ESC gives up; with allowEscape from the first prompt on, for a diskette asked for again after
// a failed copy); a full host disk under the image box stops the phase.
bool StartDiskette(bool allowEscape = false) {
  for (;;) {
    if (!AskOrEscape(allowEscape))
      return StopDiskettes("  Die "_cp + Number(DiskNumber) + ". Diskette fehlt."_cp);
    allowEscape = true;
    DisketteCheck check = InsertNewDiskette(TargetLetter(), DiskNumber, DisketteLabelText());
    if (check.state == DisketteState::kHostFull) {
      ShowCheck(check);
      return StopDiskettes({});
    }
    if (check.state != DisketteState::kReady) {
      ShowCheck(check);
    } else if (LabelDiskette()) {
      Diskette.filesCopied = 0;
      ReportBuildProgress(BuildStep::kDisketteStarted, DiskNumber);
      return true;
    }
    WriteLine("  (ESC = Abbruch)"_cp);
  }
}

// The next diskette of the set.
bool NextDiskette() {
  if (DiskNumber >= kMaxDiskettes)
    return StopDiskettes("  Dieser Katalog bräuchte 255 oder mehr Disketten."_cp);
  ++DiskNumber;
  EndLine();
  return StartDiskette();
}

// A root directory keeps one entry free: with every entry used, DOS's DIR reads on past its end
// and lists files that are not there (DOSBox shows bogus files of 168 MB and 1.7 GB).
constexpr std::uint64_t kRootEntriesKeptFree = 1;

bool FitsPlanned(std::uint64_t sizeBytes) {
  return Diskette.freeEntries > kRootEntriesKeptFree &&
         Diskette.geometry->ClustersFor(sizeBytes) <= Diskette.freeClusters;
}

void Plan(const std::string& name, std::uint64_t sizeBytes) {
  WriteLine("  Kopiere..."_cp + name);
  Diskette.planned.push_back({name, ProgramDir + name, sizeBytes});
  std::uint64_t clusters = Diskette.geometry->ClustersFor(sizeBytes);
  Diskette.freeClusters -= std::min(clusters, Diskette.freeClusters);
  Diskette.freeEntries -= std::min<std::uint64_t>(1, Diskette.freeEntries);
}

bool IsProgramFile(const std::string& name) {
  return name.rfind("VELKORA.", 0) == 0;
}

// Copies the files planned for the diskette in the drive. A copy that fails is named; the same
// diskette number is asked for again (freshly formatted) and receives all its files anew, so
// that the set never holds a diskette short of its files. A full host disk stops the phase, and
// so does a first diskette that cannot take the program files.
bool CopyPlanned() {
  for (;;) {
    BatchCopy copy = CopyFilesToDiskette(TargetLetter(), Diskette.planned);
    if (copy.failed.empty()) {
      Diskette.planned.clear();
      return true;
    }
    const std::string words = copy.drive.state != DisketteState::kReady
                                  ? CheckCauseText(copy.drive)
                                  : DisketteCauseText(copy.cause);
    const std::string cause = words.empty() ? std::string() : " ("_cp + words + ")"_cp;
    if (copy.unchecked) {
      WriteLine("  FEHLER: Die Diskette im Laufwerk ("_cp + TargetDrive +
                ") kann nach dem Kopieren nicht gelesen werden"_cp + cause + "."_cp);
    } else if (copy.whole) {
      // One cause kept every file off the diskette: it is told once, not once a file.
      WriteLine("  FEHLER: Die Dateien konnten nicht auf die Diskette kopiert werden"_cp + cause +
                "."_cp);
    } else {
      for (const auto& name : copy.failed)
        WriteLine("  FEHLER: "_cp + name +
                  " konnte nicht fehlerfrei auf die Diskette kopiert werden"_cp + cause + "."_cp);
    }
    if (copy.hostFull) return StopDiskettes({});
    std::uint64_t clusters = 0;
    for (const auto& file : Diskette.planned)
      clusters += Diskette.geometry->ClustersFor(file.sizeBytes);
    const std::string& first = copy.failed.front();
    if (!copy.whole && IsProgramFile(first) &&
        (clusters > Diskette.geometry->clusters ||
         Diskette.planned.size() >= Diskette.geometry->rootEntries))
      return StopDiskettes("  Ohne "_cp + first +
                           " taugt die 1. Diskette nicht: bitte eine leere nehmen."_cp);
    WriteLine("  (ESC = Abbruch)"_cp);
    EndLine();
    if (!StartDiskette(true)) return false;
    for (const auto& file : Diskette.planned) WriteLine("  Kopiere..."_cp + file.name);
    Diskette.freeClusters -= std::min(clusters, Diskette.freeClusters);
    Diskette.freeEntries -= std::min<std::uint64_t>(Diskette.planned.size(), Diskette.freeEntries);
  }
}

// The program files of the first diskette, without a space check. A missing file is named and
// skipped; a copy that fails stops the build, since the set would have no working first diskette.
bool CopyProgramFiles() {
  for (const char* name : {"VELKORA.EXE", "VELKORA.ASS", "VELKORA.BIN", "VELKORA.PIC"}) {
    bool optional = std::string(name) == "VELKORA.PIC";
    auto size = DosFileLength(ProgramDir + name);
    if (optional && !size) continue;
    if (Diskette.geometry && size) {
      Plan(name, *size);
      continue;
    }
    OneCopy copy = CopyOne(name);
    if (copy == OneCopy::kCopied) {
      ++Diskette.filesCopied;
    } else if (copy == OneCopy::kUnreadable) {
      return StopDiskettes({});  // another diskette would not help
    } else if (size) {
      return StopDiskettes("  Ohne "_cp + name +
                           " taugt die 1. Diskette nicht: bitte eine leere nehmen."_cp);
    }
  }
  return true;
}

// The free bytes for a copy of name on a folder drive: the copy replaces a file of that name
// that the medium still holds, so its space counts as free.
std::uint64_t RoomFor(const std::string& name) {
  return FreeDiskSpace() + DosFileLength(TargetPath(name)).value_or(0);
}

// KAT file n on a folder drive: copied at once; when it does not fit or its copy fails, it goes
// to the next medium. A medium that takes no file of the set is asked for again.
bool PlaceOnFolder(const std::string& name, std::uint64_t size) {
  for (;;) {
    if (size <= RoomFor(name)) {
      OneCopy copy = CopyOne(name);
      if (copy == OneCopy::kCopied) {
        ++Diskette.filesCopied;
        return true;
      }
      if (copy == OneCopy::kUnreadable) return StopDiskettes({});
    }
    if (Diskette.filesCopied == 0 && DosDriveEmpty(TargetLetter()) && size > RoomFor(name))
      return StopDiskettes("  "_cp + name + " ist größer als eine leere Diskette."_cp);
    if (Diskette.filesCopied > 0) {
      if (!NextDiskette()) return false;
    } else {
      WriteLine("  (ESC = Abbruch)"_cp);
      EndLine();
      if (!StartDiskette(true)) return false;
    }
  }
}

// Puts KAT file n on the diskette in the drive or, when it does not fit, on the next diskette;
// records in DiskMap the diskette that holds it.
bool PlaceKatFile(int n) {
  std::string name = FileTable[n][1] + ".KAT";
  auto size = DosFileLength(ProgramDir + name);
  if (!size) {
    CopyToDiskette(name);  // names the missing file
  } else if (!Diskette.geometry) {
    if (!PlaceOnFolder(name, *size)) return false;
  } else {
    if (!FitsPlanned(*size)) {
      if (!CopyPlanned() || !NextDiskette()) return false;
    }
    Plan(name, *size);
  }
  DiskMap += static_cast<char>(DiskNumber);
  return true;
}

}  // namespace

// The closing lines: how many diskettes the set has and, for a box of images, where they are.
void ShowDisketteSet(int diskettes) {
  EndLine();
  WriteLine("  Der Diskettensatz hat "_cp + Number(diskettes) +
            (diskettes == 1 ? " Diskette."_cp : " Disketten."_cp));
  if (std::string image = CdImage(TargetLetter()); !image.empty())
    WriteLine("  Das CD-Abbild steht in "_cp + Utf8ToCp437(image) + "."_cp);
  std::string box = DisketteBox(TargetLetter());
  if (box.empty()) return;
  std::string images =
      diskettes == 1 ? "disk01.img" : "disk01.img bis disk" + LastTwo(ZeroPad4(diskettes)) + ".img";
  WriteLine("  Die Abbilder ("_cp + images + ") stehen in "_cp + Utf8ToCp437(box) + "."_cp);
}

void AskForDiskette() {
  AskForDisketteOrEscape(false);
}

bool CopyToDiskette(const std::string& name) {
  return CopyOne(name) == OneCopy::kCopied;
}

bool CreateDiskettes() {
  WriteLine("  Jetzt lege ich Ihre Velkora-Disketten an..."_cp);
  EndLine();
  if (!TargetLetter()) {
    WriteLine("  Es ist kein gültiges Ziellaufwerk eingestellt (\""_cp + TargetDrive + "\")."_cp);
    WriteLine("  Bitte zuerst über (F2) das Ziellaufwerk setzen (A: oder B:)."_cp);
    return false;
  }
  if (!DosFileExists(ProgramDir + "VELKORA.ASS"))
    return StopDiskettes("  Die Steuerdatei [VELKORA.ASS] fehlt im Programmverzeichnis."_cp);
  DiskMap.clear();
  DiskNumber = 1;
  Diskette = DisketteInDrive{};
  Diskette.geometry = DisketteGeometryOf(TargetLetter());
  SelectDrive(TargetDrive);
  if (!CheckProgramFiles() || !CheckKatSizes()) return false;

  if (!StartDiskette() || !CopyProgramFiles()) return false;
  for (int n = 1; n <= FileCount; ++n)
    if (!PlaceKatFile(n)) return false;
  if (!CopyPlanned()) return false;
  DiskMap += static_cast<char>(DiskNumber);
  const int diskettes = DiskNumber;

  if (DiskNumber > 1) {
    EndLine();
    WriteLine("  ACHTUNG - ACHTUNG - ACHTUNG"_cp);
    EndLine();
    DiskNumber = 1;
    AskForDiskette();
  }
  for (;;) {
    std::string cause;
    MapWrite written = WriteDiskMap(&cause);
    if (written == MapWrite::kWritten) break;
    ShowDiskMapFailure(written, cause);
    WriteLine("  (ESC = Abbruch ohne Diskettenverzeichnis)"_cp);
    DiskNumber = 1;
    if (!AskForDisketteOrEscape(true))
      return StopDiskettes("  Das Diskettenverzeichnis fehlt auf der 1. Diskette."_cp);
  }
  if (!CloseMedium(TargetLetter())) return StopDiskettes({});
  SetInPlace set = KeepOnlyDiskettes(TargetLetter(), diskettes);
  if (!set.placed) {
    // Given up before any image of the old set was replaced: the old set stays whole.
    EndLine();
    WriteNotice("  FEHLER: Der neue Diskettensatz konnte nicht an seinen Platz gebracht werden."_cp);
    WriteLine("  Ursache: "_cp + DosErrorText(set.error) + "."_cp);
    WriteLine("  Im Laufwerk ("_cp + TargetDrive + ") bleibt der frühere Satz."_cp);
    return StopDiskettes({});
  }
  const std::vector<KeptImage>& kept = set.kept;
  SelectDrive(ProgramDir.substr(0, 2));
  ShowDisketteSet(diskettes);
  // An image of an earlier set that stays beside the new one would be shipped with it.
  // One that could not be put in place is finished by the next build.
  for (const KeptImage& image : kept)
    WriteNotice("  ACHTUNG: "_cp + Utf8ToCp437(image.name) +
                (image.notPlaced ? " des neuen Satzes konnte nicht an seinen Platz gebracht werden ("_cp
                                 : " eines früheren Satzes konnte nicht entfernt werden ("_cp) +
                (image.notPlaced ? DosErrorText(image.error) : DisketteErrorText(image.error)) +
                ")."_cp);
  EndLine();
  WriteLine("  So das war's..."_cp);
  EndLine();
  return true;
}
