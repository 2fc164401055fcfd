/*
 * Rebuilds the machine's drives from the settings: whatever was mounted before is dropped, the
 * program folder is mounted first and the configured letters follow. A set of letters kept beside
 * the drives answers WebOnMedium, so it reflects the last SetUpDrives call.
 */
#include "platform/media/drive_setup.h"

#include <set>

#include "platform/media/cd_drive.h"

namespace {

std::set<char> webDrives;

}  // namespace

bool WebOnMedium(char drive) {
  return webDrives.count(drive) > 0;
}

void SetUpDrives(const std::filesystem::path& programFolder, const PlatformSettings& settings) {
  UnmountAllDrives();
  webDrives.clear();
  MountDrive(kProgramDrive, std::make_unique<FolderDrive>(programFolder));
  for (const auto& [letter, drive] : settings.drives) {
    if (drive.web && (drive.type == DriveSettings::Type::kFolder ||
                      drive.type == DriveSettings::Type::kCd))
      webDrives.insert(letter);
    if (drive.type == DriveSettings::Type::kCd) {
      MountDrive(letter, MakeCdDrive(drive.file, drive.sizeMb, drive.web));
    } else if (drive.type == DriveSettings::Type::kFolder) {
      MountDrive(letter, std::make_unique<FolderDrive>(drive.path, drive.capacityBytes));
    } else if (auto diskette = CreateDisketteDrive(letter, drive, programFolder)) {
      // A null result leaves this letter without a drive and the loop goes on.
      MountDrive(letter, std::move(diskette));
    }
  }
  SelectDrive(std::string{kProgramDrive, ':'});
}
