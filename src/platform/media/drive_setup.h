#pragma once
// Mounts the drives of the machine: C: is the program folder, the others come from the platform
// settings (diskette boxes or host folders).
#include <filesystem>
#include <memory>

#include "platform/dos/drives.h"
#include "platform/host/settings.h"

void SetUpDrives(const std::filesystem::path& programFolder, const PlatformSettings& settings);

// A drive backed by a box of FAT12 diskette images (one image per diskette number) or by a
// floppy device. Only the default box inside the program folder is made with its parents.
std::unique_ptr<Drive> CreateDisketteDrive(char letter, const DriveSettings& settings,
                                           const std::filesystem::path& programFolder);

// A folder or CD drive whose set also gets the web catalogue in its folder WEB (web = yes).
bool WebOnMedium(char drive);
