// The diskette drives as the system sees them: by drive letter, whatever kind of drive is behind
// it (a box of images, a device, or a folder drive holding real media).
#include "platform/media/diskette.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/dos/drives.h"
#include "platform/media/cd_drive.h"
#include "platform/media/diskette_drive.h"
#include "platform/media/diskette_tools.h"
#include "platform/media/drive_setup.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"

namespace fs = std::filesystem;

namespace {

// Null both for a letter without a drive and for a drive of another kind, so one test covers both
// cases for the callers.
DisketteDrive* DisketteDriveFor(char drive) {
  return dynamic_cast<DisketteDrive*>(DriveFor(drive));
}

// The folder lies inside one of the mount folders and on that folder's own file system.
bool NothingMountedAt(const fs::path& folder, const struct stat& info) {
  std::error_code error;
  // Links are resolved first, so that a linked folder is judged by where it really lies. A folder
  // that cannot be resolved is not reported as unmounted.
  fs::path real = fs::canonical(folder, error);
  if (error) return false;
  for (const std::string& mounts : RemovableMediaFolders()) {
    fs::path top = fs::canonical(mounts, error);
    // A mount folder that does not exist is passed over, and so is the case where the drive's
    // folder is the mount folder itself, such as /mnt: its file system is then not compared.
    if (error || real == top) continue;
    // Compares whole path components: /media/usb lies inside /media, while /media2/usb does not,
    // because "media2" differs from "media". Reaching the end of top means that every one of its
    // components matched.
    auto [end, unused] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
    if (end != top.end()) continue;
    struct stat topInfo {};
    // A mounted file system has its own device number. When /media/usb shows the number of /media,
    // nothing is mounted there.
    if (stat(top.c_str(), &topInfo) == 0 && topInfo.st_dev == info.st_dev) return true;
  }
  return false;
}

// The folder of a folder drive (a stick's mount point) is there, is a folder and, inside a mount
// folder, has a medium mounted.
DisketteCheck CheckFolderMedium(Drive* drive) {
  auto* folder = dynamic_cast<FolderDrive*>(drive);
  // A drive without a host folder has nothing to check here and counts as ready.
  if (!folder) return Check(DisketteState::kReady);
  struct stat info {};
  if (stat(folder->Root().c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR
               ? Check(DisketteState::kNoDevice, folder->Root())
               : Check(DisketteState::kFailed, folder->Root(), errno);
  if (!S_ISDIR(info.st_mode)) return WrongKind(folder->Root(), info, PathKind::kFolder);
  if (NothingMountedAt(folder->Root(), info))
    return Check(DisketteState::kNothingMounted, folder->Root());
  return Check(DisketteState::kReady);
}

// A path the dealer wrote for a diskette drive names a device when it is one or lies in /dev:
// such a path is never made into a box folder.
bool NamesDevice(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)))
    return true;
  // The text decides as well, so that a device that is absent at the moment is still taken for
  // one. Normalising turns /dev//fd0 into /dev/fd0, and the closing slash keeps /device/box out.
  std::string text = path.lexically_normal().string();
  return text.rfind("/dev/", 0) == 0;
}

}  // namespace

std::vector<std::string>& RemovableMediaFolders() {
  static std::vector<std::string> folders{"/media", "/run/media", "/mnt"};
  return folders;
}

std::unique_ptr<Drive> CreateDisketteDrive(char letter, const DriveSettings& settings,
                                           const fs::path& programFolder) {
  bool device = settings.type == DriveSettings::Type::kDevice || NamesDevice(settings.path);
  // Setting bit 0x20 makes a capital letter small: 'A' (0x41) becomes 'a' (0x61), so the default
  // box of A: is diskettes/a in the program folder.
  const fs::path defaultBox =
      programFolder / "diskettes" / std::string(1, static_cast<char>(letter | 0x20));
  bool insideProgram =
      !programFolder.empty() && settings.path.lexically_normal() == defaultBox.lexically_normal();
  if (device) return MakeDeviceDrive(settings.path, settings.formatKb);
  return MakeBoxDrive(settings.path, settings.formatKb, insideProgram);
}

int DisketteFormatKb(char drive) {
  auto* diskette = DisketteDriveFor(drive);
  return diskette ? diskette->FormatKb() : 0;
}

std::optional<DisketteGeometry> DisketteGeometryOf(char drive) {
  auto* diskette = DisketteDriveFor(drive);
  if (!diskette) return std::nullopt;
  return FormatGeometry(diskette->FormatKb());
}

bool InsertDiskette(char drive, int number) {
  return CheckInsertedDiskette(drive, number).state == DisketteState::kReady;
}

void ReadDiskettesOnly() {
  // Reaches the drives that exist at the time of the call; call it after the drives are set up.
  for (char drive = 'A'; drive <= 'Z'; ++drive)
    if (auto* diskette = DisketteDriveFor(drive)) diskette->ReadOnly();
}

DisketteCheck CheckInsertedDiskette(char drive, int number) {
  Drive* mounted = DriveFor(drive);
  if (!mounted || number < 1 || number > 999) return Check(DisketteState::kNotMounted);
  // The CD is asked first; nullopt passes the call on to the diskette drive, and what is left is
  // checked as a folder medium. InsertNewDiskette keeps the same order.
  if (auto cd = InsertCd(drive, number, false)) return *cd;
  if (auto* diskette = dynamic_cast<DisketteDrive*>(mounted)) return diskette->Insert(number);
  return CheckFolderMedium(mounted);
}

DisketteCheck InsertNewDiskette(char drive, int number, std::string_view label) {
  Drive* mounted = DriveFor(drive);
  if (!mounted || number < 1 || number > 999) return Check(DisketteState::kNotMounted);
  if (auto cd = InsertCd(drive, number, true)) return *cd;
  if (auto* diskette = dynamic_cast<DisketteDrive*>(mounted))
    return diskette->InsertNew(number, label);
  return CheckFolderMedium(mounted);
}

SetInPlace KeepOnlyDiskettes(char drive, int count) {
  auto* diskette = DisketteDriveFor(drive);
  // For other drives the default answer says "placed" with nothing kept, so the caller sees no
  // failure.
  return diskette ? diskette->KeepOnly(count) : SetInPlace{};
}

void AbandonNewDiskettes() {
  for (char drive = 'A'; drive <= 'Z'; ++drive)
    if (auto* diskette = DisketteDriveFor(drive)) diskette->AbandonSet();
}

std::string DisketteBox(char drive) {
  auto* diskette = DisketteDriveFor(drive);
  return diskette && !diskette->IsDevice() ? diskette->Box().string() : std::string();
}

std::string FreshDisketteLabel(char drive) {
  auto* diskette = DisketteDriveFor(drive);
  return diskette ? diskette->FreshLabel() : std::string();
}

std::optional<std::uint64_t> EmptyDisketteBytes(char drive) {
  auto geometry = DisketteGeometryOf(drive);
  // Without a geometry there is no answer, be it a drive of another kind or a format that
  // FormatGeometry does not know.
  if (!geometry) return std::nullopt;
  return geometry->EmptyBytes();
}

BatchCopy CopyFilesToDiskette(char drive, const std::vector<DisketteFile>& files) {
  if (auto* diskette = DisketteDriveFor(drive)) return diskette->CopyFiles(files);
  // On a drive of another kind each file is named as failed, with no cause and with whole left
  // false.
  BatchCopy none;
  for (const auto& file : files) none.failed.push_back(file.name);
  return none;
}

std::vector<MissingTool> MissingDisketteTools(char drive) {
  std::vector<MissingTool> missing;
  if (IsCdDrive(drive)) {
    if (FindDisketteTool("xorriso").empty()) missing.push_back({"xorriso", "xorriso"});
  } else if (DisketteDriveFor(drive)) {
    // Each program gets its own entry though the package is the same, so without mtools the list
    // names mtools six times.
    for (const char* tool : {"mformat", "mlabel", "mcopy", "mdir", "mtype", "mdel"})
      if (FindDisketteTool(tool).empty()) missing.push_back({tool, "mtools"});
  } else if (!FatDeviceOfFolder(drive).empty() && FindDisketteTool("fatlabel").empty()) {
    missing.push_back({"fatlabel", "dosfstools"});
  }
  return missing;
}
