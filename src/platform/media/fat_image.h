#pragma once
// FAT diskettes read straight from the medium (inside media/): the layouts of the diskette
// formats as mformat makes them, the boot sector that says which layout a medium has, and its
// root directory with the files' sizes and the volume label.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The DOS layouts of the diskette formats, as mformat makes them: 512-byte sectors, one reserved
// sector, two FATs.
struct FormatLayout {
  int formatKb;
  std::uint32_t sectorsPerCluster;
  std::uint32_t fatSectors;
  std::uint32_t rootEntries;
};
const FormatLayout* LayoutOfFormat(int formatKb);
constexpr std::uint32_t kSectorBytes = 512;
// Larger than any diskette (2.88 MB) with room for a drive that reports a little more.
constexpr std::uint64_t kLargestDisketteBytes = 4u << 20;

// The fields of a FAT boot sector that say what layout the diskette has.
struct BootSector {
  std::uint32_t sectorBytes = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t reservedSectors = 0;
  std::uint32_t fats = 0;
  std::uint32_t rootEntries = 0;
  std::uint32_t totalSectors = 0;
  std::uint32_t fatSectors = 0;
};
BootSector ParseBootSector(const unsigned char* bytes);
// A FAT file system of exactly the format's size that DOS could read.
bool IsDisketteOfFormat(const BootSector& boot, int formatKb);
// The very layout mformat gives the format, which the build plans by.
bool HasLayoutOfFormat(const BootSector& boot, int formatKb);

// The boot sector and the root directory of a FAT medium, read straight from it; none with errno
// set when it cannot be read (a short read is EIO).
struct RootDirectory {
  BootSector boot;
  std::vector<unsigned char> entries;  // 32 bytes each
};
std::optional<RootDirectory> ReadRootDirectory(const std::filesystem::path& medium);

// The files of a root directory with their sizes ("NAME.EXT"), and its volume label.
struct RootListing {
  std::map<std::string, std::uint64_t> files;
  std::string label;
};
RootListing ListRootDirectory(const std::vector<unsigned char>& entries);
