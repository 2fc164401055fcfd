#pragma once
// Diskette drives: a drive letter backed by a box of FAT12 images (disk01.img, disk02.img, ... in
// the box folder) or by a real floppy drive (a device such as /dev/fd0, written through mtools),
// and the volume operations the system uses on any drive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/error_texts.h"

// The layout of an empty diskette of one format, as DOS and mformat lay it out.
struct DisketteGeometry {
  std::uint32_t clusterBytes = 0;
  std::uint32_t clusters = 0;     // data clusters of the empty diskette
  std::uint32_t rootEntries = 0;  // 224 on 1.44 MB; the volume label takes one of them
  std::uint64_t EmptyBytes() const { return std::uint64_t{clusterBytes} * clusters; }
  // The clusters a file of sizeBytes takes (an empty file takes none).
  std::uint64_t ClustersFor(std::uint64_t sizeBytes) const {
    return (sizeBytes + clusterBytes - 1) / clusterBytes;
  }
};
// The geometry of a format in KB (360, 720, 1200, 1440, 2880); none for another size.
std::optional<DisketteGeometry> FormatGeometry(int formatKb);
// The format in KB of a diskette drive's diskettes; 0 for another drive.
int DisketteFormatKb(char drive);
// The geometry of the diskettes of a drive; none when the drive is no diskette drive (a folder).
std::optional<DisketteGeometry> DisketteGeometryOf(char drive);

// What became of a diskette that the dealer put into the drive.
enum class DisketteState {
  kReady,
  kNotMounted,      // no such drive
  kNoDiskette,      // the drive is empty
  kWriteProtected,  // only for a diskette that is to be written
  kNoDevice,        // the device or the box folder named in the settings does not exist
  kWrongKind,       // the path exists but is not what the drive needs (what it is: in detail)
  kNoAccess,        // the device may not be opened by this user (the group that may: in detail)
  kNothingMounted,  // a folder drive's mount point (under /media, /mnt) with no medium mounted
  kUnreadable,      // not a diskette of the drive's format
  kHostFull,        // no room for the image on the host disk
  kFailed           // another failure, cause in detail
};
// What the drive found, as data; the words are the caller's (error_texts for the causes).
struct DisketteCheck {
  DisketteState state = DisketteState::kReady;
  std::string path;  // host path named in the message (UTF-8)
  int error = 0;     // kFailed, kHostFull: the cause (errno or kDosError value), 0 if unknown
  PathKind found = PathKind::kOther;   // kWrongKind: what the path is
  PathKind wanted = PathKind::kOther;  // kWrongKind: what the drive needs there
  bool device = false;                 // the drive is a device, not a box of images
  std::string group;  // kNoAccess: the group that may use the device (UTF-8); empty: none helps
  std::string user;   // kNoAccess with a group: the dealer's user name (UTF-8), empty if unknown
};

// The dealer puts diskette `number` into the drive to read it: afterwards the drive holds image
// `number` (a missing image is created freshly formatted), or the device's diskette as it is. On
// a folder drive (mounted real media) the dealer changes the medium himself.
bool InsertDiskette(char drive, int number);
DisketteCheck CheckInsertedDiskette(char drive, int number);
// For the programs that only read a set (the viewer and its web export): a missing image is an
// empty drive (kNoDiskette) and nothing is made in the box.
void ReadDiskettesOnly();

// The folders under which sticks are mounted (/media, /run/media, /mnt). A folder drive inside one
// of them that lies on the same file system as the folder itself has no medium mounted: what it
// were given would land on the machine's own disk, so it is refused as an empty drive.
std::vector<std::string>& RemovableMediaFolders();

// The dealer puts diskette `number` of a new set into the drive: a diskette drive formats it
// afresh (same format, nothing of an earlier set stays), so that its free room is the geometry's,
// and gives it the label if DOS accepts it (LabelNewDiskette then finds it written). A diskette
// that is not a readable diskette of the drive's format is not formatted but refused.
DisketteCheck InsertNewDiskette(char drive, int number, std::string_view label = {});
// The label the new diskette in a diskette drive holds after its format ("" when none).
std::string FreshDisketteLabel(char drive);

// After a set of `count` diskettes: removes the box's images of higher numbers, so that the box
// holds exactly the set. Nothing happens on other drives. Returns the images (file names) that
// could not be removed, with the cause.
struct KeptImage {
  std::string name;
  int error = 0;
  bool notPlaced = false;  // an image of the new set that could not be put in place
};
// What became of a new set at its end: in place (the images that stay apart named), or given
// up whole before any image of the old set was replaced (the old set stays, for the cause).
struct SetInPlace {
  bool placed = true;
  int error = 0;
  std::vector<KeptImage> kept;
};
SetInPlace KeepOnlyDiskettes(char drive, int count);
// The new set was given up before it was complete (in whichever drive it was being made).
void AbandonNewDiskettes();
// The host folder of a drive's image box (UTF-8), empty for other drives.
std::string DisketteBox(char drive);

// The free bytes of an empty, freshly formatted diskette of the drive; none when the drive is
// no diskette drive.
std::optional<std::uint64_t> EmptyDisketteBytes(char drive);

// Copies files into the root of the diskette in the drive in one go, each under its own name,
// and checks with one listing that each is there with its size. Returns the names that are not
// (all of them when the copy failed as a whole), and why.
struct DisketteFile {
  std::string name;    // 8.3 name on the diskette
  std::string source;  // DOS path of the file to copy (on a folder drive)
  std::uint64_t sizeBytes = 0;
};
struct BatchCopy {
  std::vector<std::string> failed;
  bool hostFull = false;
  Cause cause;  // what mcopy named, or what kept the copy from running
  // The copy failed as a whole before any file could be checked (no temporary folder, the
  // diskette not readable after the copy): failed names every file, and cause says why once.
  bool whole = false;
  bool unchecked = false;  // of those: the copy ran, but the diskette could not be read back
  DisketteCheck drive;     // whole, the drive held no usable diskette: what it found instead
};
BatchCopy CopyFilesToDiskette(char drive, const std::vector<DisketteFile>& files);

// A volume label DOS accepts: 1 to 11 characters, capitals, no characters DOS forbids in labels.
bool IsValidVolumeLabel(std::string_view label);

// Sets the volume label of a drive (code page 437 text) and checks that it has been written.
bool SetVolumeLabel(char drive, std::string_view label);
std::string VolumeLabel(char drive);

// The label of a diskette of the set: a folder drive keeps it on the FAT file system mounted at
// the folder (fatlabel); a folder that is no such mount point has no volume label.
enum class LabelResult { kWritten, kInvalid, kFailed, kFolderWithoutLabel };
struct LabelOutcome {
  LabelResult result = LabelResult::kFailed;
  Cause cause;  // kFailed: why, as far as it is known
};
LabelOutcome LabelNewDiskette(char drive, std::string_view label);
// The device of the FAT file system mounted at a folder drive's folder; empty when none.
std::string FatDeviceOfFolder(char drive);

// The host programs a drive needs that are not installed, with their Debian package; empty
// when all are there or the drive needs none.
struct MissingTool {
  std::string program;
  std::string package;
};
std::vector<MissingTool> MissingDisketteTools(char drive);
