#include "catalogue_build/diskettes.h"

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "platform/cp437.h"
#include "platform/diskette.h"
#include "platform/dos.h"
#include "platform/file_copy.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "shell/parameters.h"
#include "ui/screen.h"

int DiskNumber = 1;
std::string DiskMap;

namespace {

// A disk number is one byte of the disk map, and 255 ends its record.
constexpr int kMaxDiskettes = 254;

// The drive letter of TargetDrive when it names a mounted drive as "A:" that is not the drive of
// the program folder (copying there would copy every file onto itself); otherwise 0.
char TargetLetter() {
  if (TargetDrive.size() != 2 || TargetDrive[1] != ':') return 0;
  char letter = static_cast<char>(TargetDrive[0] & ~0x20);
  if (letter < 'A' || letter > 'Z' || !DosDriveMounted(letter)) return 0;
  if (ProgramDir.size() >= 2 && ProgramDir[1] == ':' &&
      static_cast<char>(ProgramDir[0] & ~0x20) == letter)
    return 0;
  return letter;
}

std::string TargetPath(const std::string& name) {
  return std::string{TargetLetter(), ':', '\\'} + name;
}

std::string LastTwo(const std::string& text) {
  return text.size() <= 2 ? text : text.substr(text.size() - 2);
}

// The prompt of AskForDiskette; with allowEscape the dealer may give up instead (only where the
// same request could otherwise repeat without end). False when ESC was pressed.
bool AskForDisketteOrEscape(bool allowEscape) {
  WriteLine("  Bitte die "_cp + LastTwo(NumberText(static_cast<long long>(DiskNumber))) +
            ". Diskette ins Laufwerk ("_cp + TargetDrive + ") einlegen !!! (RETURN=START)"_cp);
  EndLine();
  WaitKey(allowEscape ? "\r\x1b" : "\r");
  if (KeyResult == "\x1b") return false;
  if (!InsertDiskette(TargetLetter(), DiskNumber))
    WriteLine("  ACHTUNG: Die Diskette im Laufwerk ("_cp + TargetDrive + ") ist nicht lesbar."_cp);
  return true;
}

// The message of a build that cannot go on; the current drive goes back to the program's.
bool StopDiskettes(const std::string& reason) {
  EndLine();
  WriteLine(reason);
  WriteLine("  Die Erstellung der Disketten wurde abgebrochen."_cp);
  SelectDrive(ProgramDir.substr(0, 2));
  return false;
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
                           NumberText(static_cast<long long>(*empty)).substr(1) + " Bytes)."_cp);
    }
  }
  return true;
}

// The free bytes for a copy of name: the copy replaces a file of that name that a used diskette
// still holds, so its space counts as free (a second build onto the same diskettes fits again).
std::uint64_t RoomFor(const std::string& name) {
  return FreeDiskSpace() + DosFileLength(TargetPath(name)).value_or(0);
}

bool DisketteIsEmpty() {
  return DosDriveEmpty(TargetLetter());
}

// The program files of the first diskette, without a space check. A missing file is named and
// skipped; a copy that fails stops the build, since the set would have no working first diskette.
bool CopyProgramFiles() {
  for (const char* name : {"VELKORA.EXE", "VELKORA.ASS", "VELKORA.BIN", "VELKORA.PIC"}) {
    bool optional = std::string(name) == "VELKORA.PIC";
    if (optional && !DosFileExists(ProgramDir + name)) continue;
    bool present = DosFileExists(ProgramDir + name);
    if (!CopyToDiskette(name) && present)
      return StopDiskettes("  Ohne "_cp + name +
                           " taugt die 1. Diskette nicht: bitte eine leere nehmen."_cp);
  }
  return true;
}

// Puts KAT file n on the diskette in the drive or, when it does not fit or its copy fails, on
// the next diskettes; records in DiskMap the diskette that really holds it.
bool PlaceKatFile(int n) {
  std::string name = FileTable[n][1] + ".KAT";
  auto size = DosFileLength(ProgramDir + name);
  if (!size) {
    CopyToDiskette(name);  // names the missing file
    DiskMap += static_cast<char>(DiskNumber);
    return true;
  }
  bool placed = *size <= RoomFor(name) && CopyToDiskette(name);
  while (!placed) {
    if (DiskNumber >= kMaxDiskettes)
      return StopDiskettes("  Dieser Katalog bräuchte 255 oder mehr Disketten."_cp);
    ++DiskNumber;
    EndLine();
    AskForDiskette();
    LabelDiskette();
    if (*size > RoomFor(name) && DisketteIsEmpty()) {
      return StopDiskettes("  "_cp + name + " ist größer als eine leere Diskette."_cp);
    }
    placed = CopyToDiskette(name);
  }
  DiskMap += static_cast<char>(DiskNumber);
  return true;
}

enum class MapWrite { kWritten, kMissing, kForeign, kFailed };

// Replaces the placeholder at the end of VELKORA.ASS on the diskette in the drive by DiskMap and
// 255. Only the control file of this build is touched: it must still equal the program folder's.
MapWrite WriteDiskMap() {
  std::string path = TargetPath("VELKORA.ASS");
  auto onDiskette = DosReadFile(path);
  if (!onDiskette) return MapWrite::kMissing;
  auto original = DosReadFile(ProgramDir + "VELKORA.ASS");
  if (!original || *onDiskette != *original || onDiskette->size() < DiskMap.size() + 1)
    return MapWrite::kForeign;
  std::string record = DiskMap + '\xFF';
  std::uint64_t offset = onDiskette->size() - record.size();
  if (!DosOverwriteAt(path, offset, record)) return MapWrite::kFailed;
  auto check = DosReadFile(path);
  if (!check || check->size() != onDiskette->size() || check->substr(offset) != record)
    return MapWrite::kFailed;
  return MapWrite::kWritten;
}

}  // namespace

void AskForDiskette() {
  AskForDisketteOrEscape(false);
}

bool LabelDiskette() {
  WriteLine("  Schreibe Disknummer..."_cp + NumberText(static_cast<long long>(DiskNumber)) + " ");
  std::string label = LabelPrefix + "-" + LastTwo(ZeroPad4(DiskNumber));
  if (SetVolumeLabel(TargetLetter(), label)) return true;
  WriteLine("  ACHTUNG: Die Bezeichnung "_cp + label +
            (IsValidVolumeLabel(label) ? " konnte nicht geschrieben werden."_cp
                                       : " hat Zeichen, die DOS nicht erlaubt."_cp));
  return false;
}

bool CopyToDiskette(const std::string& name) {
  WriteLine("  Kopiere..."_cp + name);
  switch (DosCopy(ProgramDir + name, TargetPath(name), true)) {
    case CopyResult::kCopied:
      return true;
    case CopyResult::kSourceMissing:
      WriteLine("  ACHTUNG: "_cp + name +
                " fehlt im Programmverzeichnis und wird nicht kopiert."_cp);
      return false;
    default:
      // A broken copy must not stay on the diskette as if it were the file.
      DosDeleteFile(TargetPath(name));
      WriteLine("  FEHLER: "_cp + name +
                " konnte nicht fehlerfrei auf die Diskette kopiert werden."_cp);
      return false;
  }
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
  SelectDrive(TargetDrive);
  if (!CheckKatSizes()) return false;

  AskForDiskette();
  LabelDiskette();
  if (!CopyProgramFiles()) return false;
  for (int n = 1; n <= FileCount; ++n)
    if (!PlaceKatFile(n)) return false;
  DiskMap += static_cast<char>(DiskNumber);

  if (DiskNumber > 1) {
    EndLine();
    WriteLine("  ACHTUNG - ACHTUNG - ACHTUNG"_cp);
    EndLine();
    DiskNumber = 1;
    AskForDiskette();
  }
  for (;;) {
    MapWrite written = WriteDiskMap();
    if (written == MapWrite::kWritten) break;
    const std::string where = "  [VELKORA.ASS] im Laufwerk ("_cp + TargetDrive + ") "_cp;
    if (written == MapWrite::kMissing) {
      WriteLine(where + "fehlt auf der Diskette."_cp);
    } else if (written == MapWrite::kForeign) {
      WriteLine(where + "gehört nicht zu diesem Katalog."_cp);
    } else {
      WriteLine(where + "konnte nicht geändert werden."_cp);
    }
    WriteLine("  (ESC = Abbruch ohne Diskettenverzeichnis)"_cp);
    DiskNumber = 1;
    if (!AskForDisketteOrEscape(true))
      return StopDiskettes("  Das Diskettenverzeichnis fehlt auf der 1. Diskette."_cp);
  }
  SelectDrive(ProgramDir.substr(0, 2));
  EndLine();
  WriteLine("  So das war's..."_cp);
  EndLine();
  return true;
}
