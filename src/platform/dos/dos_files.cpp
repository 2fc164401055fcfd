/*
 * Turns DOS paths into calls on one of 26 mounted drives. Most file functions go through
 * LocateDosPath, which splits the path, finds the drive in the table and hands back a drive
 * pointer and a relative name, on which the matching Drive method then runs. The drive table, the
 * current drive and the last error are state shared by the whole process. Success does not reset
 * the last error, so a caller clears it before the calls it wants to judge and asks afterwards.
 */
#include <algorithm>
#include <cerrno>
#include <array>

#include "platform/text/cp437.h"
#include "platform/dos/drives.h"
#include "platform/host/host_process.h"
#include "platform/text/utf8.h"

namespace fs = std::filesystem;

namespace {

std::array<std::unique_ptr<Drive>, 26> drives;
char currentDrive = kProgramDrive;
int lastError = 0;  // the cause of the last failure: an errno value or a kDosError value

}  // namespace

void MountDrive(char letter, std::unique_ptr<Drive> drive) {
  // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43); what is then outside A to Z is ignored.
  letter = static_cast<char>(letter & ~0x20);
  if (letter < 'A' || letter > 'Z') return;
  // The table owns the drive. A drive already under this letter is destroyed here, so pointers
  // obtained earlier from DriveFor or LocateDosPath must not be used afterwards.
  drives[letter - 'A'] = std::move(drive);
}

void UnmountAllDrives() {
  for (auto& drive : drives) drive.reset();
  currentDrive = kProgramDrive;
}

Drive* DriveFor(char letter) {
  letter = static_cast<char>(letter & ~0x20);
  if (letter < 'A' || letter > 'Z') return nullptr;
  return drives[letter - 'A'].get();
}

std::vector<DirEntry> Drive::ListMatching(std::string_view directory,
                                          std::string_view patternFields) {
  std::vector<DirEntry> entries = List(directory);
  // Filters a full listing; FolderDrive overrides this with its own version.
  std::erase_if(entries,
                [&](const DirEntry& entry) { return !DosNameMatches(patternFields, entry.name); });
  return entries;
}

// With a drive B mounted, "b:sub\file.txt" gives that drive and "SUB\FILE.TXT"; without a letter
// the current drive is taken. The cause of a failure is recorded here, so callers just return
// their own failure value.
std::optional<DriveAndName> LocateDosPath(std::string_view path) {
  auto dos = SplitDosPath(path);
  if (!dos || dos->name.empty()) {
    RecordDosError(kDosErrorBadPath);
    return std::nullopt;
  }
  Drive* drive = DriveFor(dos->drive);
  if (!drive) {
    RecordDosError(kDosErrorNoDrive);
    return std::nullopt;
  }
  return DriveAndName{drive, dos->name};
}

std::optional<std::string> DosReadFile(std::string_view path) {
  auto at = LocateDosPath(path);
  return at ? at->drive->ReadAll(at->name) : std::nullopt;
}

bool DosWriteFile(std::string_view path, std::string_view bytes) {
  auto at = LocateDosPath(path);
  return at && at->drive->WriteAll(at->name, bytes);
}

bool DosReplaceFile(std::string_view dosPath, std::string_view bytes) {
  auto at = LocateDosPath(dosPath);
  return at && at->drive->Replace(at->name, bytes, true);
}

bool DosReplaceFileUnflushed(std::string_view dosPath, std::string_view bytes) {
  auto at = LocateDosPath(dosPath);
  return at && at->drive->Replace(at->name, bytes, false);
}

bool DosRemakeFileUnflushed(std::string_view dosPath, std::string_view bytes) {
  auto at = LocateDosPath(dosPath);
  return at && at->drive->Remake(at->name, bytes);
}

int DosRegisterTemporaryFile(std::string_view path) {
  auto host = DosHostPath(path);
  return host ? RegisterTemporaryPath(*host) : -1;
}

void DosForgetTemporaryFile(int slot) {
  ForgetTemporaryPath(slot);
}

bool DosAppendFile(std::string_view path, std::string_view bytes) {
  auto at = LocateDosPath(path);
  return at && at->drive->Append(at->name, bytes);
}

bool DosOverwriteAt(std::string_view path, std::uint64_t offset, std::string_view bytes) {
  auto at = LocateDosPath(path);
  return at && at->drive->OverwriteAt(at->name, offset, bytes);
}

bool DosDeleteFile(std::string_view path) {
  auto at = LocateDosPath(path);
  return at && at->drive->Delete(at->name);
}

// False also covers a path that could not be resolved, and that leaves an error recorded.
bool DosFileExists(std::string_view path) {
  return DosFileLength(path).has_value();
}

std::optional<std::uint64_t> DosFileLength(std::string_view path) {
  auto at = LocateDosPath(path);
  return at ? at->drive->Length(at->name) : std::nullopt;
}

std::optional<fs::path> DosHostPath(std::string_view path) {
  auto at = LocateDosPath(path);
  return at ? at->drive->HostPath(at->name) : std::nullopt;
}

char CurrentDrive() {
  return currentDrive;
}

// Only the first character counts. The letter need not have a drive mounted, so users of the
// current drive must expect DriveFor to return null.
void SelectDrive(std::string_view drive) {
  if (drive.empty()) return;
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') currentDrive = letter;
}

std::uint32_t FreeDiskSpace() {
  Drive* drive = DriveFor(currentDrive);
  if (!drive) return 0;
  // Capped instead of cut to 32 bits: 5368709120 free bytes would otherwise wrap to 1073741824.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(drive->FreeBytes(), 0xFFFFFFFFu));
}

std::vector<LeftOutFile> DosLeftOutFiles(std::string_view pattern) {
  std::string path(pattern);
  auto slash = path.rfind('\\');
  // "C:\SUB\*.TXT" splits into "C:\SUB\" and "*.TXT", "C:*.TXT" into "C:" and "*.TXT". With
  // neither backslash nor colon, npos + 1 wraps to 0 and the folder is empty.
  std::string folder =
      slash == std::string::npos ? path.substr(0, path.find(':') + 1) : path.substr(0, slash + 1);
  std::string names = path.substr(folder.size());
  // LocateDosPath would not do here: it rejects a drive's root, which is a valid folder to search.
  auto dos = SplitDosPath(folder.empty() ? "." : folder);
  if (!dos || names.empty()) return {};
  Drive* drive = DriveFor(dos->drive);
  return drive ? drive->LeftOut(dos->name, names) : std::vector<LeftOutFile>{};
}

std::string LeftOutReasonText(const LeftOutFile& file) {
  switch (file.reason) {
    case LeftOutFile::Reason::kUnreadable:
      return "nicht lesbar"_cp;
    case LeftOutFile::Reason::kSameDosName:
      return "gleicher DOS-Name wie "_cp + Utf8ToCp437(file.sameAs);
    case LeftOutFile::Reason::kNotDosName:
      // A name in the bytes of another character set (code page 437 or Latin-1, as an archive
      // made on DOS leaves it) is shown with '?' and may well look like an 8.3 name.
      if (!IsValidUtf8(file.hostName)) return "Name ist kein UTF-8 (umbenennen)"_cp;
      return "kein DOS-Dateiname (8.3)"_cp;
  }
  return {};
}

bool DosDriveMounted(char letter) {
  return DriveFor(letter) != nullptr;
}

// False for a letter without a drive too. Host files that List leaves out do not count, so a drive
// holding only those is empty.
bool DosDriveEmpty(char letter) {
  Drive* drive = DriveFor(letter);
  return drive && drive->List("").empty();
}

bool RecordDosError(int cause) {
  lastError = cause;
  return false;
}

std::string DosLastErrorText() {
  return DosErrorText(lastError);
}

void DosClearLastError() {
  lastError = 0;
}

bool DosFailedSinceCleared() {
  return lastError != 0;
}

// ENOTDIR counts as well: a component on the way exists but is no folder, so nothing can lie
// beneath it.
bool DosLastErrorIsNotFound() {
  return lastError == ENOENT || lastError == ENOTDIR;
}
