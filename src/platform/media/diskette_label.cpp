// Volume labels: the rule DOS has for them, and where a drive keeps its label (the diskette's
// boot sector and root directory, or the FAT file system mounted at a folder drive's folder).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/media/cd_drive.h"
#include "platform/media/diskette.h"
#include "platform/media/diskette_tools.h"
#include "platform/dos/drives.h"

namespace fs = std::filesystem;

namespace {

// The capitals of code page 437 that a label may hold besides ASCII: the same bytes in code page
// 850, in which mtools and fatlabel write the label (Ç Ä Å É Æ Ö Ü Ñ ß).
bool IsLabelCapital(unsigned char byte) {
  return std::strchr("\x80\x8E\x8F\x90\x92\x99\x9A\xA5\xE1", static_cast<char>(byte)) != nullptr;
}

// A field of the mount table with its octal escapes undone ("\040" is a blank).
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](std::size_t at) {
      return at < field.size() && field[at] >= '0' && field[at] <= '7';
    };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The device of the FAT file system mounted exactly at folder, from the mount table (the last
// mount at a place is the one seen there); empty when the folder is no such mount point.
std::string FatDeviceMountedAt(const fs::path& folder) {
  std::error_code error;
  fs::path place = fs::canonical(folder, error);
  if (error) return {};
  std::ifstream table(MountTableFile());
  std::string line, device;
  while (std::getline(table, line)) {
    // id parent major:minor root mount-point options [optional fields] - type source options
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < line.size()) {
      std::size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      if (end > start) fields.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    std::size_t dash = 0;
    for (std::size_t i = 6; i < fields.size(); ++i)
      if (fields[i] == "-") {
        dash = i;
        break;
      }
    if (fields.size() < 5 || dash == 0 || dash + 2 >= fields.size()) continue;
    if (Unescape(fields[4]) != place.string()) continue;
    const std::string& type = fields[dash + 1];
    device = type == "vfat" || type == "msdos" || type == "fat" ? Unescape(fields[dash + 2]) : "";
  }
  return device;
}

FolderDrive* FolderDriveFor(char drive) {
  return dynamic_cast<FolderDrive*>(DriveFor(drive));
}

std::string FatLabelOf(const std::string& device) {
  ToolResult shown = RunDisketteTool({"fatlabel", "--", device});
  if (shown.code != 0) return {};
  std::string label = shown.output.substr(0, shown.output.find('\n'));
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return Utf8ToCp437(label);
}

}  // namespace

std::filesystem::path& MountTableFile() {
  static fs::path table = "/proc/self/mountinfo";
  return table;
}

std::string FatDeviceOfFolder(char drive) {
  FolderDrive* folder = FolderDriveFor(drive);
  return folder ? FatDeviceMountedAt(folder->Root()) : std::string();
}

bool IsValidVolumeLabel(std::string_view label) {
  if (label.empty() || label.size() > 11 || label.front() == ' ') return false;
  for (char c : label) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      if (!IsLabelCapital(byte)) return false;
    } else if (byte < 32 || byte == 127 || (byte >= 'a' && byte <= 'z') ||
               std::strchr("*?/\\|.,;:+=<>[]\"", c)) {
      return false;
    }
  }
  return true;
}

bool SetVolumeLabel(char drive, std::string_view label) {
  Drive* mounted = DriveFor(drive);
  if (!mounted || !IsValidVolumeLabel(label)) return false;
  return mounted->SetLabel(label);
}

std::string VolumeLabel(char drive) {
  Drive* mounted = DriveFor(drive);
  return mounted ? mounted->Label() : "";
}

LabelOutcome LabelNewDiskette(char drive, std::string_view label) {
  Drive* mounted = DriveFor(drive);
  if (!mounted) return {LabelResult::kFailed, {}};
  if (!IsValidVolumeLabel(label)) return {LabelResult::kInvalid, {}};
  auto outcome = [](bool written) {
    return LabelOutcome{written ? LabelResult::kWritten : LabelResult::kFailed, {}};
  };
  if (auto cd = LabelCd(drive, label)) return outcome(*cd);  // the image's volume id
  if (!FolderDriveFor(drive)) {
    // A new diskette of a set got its label with its format.
    if (FreshDisketteLabel(drive) == label) return outcome(true);
    return outcome(mounted->SetLabel(label));
  }
  mounted->SetLabel(label);  // what DIR and LABEL show for the folder in this run
  std::string device = FatDeviceOfFolder(drive);
  if (device.empty()) return {LabelResult::kFolderWithoutLabel, {}};
  if (FindDisketteTool("fatlabel").empty())
    return {LabelResult::kFailed, {FailedStep::kMissingProgram, ENOENT, "fatlabel", "dosfstools"}};
  // "--": a label may start with "-" ("-V-01" would print fatlabel's version and end well).
  ToolResult written = RunDisketteTool({"fatlabel", "--", device, Cp437ToUtf8(label)}, true);
  if (written.code == 0 && FatLabelOf(device) == label) return outcome(true);
  if (written.errors.find("ermission") != std::string::npos)
    return {LabelResult::kFailed, {FailedStep::kAccess, EACCES, device}};
  return {LabelResult::kFailed, {FailedStep::kCall, 0, device}};
}
