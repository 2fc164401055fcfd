#pragma once
// Diskette drives: a drive letter backed by a box of FAT12 images (disk01.img, disk02.img, ... in
// the box folder), and the volume operations the system uses on any drive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The dealer puts diskette `number` into the drive: afterwards the drive holds image `number`.
// A missing image is created freshly formatted (a new diskette out of the box); an image that
// exists is used as it is, never reformatted. On a folder drive (mounted real media) the dealer
// changes the medium himself and nothing happens here. False when the drive is not mounted or
// the image cannot be created or is damaged.
bool InsertDiskette(char drive, int number);

// The free bytes of an empty, freshly formatted diskette of the drive; none when the drive is
// no diskette drive.
std::optional<std::uint64_t> EmptyDisketteBytes(char drive);

// A volume label DOS accepts: 1 to 11 characters, capitals, no characters DOS forbids in labels.
bool IsValidVolumeLabel(std::string_view label);

// Sets the volume label of a drive (code page 437 text) and checks that it has been written.
bool SetVolumeLabel(char drive, std::string_view label);
std::string VolumeLabel(char drive);
