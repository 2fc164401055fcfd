#include "platform/media/drive_setup.h"

void SetUpDrives(const std::filesystem::path& programFolder, const PlatformSettings& settings) {
  UnmountAllDrives();
  MountDrive(kProgramDrive, std::make_unique<FolderDrive>(programFolder));
  for (const auto& [letter, drive] : settings.drives) {
    if (drive.type == DriveSettings::Type::kFolder) {
      MountDrive(letter, std::make_unique<FolderDrive>(drive.path, drive.capacityBytes));
    } else if (auto diskette = CreateDisketteDrive(letter, drive, programFolder)) {
      MountDrive(letter, std::move(diskette));
    }
  }
  SelectDrive(std::string{kProgramDrive, ':'});
}
