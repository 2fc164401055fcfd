#pragma once
// A CD-ROM drive: a drive letter backed by an ISO 9660 image (katalog.iso) that takes the whole
// set as one medium. While a set is made its files stand in a private folder of the program; when
// the set is complete the image is written from it with xorriso under a temporary name and takes
// the image's place, so that a failed or killed build leaves the previous image whole. To be read
// (velkora-view B:), the image is extracted into that folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/drives.h"
#include "platform/media/diskette.h"

std::unique_ptr<Drive> MakeCdDrive(std::filesystem::path image, int sizeMb, bool withWebNames);

// Whether the drive is a CD drive, and its image (empty for other drives).
bool IsCdDrive(char drive);
std::string CdImage(char drive);

// Inside media/: the steps of the diskette calls on a CD drive (nullopt: the drive is no CD).
std::optional<DisketteCheck> InsertCd(char drive, int number, bool forNewSet);
std::optional<bool> LabelCd(char drive, std::string_view label);

// After the set is complete: a drive that writes its medium as a whole (a CD image) writes it
// now. False with the cause in plain German (code page 437) when it could not; true for drives
// that have nothing to write.
bool CloseDisketteSet(char drive, std::string* cause);
// The host folder that holds the medium's files (a folder drive's folder, a CD's files while
// the set is made), empty for other drives: where WEB/ goes.
std::filesystem::path MediumFolder(char drive);
