/*
 * Reads the structures of a FAT diskette without mtools and compares them with a fixed table of
 * formats. ReadRootDirectory parses the boot sector first, since its fields tell where the root
 * directory starts and how long it is. It does not check the format itself: that is left to the
 * two checks on the boot sector, while ListRootDirectory decodes the raw entries.
 */
#include "platform/media/fat_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/media/diskette.h"

namespace {

constexpr FormatLayout kFormats[] = {
    {360, 2, 2, 112}, {720, 2, 3, 112}, {1200, 1, 7, 224}, {1440, 1, 9, 224}, {2880, 2, 9, 240},
};

}  // namespace

const FormatLayout* LayoutOfFormat(int formatKb) {
  for (const auto& format : kFormats)
    if (format.formatKb == formatKb) return &format;
  return nullptr;
}

std::optional<DisketteGeometry> FormatGeometry(int formatKb) {
  const FormatLayout* format = LayoutOfFormat(formatKb);
  if (!format) return std::nullopt;
  std::uint32_t sectors = static_cast<std::uint32_t>(formatKb) * 2;
  std::uint32_t rootSectors = format->rootEntries * 32 / kSectorBytes;
  // What is left after the boot sector, two FATs and the root directory: for 1440 KB, 2880 - 1 -
  // 18 - 14 = 2847 sectors, and as many clusters of 512 bytes.
  std::uint32_t dataSectors = sectors - 1 - 2 * format->fatSectors - rootSectors;
  return DisketteGeometry{format->sectorsPerCluster * kSectorBytes,
                          dataSectors / format->sectorsPerCluster, format->rootEntries};
}

BootSector ParseBootSector(const unsigned char* bytes) {
  // FAT stores words low byte first: 00 02 at offset 11 gives 512. The caller's buffer must hold
  // at least 24 bytes.
  auto word = [&](int at) { return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
  BootSector boot;
  boot.sectorBytes = word(11);
  boot.sectorsPerCluster = bytes[13];
  boot.reservedSectors = word(14);
  boot.fats = bytes[16];
  boot.rootEntries = word(17);
  boot.totalSectors = word(19);
  boot.fatSectors = word(22);
  return boot;
}

bool IsDisketteOfFormat(const BootSector& boot, int formatKb) {
  // The test with sectorsPerCluster - 1 lets only powers of two through: 4 & 3 is 0, but 6 & 5 is
  // 4. Two sectors make a KB, so 1440 needs 2880 in all.
  return boot.sectorBytes == kSectorBytes && boot.sectorsPerCluster >= 1 &&
         boot.sectorsPerCluster <= 64 &&
         (boot.sectorsPerCluster & (boot.sectorsPerCluster - 1)) == 0 &&
         boot.reservedSectors >= 1 && boot.fats >= 1 && boot.fats <= 2 && boot.rootEntries >= 16 &&
         boot.fatSectors >= 1 && boot.totalSectors == static_cast<std::uint32_t>(formatKb) * 2;
}

bool HasLayoutOfFormat(const BootSector& boot, int formatKb) {
  const FormatLayout* layout = LayoutOfFormat(formatKb);
  return layout && IsDisketteOfFormat(boot, formatKb) && boot.rootEntries == layout->rootEntries &&
         boot.sectorsPerCluster == layout->sectorsPerCluster &&
         boot.fatSectors == layout->fatSectors && boot.fats == 2 && boot.reservedSectors == 1;
}

std::optional<RootDirectory> ReadRootDirectory(const std::filesystem::path& medium) {
  int descriptor = open(medium.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  unsigned char sector[kSectorBytes];
  std::optional<RootDirectory> root;
  // A read that comes back short (a medium taken away, a truncated image) fails as an I/O error,
  // never with whatever errno an earlier call left behind.
  auto readWhole = [&](void* into, std::size_t bytes, off_t at) {
    errno = 0;
    ssize_t got = pread(descriptor, into, bytes, at);
    if (got == static_cast<ssize_t>(bytes)) return true;
    if (got >= 0 || errno == 0) errno = EIO;
    return false;
  };
  if (readWhole(sector, sizeof sector, 0)) {
    RootDirectory read;
    read.boot = ParseBootSector(sector);
    read.entries.resize(std::size_t{read.boot.rootEntries} * 32);
    // The root directory follows the reserved sectors and the FATs: after 1 + 2 * 9 = 19 sectors,
    // at byte 9728, on a 1440 KB diskette.
    off_t at = static_cast<off_t>(
        (read.boot.reservedSectors + read.boot.fats * read.boot.fatSectors) * kSectorBytes);
    if (read.entries.empty())
      errno = EIO;
    else if (readWhole(read.entries.data(), read.entries.size(), at))
      root = std::move(read);
  }
  // close may change errno, from which the caller learns the cause.
  int cause = errno;
  close(descriptor);
  errno = cause;
  return root;
}

RootListing ListRootDirectory(const std::vector<unsigned char>& entries) {
  RootListing listing;
  bool labelSeen = false;
  for (std::size_t at = 0; at + 32 <= entries.size(); at += 32) {
    const unsigned char* entry = &entries[at];
    unsigned char attributes = entry[11];
    if (entry[0] == 0) break;
    // 0xE5 marks a deleted entry and 0x0F a part of a long name. 0x0F includes the label bit 0x08,
    // so this test must come before the label's.
    if (entry[0] == 0xE5 || attributes == 0x0F) continue;
    auto field = [&](int from, int length) {
      std::string text(reinterpret_cast<const char*>(entry + from),
                       static_cast<std::size_t>(length));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    if (attributes & 0x08) {
      if (!labelSeen) listing.label = field(0, 11);
      labelSeen = true;
    } else if (!(attributes & 0x10)) {
      std::string extension = field(8, 3);
      // The top byte is widened before its shift, since 0x80 << 24 does not fit an int.
      std::uint64_t size = entry[28] | (entry[29] << 8) | (entry[30] << 16) |
                           (static_cast<std::uint64_t>(entry[31]) << 24);
      listing.files[field(0, 8) + (extension.empty() ? "" : "." + extension)] = size;
    }
  }
  return listing;
}
