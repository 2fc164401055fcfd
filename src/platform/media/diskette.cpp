#include "platform/media/diskette.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/media/diskette_tools.h"
#include "platform/media/drive_setup.h"
#include "platform/dos/drives.h"
#include "platform/text/error_texts.h"
#include "platform/host/host_process.h"

namespace fs = std::filesystem;

namespace {

// "SUB\FILE.TXT" as mtools writes it on the image: "::/SUB/FILE.TXT".
std::string ImageName(std::string_view name) {
  std::string out = "::/";
  for (char c : name) out += c == '\\' ? '/' : c;
  return out;
}

// A temporary host file or folder, removed again when it goes out of scope.
class TemporaryPath {
 public:
  explicit TemporaryPath(bool folder) {
    // Never temp_directory_path: it throws where $TMPDIR names no folder, and takes a relative
    // one, whose paths mcopy could read as options or drive names.
    std::string pattern = HostTemporaryFolder() + "/velkora-disk-XXXXXX";
    if (folder) {
      if (mkdtemp(pattern.data())) path_ = pattern;
    } else if (int descriptor = mkstemp(pattern.data()); descriptor >= 0) {
      close(descriptor);
      path_ = pattern;
    }
    if (!path_.empty()) slot_ = RegisterTemporaryPath(path_);
  }
  ~TemporaryPath() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
    // What could not be removed now (no file handle left to open the folder) stays registered,
    // so that the end of the program removes it.
    if (!error) ForgetTemporaryPath(slot_);
  }
  TemporaryPath(const TemporaryPath&) = delete;
  TemporaryPath& operator=(const TemporaryPath&) = delete;
  const fs::path& Path() const { return path_; }
  bool Write(std::string_view bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
  }

 private:
  fs::path path_;
  int slot_ = -1;  // what is left on every way out
};

// One line of an mdir listing: "NAME     EXT      1234 2026-12-30  14:05".
std::optional<DirEntry> ParseListingLine(const std::string& line) {
  if (line.size() < 13 || line[0] == ' ' || line[8] != ' ' || line[12] != ' ') return std::nullopt;
  auto trim = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::string base = trim(line.substr(0, 8));
  std::string extension = trim(line.substr(9, 3));
  DirEntry entry;
  entry.name = extension.empty() ? base : base + "." + extension;
  if (!IsValidDosName(entry.name)) return std::nullopt;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  char size[32] = {};
  if (std::sscanf(line.c_str() + 12, "%31s %d-%d-%d %d:%d", size, &year, &month, &day, &hour,
                  &minute) < 1)
    return std::nullopt;
  if (std::strcmp(size, "<DIR>") == 0) {
    entry.directory = true;
  } else {
    char* end = nullptr;
    entry.sizeBytes = std::strtoull(size, &end, 10);
    if (end == size || *end != '\0') return std::nullopt;
  }
  if (year > 1900) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_isdst = -1;
    entry.modifiedUnix = static_cast<std::int64_t>(std::mktime(&time));
  }
  return entry;
}

std::vector<DirEntry> ParseListing(const std::string& output) {
  std::vector<DirEntry> entries;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto entry = ParseListingLine(line);
    if (entry && entry->name != "." && entry->name != "..") entries.push_back(*entry);
  }
  return entries;
}

// ---- Formats and boot sectors ---------------------------------------------------------------

// The DOS layouts of the diskette formats, as mformat makes them: 512-byte sectors, one reserved
// sector, two FATs.
struct FormatLayout {
  int formatKb;
  std::uint32_t sectorsPerCluster;
  std::uint32_t fatSectors;
  std::uint32_t rootEntries;
};
constexpr FormatLayout kFormats[] = {
    {360, 2, 2, 112}, {720, 2, 3, 112}, {1200, 1, 7, 224}, {1440, 1, 9, 224}, {2880, 2, 9, 240},
};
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

BootSector ParseBootSector(const unsigned char* bytes) {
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

// A FAT file system of exactly the format's size that DOS could read.
bool IsDisketteOfFormat(const BootSector& boot, int formatKb) {
  return boot.sectorBytes == kSectorBytes && boot.sectorsPerCluster >= 1 &&
         boot.sectorsPerCluster <= 64 &&
         (boot.sectorsPerCluster & (boot.sectorsPerCluster - 1)) == 0 &&
         boot.reservedSectors >= 1 && boot.fats >= 1 && boot.fats <= 2 && boot.rootEntries >= 16 &&
         boot.fatSectors >= 1 && boot.totalSectors == static_cast<std::uint32_t>(formatKb) * 2;
}

// The boot sector and the root directory of a FAT medium, read straight from it.
struct RootDirectory {
  BootSector boot;
  std::vector<unsigned char> entries;  // 32 bytes each
};
std::optional<RootDirectory> ReadRootDirectory(const fs::path& medium) {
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
    off_t at = static_cast<off_t>(
        (read.boot.reservedSectors + read.boot.fats * read.boot.fatSectors) * kSectorBytes);
    if (read.entries.empty())
      errno = EIO;
    else if (readWhole(read.entries.data(), read.entries.size(), at))
      root = std::move(read);
  }
  int cause = errno;
  close(descriptor);
  errno = cause;
  return root;
}

// The files of a root directory with their sizes ("NAME.EXT"), and its volume label.
struct RootListing {
  std::map<std::string, std::uint64_t> files;
  std::string label;
};
RootListing ListRootDirectory(const std::vector<unsigned char>& entries) {
  RootListing listing;
  bool labelSeen = false;
  for (std::size_t at = 0; at + 32 <= entries.size(); at += 32) {
    const unsigned char* entry = &entries[at];
    unsigned char attributes = entry[11];
    if (entry[0] == 0) break;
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
      std::uint64_t size = entry[28] | (entry[29] << 8) | (entry[30] << 16) |
                           (static_cast<std::uint64_t>(entry[31]) << 24);
      listing.files[field(0, 8) + (extension.empty() ? "" : "." + extension)] = size;
    }
  }
  return listing;
}

// What a host path is, for a message that names it ("ist ein Ordner").
std::string KindText(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "ist ein Ordner"_cp;
  if (S_ISREG(info.st_mode)) return "ist eine Datei"_cp;
  if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) return "ist ein Gerät"_cp;
  return "ist weder Ordner noch Gerät"_cp;
}

DisketteCheck Check(DisketteState state, const fs::path& path = {}, std::string detail = {}) {
  return DisketteCheck{state, path.string(), std::move(detail), false, {}};
}

// The cause of an mtools failure as its own error output names it.
std::string ToolCause(const std::string& errors, bool* hostFull) {
  if (errors.find("No space left") != std::string::npos ||
      errors.find("Disk quota") != std::string::npos) {
    *hostFull = true;
    return DisketteErrorText(ENOSPC);
  }
  if (errors.find("Disk full") != std::string::npos) return "Diskette voll"_cp;
  if (errors.find("Read-only") != std::string::npos) return "schreibgeschützt"_cp;
  if (errors.find("Permission denied") != std::string::npos) return DisketteErrorText(EACCES);
  if (errors.find("Input/output") != std::string::npos) return DisketteErrorText(EIO);
  return {};
}

// The errno that an mtools failure stands for, as its error output names it.
int ToolErrno(const ToolResult& result) {
  if (result.code < 0) return result.startError ? result.startError : EIO;
  const std::string& errors = result.errors;
  if (errors.find("No space left") != std::string::npos ||
      errors.find("Disk full") != std::string::npos)
    return ENOSPC;
  if (errors.find("Read-only") != std::string::npos) return EROFS;
  if (errors.find("Permission denied") != std::string::npos) return EACCES;
  if (errors.find("Operation not permitted") != std::string::npos) return EPERM;
  return EIO;
}

// ---- The diskette drive ---------------------------------------------------------------------

// A diskette drive: either a box of images, one per diskette number, or a device whose diskette
// the dealer changes. Every mtools call goes to Medium(): the image in the drive or the device.
class DisketteDrive : public Drive {
 public:
  DisketteDrive(fs::path path, int formatKb, bool device, bool mayCreateParents)
      : path_(std::move(path)),
        formatKb_(formatKb),
        device_(device),
        mayCreateParents_(mayCreateParents) {}

  DisketteCheck Insert(int number) {
    number_ = number;
    Forget();
    label_.clear();  // a missing image made for reading gets no label of a set
    freshLabel_.clear();
    ready_ = device_ ? CheckDevice(false) : PrepareImage();
    ready_.device = device_;
    return ready_;
  }

  DisketteCheck InsertNew(int number, std::string_view label) {
    number_ = number;
    Forget();
    freshLabel_.clear();
    label_ = IsValidVolumeLabel(label) ? std::string(label) : std::string();
    ready_ = device_ ? FormatDevice() : FormatImage();
    ready_.device = device_;
    return ready_;
  }

  int FormatKb() const { return formatKb_; }
  void ReadOnly() { readOnly_ = true; }
  // The label the diskette in the drive got when it was formatted for the set, read back.
  const std::string& FreshLabel() const { return freshLabel_; }
  bool IsDevice() const { return device_; }
  const fs::path& Box() const { return path_; }

  // Removes the images numbered above count.
  std::vector<KeptImage> KeepOnly(int count) {
    std::vector<KeptImage> kept;
    if (device_) return kept;
    std::error_code error;
    for (int number = count + 1; number <= 999; ++number) {
      fs::path image = ImagePath(number);
      if (!fs::is_regular_file(image, error)) continue;
      if (!fs::remove(image, error) || error)
        kept.push_back({image.filename().string(), DisketteErrorText(error ? error.value() : EIO)});
    }
    return kept;
  }

  BatchCopy CopyFiles(const std::vector<DisketteFile>& files) {
    BatchCopy result;
    for (const auto& file : files) result.failed.push_back(file.name);
    if (files.empty()) {
      result.failed.clear();
      return result;
    }
    result.whole = true;
    if (!Ready()) {
      result.cause = ready_.detail;
      return result;
    }
    // mcopy names each copy after its source: the sources are links named as the diskette's
    // entries are to be named, so that each gets its plain upper-case 8.3 entry.
    errno = 0;
    TemporaryPath links(true);
    if (links.Path().empty()) {
      result.cause = "kein Hilfsordner: "_cp + DisketteErrorText(errno ? errno : EIO);
      return result;
    }
    std::vector<std::string> arguments{"mcopy", "-o", "-i", Medium().string()};
    for (const auto& file : files) {
      auto source = DosHostPath(file.source);
      if (!source) {
        result.cause = file.source + ": "_cp + DosErrorText(kDosErrorBadPath);
        return result;
      }
      fs::path link = links.Path() / file.name;
      std::error_code error;
      fs::create_symlink(fs::absolute(*source, error), link, error);
      if (error) {
        result.cause = "kein Hilfsordner: "_cp + DisketteErrorText(error.value());
        return result;
      }
      arguments.push_back(link.string());
    }
    arguments.push_back("::/");
    ToolResult copy = RunDisketteTool(arguments, true);
    Forget();
    result.cause = ToolCause(copy.errors, &result.hostFull);
    if (copy.code < 0) {
      result.cause = copy.startError == ENOENT
                         ? "mcopy nicht gefunden"_cp
                         : "mcopy startet nicht: "_cp + DisketteErrorText(copy.startError);
      return result;
    }
    // One listing checks the copies: the root directory as it now stands on the medium. A
    // medium that cannot be read back checks none of them, for one cause.
    auto root = ReadRootDirectory(Medium());
    if (!root) {
      result.unchecked = result.cause.empty();
      if (result.cause.empty()) result.cause = DisketteErrorText(errno ? errno : EIO);
      return result;
    }
    result.whole = false;
    std::map<std::string, std::uint64_t> sizes = ListRootDirectory(root->entries).files;
    result.failed.clear();
    for (const auto& file : files) {
      auto found = sizes.find(file.name);
      if (found == sizes.end() || found->second != file.sizeBytes)
        result.failed.push_back(file.name);
    }
    return result;
  }

  std::optional<std::string> ReadAll(std::string_view name) override {
    if (!Ready()) return std::nullopt;
    // mtype copies the bytes unchanged (no -t); a missing file is a failure exit.
    ToolResult read = RunDisketteTool({"mtype", "-i", Medium().string(), ImageName(name)});
    if (read.code != 0) return std::nullopt;
    auto length = Length(name);
    if (!length || *length != read.output.size()) return std::nullopt;
    return read.output;
  }

  // A failure leaves its cause for DosLastErrorText: the host's (no room for the temporary copy)
  // or the one mcopy names (diskette full, write-protected).
  bool WriteAll(std::string_view name, std::string_view bytes) override {
    if (!Ready()) return RecordDosError(EIO);
    errno = 0;
    TemporaryPath source(false);
    if (source.Path().empty() || !source.Write(bytes)) return RecordDosError(errno ? errno : EIO);
    ToolResult copy = RunDisketteTool(
        {"mcopy", "-o", "-i", Medium().string(), source.Path().string(), ImageName(name)}, true);
    Forget();
    if (copy.code != 0) return RecordDosError(ToolErrno(copy));
    // mcopy can fail without saying so; the entry must be there with every byte.
    auto length = Length(name);
    return (length && *length == bytes.size()) || RecordDosError(EIO);
  }

  bool Append(std::string_view name, std::string_view bytes) override {
    std::string content = ReadAll(name).value_or("");
    content.append(bytes);
    return WriteAll(name, content);
  }

  bool OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) override {
    auto content = ReadAll(name);
    if (!content) return false;
    if (offset > content->size()) content->resize(offset, '\0');
    std::size_t at = static_cast<std::size_t>(offset);
    if (content->size() < at + bytes.size()) content->resize(at + bytes.size(), '\0');
    content->replace(at, bytes.size(), bytes);
    return WriteAll(name, *content);
  }

  bool Delete(std::string_view name) override {
    if (!Ready()) return false;
    auto entry = Find(name);
    if (!entry || entry->directory) return false;
    bool deleted = RunDisketteTool({"mdel", "-i", Medium().string(), ImageName(name)}).code == 0;
    Forget();
    return deleted && !Find(name);
  }

  std::optional<std::uint64_t> Length(std::string_view name) override {
    auto entry = Find(name);
    if (!entry || entry->directory) return std::nullopt;
    return entry->sizeBytes;
  }

  std::vector<DirEntry> List(std::string_view directory) override {
    if (!Ready()) return {};
    const ToolResult& listing = Listing(directory);
    if (listing.code != 0) return {};
    return ParseListing(listing.output);
  }

  std::uint64_t FreeBytes() override {
    if (!Ready()) return 0;
    const ToolResult& listing = Listing("");
    if (listing.code != 0) return 0;
    // "                          1 457 664 bytes free"
    auto at = listing.output.rfind(" bytes free");
    if (at == std::string::npos) return 0;
    auto lineStart = listing.output.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    std::uint64_t free = 0;
    for (std::size_t i = lineStart; i < at; ++i) {
      char c = listing.output[i];
      if (c >= '0' && c <= '9') free = free * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return free;
  }

  bool SetLabel(std::string_view label) override {
    freshLabel_.clear();
    if (!Ready()) return false;
    std::vector<std::string> arguments{"mlabel", "-i", Medium().string()};
    if (label.empty()) {
      arguments.push_back("-c");
      arguments.push_back("::");
    } else {
      arguments.push_back("::" + Cp437ToUtf8(label));
    }
    // mlabel leaves the volume unlabelled without a failure exit on some labels: read it back.
    bool labelled = RunDisketteTool(arguments).code == 0;
    Forget();
    return labelled && Label() == label;
  }

  std::string Label() override {
    if (!Ready()) return "";
    ToolResult shown = RunDisketteTool({"mlabel", "-s", "-i", Medium().string(), "::"});
    const std::string marker = "Volume label is ";
    auto at = shown.output.find(marker);
    if (shown.code != 0 || at == std::string::npos) return "";
    std::string label = shown.output.substr(at + marker.size());
    label = label.substr(0, label.find_first_of("\r\n"));
    if (auto abbreviation = label.find(" (abbr="); abbreviation != std::string::npos)
      label.resize(abbreviation);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return Utf8ToCp437(label);
  }

  std::optional<fs::path> HostPath(std::string_view) override { return std::nullopt; }
  std::string Describe() override { return Medium().string(); }

 private:
  std::uint64_t ImageBytes() const { return static_cast<std::uint64_t>(formatKb_) * 1024; }

  fs::path ImagePath(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "disk%02d.img", number);
    return path_ / name;
  }
  fs::path Medium() const { return device_ ? path_ : ImagePath(number_); }

  // The drive can be read and written: the last insertion found a diskette (a drive used before
  // any insertion looks now).
  bool Ready() {
    if (!checked_) Insert(number_);
    if (!device_ && ready_.state == DisketteState::kReady && !fs::exists(Medium()))
      ready_ = PrepareImage();
    return ready_.state == DisketteState::kReady;
  }

  // The box folder exists. A box that is missing is made only where the dealer named it: the
  // folder itself, inside an existing folder (the default boxes inside the program folder are
  // made with their parents); a path that is something else is named.
  DisketteCheck PrepareBox() {
    struct stat info {};
    if (stat(path_.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode))
        return Check(DisketteState::kWrongKind, path_,
                     KindText(info) + " und kein Ordner für Diskettenabbilder"_cp);
      return Check(DisketteState::kReady);
    }
    if (errno != ENOENT) return Check(DisketteState::kFailed, path_, DisketteErrorText(errno));
    std::error_code error;
    if (mayCreateParents_) {
      fs::create_directories(path_, error);
    } else if (fs::is_directory(path_.parent_path(), error)) {
      fs::create_directory(path_, error);
    } else {
      return Check(DisketteState::kNoDevice, path_);
    }
    if (error) return Check(DisketteState::kFailed, path_, DisketteErrorText(error.value()));
    return Check(DisketteState::kReady);
  }

  // Reads the first sector of the medium and says whether it is a diskette of the format.
  DisketteCheck ReadBoot(int descriptor, const fs::path& where) {
    unsigned char sector[kSectorBytes];
    ssize_t got = pread(descriptor, sector, sizeof sector, 0);
    if (got == 0) return Check(DisketteState::kNoDiskette, where);
    if (got < 0 && errno == ENOMEDIUM) return Check(DisketteState::kNoDiskette, where);
    if (got != static_cast<ssize_t>(sizeof sector) ||
        !IsDisketteOfFormat(ParseBootSector(sector), formatKb_))
      return Check(DisketteState::kUnreadable, where);
    return Check(DisketteState::kReady);
  }

  // An image for reading: the image of the number, a missing one freshly formatted. A short or
  // odd-sized file is left alone: mtools would read a truncated image without complaint, and
  // reformatting it would destroy what the dealer kept on it.
  DisketteCheck PrepareImage() {
    checked_ = true;
    fs::path image = Medium();
    struct stat info {};
    if (stat(image.c_str(), &info) != 0)
      return readOnly_ ? Check(DisketteState::kNoDiskette, image) : FormatImage();
    if (!S_ISREG(info.st_mode))
      return Check(DisketteState::kWrongKind, image,
                   KindText(info) + " und kein Diskettenabbild"_cp);
    if (static_cast<std::uint64_t>(info.st_size) != ImageBytes())
      return Check(DisketteState::kUnreadable, image);
    return Check(DisketteState::kReady);
  }

  // The image of a new set's diskette: a readable image of the format is formatted anew in
  // place, a missing one made with all its room taken on the host disk first, so that a full
  // host disk shows here and not as a copy that breaks off.
  DisketteCheck FormatImage() {
    checked_ = true;
    if (DisketteCheck box = PrepareBox(); box.state != DisketteState::kReady) return box;
    fs::path image = Medium();
    struct stat info {};
    bool made = false;
    int descriptor = -1;
    if (stat(image.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode))
        return Check(DisketteState::kWrongKind, image,
                     KindText(info) + " und kein Diskettenabbild"_cp);
      // No write bit stands for the write-protect tab (root could write the file anyway).
      if ((info.st_mode & 0222) == 0 || access(image.c_str(), W_OK) != 0)
        return Check(DisketteState::kWriteProtected, image);
      descriptor = open(image.c_str(), O_RDWR | O_CLOEXEC);
      if (descriptor < 0) return Check(DisketteState::kFailed, image, DisketteErrorText(errno));
      if (static_cast<std::uint64_t>(info.st_size) != ImageBytes()) {
        close(descriptor);
        return Check(DisketteState::kUnreadable, image);
      }
      DisketteCheck boot = ReadBoot(descriptor, image);
      if (boot.state != DisketteState::kReady) {
        close(descriptor);
        return Check(DisketteState::kUnreadable, image);
      }
    } else {
      descriptor = open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor < 0) {
        int cause = errno;
        return Check(
            cause == ENOSPC || cause == EDQUOT ? DisketteState::kHostFull : DisketteState::kFailed,
            image, DisketteErrorText(cause));
      }
      made = true;
    }
    int allocated = posix_fallocate(descriptor, 0, static_cast<off_t>(ImageBytes()));
    close(descriptor);
    auto fail = [&](DisketteState state, std::string detail) {
      std::error_code error;
      if (made) fs::remove(image, error);
      return Check(state, image, std::move(detail));
    };
    if (allocated != 0)
      return fail(allocated == ENOSPC || allocated == EDQUOT ? DisketteState::kHostFull
                                                             : DisketteState::kFailed,
                  DisketteErrorText(allocated));
    ToolResult format = RunDisketteTool(FormatArguments(image), true);
    bool hostFull = false;
    std::string cause = ToolCause(format.errors, &hostFull);
    if (format.code != 0)
      return fail(hostFull ? DisketteState::kHostFull : DisketteState::kFailed, cause);
    return VerifyFormatted(image);
  }

  // mformat with the set's label, if it is one DOS accepts: the label costs no program of its own.
  std::vector<std::string> FormatArguments(const fs::path& medium) const {
    std::vector<std::string> arguments{"mformat", "-f", std::to_string(formatKb_)};
    if (!label_.empty()) {
      arguments.push_back("-v");
      arguments.push_back(Cp437ToUtf8(label_));
    }
    arguments.insert(arguments.end(), {"-i", medium.string(), "::"});
    return arguments;
  }

  // The formatted medium has the layout of the format table, which the build plans by; the
  // label entry of its root directory is read back.
  DisketteCheck VerifyFormatted(const fs::path& where) {
    auto root = ReadRootDirectory(where);
    if (!root) return Check(DisketteState::kFailed, where, DisketteErrorText(errno));
    freshLabel_ = ListRootDirectory(root->entries).label;
    const BootSector& boot = root->boot;
    const FormatLayout* layout = nullptr;
    for (const auto& format : kFormats)
      if (format.formatKb == formatKb_) layout = &format;
    if (!layout || !IsDisketteOfFormat(boot, formatKb_) ||
        boot.rootEntries != layout->rootEntries ||
        boot.sectorsPerCluster != layout->sectorsPerCluster ||
        boot.fatSectors != layout->fatSectors || boot.fats != 2 || boot.reservedSectors != 1)
      return Check(DisketteState::kFailed, where);
    return Check(DisketteState::kReady);
  }

  // The device and its diskette: there, the right kind, a diskette in it, written only when not
  // write-protected, and a diskette of the format.
  DisketteCheck CheckDevice(bool forWriting) {
    checked_ = true;
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return Check(DisketteState::kNoDevice, path_);
      return Check(DisketteState::kFailed, path_, DisketteErrorText(errno));
    }
    bool regular = S_ISREG(info.st_mode);
    if (!regular && !S_ISBLK(info.st_mode) && !S_ISCHR(info.st_mode))
      return Check(DisketteState::kWrongKind, path_,
                   KindText(info) + " und kein Diskettenlaufwerk"_cp);
    if (forWriting && regular && (info.st_mode & 0222) == 0)
      return Check(DisketteState::kWriteProtected, path_);
    int descriptor = open(path_.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (descriptor < 0) {
      int cause = errno;
      if (cause == ENOMEDIUM || cause == ENXIO) return Check(DisketteState::kNoDiskette, path_);
      if (cause == ENODEV) return Check(DisketteState::kNoDevice, path_);
      // A floppy drive belongs to a group (floppy, disk) that the dealer's user must be in.
      if ((cause == EACCES || cause == EPERM) && !regular) {
        const mode_t groupMay = forWriting ? 0060 : 0040;
        const group* owner =
            (info.st_mode & groupMay) == groupMay ? getgrgid(info.st_gid) : nullptr;
        // Root is refused for another reason (a file system mounted nodev): no group helps.
        if (!owner || geteuid() == 0) return Check(DisketteState::kNoAccess, path_);
        DisketteCheck check = Check(DisketteState::kNoAccess, path_, Utf8ToCp437(owner->gr_name));
        const passwd* user = getpwuid(getuid());
        check.remedy = "adduser "_cp + (user ? Utf8ToCp437(user->pw_name) : "BENUTZER"_cp) +
                       " "_cp + check.detail;
        return check;
      }
      if (forWriting && (cause == EROFS || (regular && cause == EACCES)))
        return Check(DisketteState::kWriteProtected, path_);
      return Check(DisketteState::kFailed, path_, DisketteErrorText(cause));
    }
    // An empty drive first: a loop device keeps its read-only mark when nothing is behind it.
    DisketteCheck boot = ReadBoot(descriptor, path_);
    int readOnly = 0;
    if (boot.state != DisketteState::kNoDiskette && forWriting && S_ISBLK(info.st_mode) &&
        ioctl(descriptor, BLKROGET, &readOnly) == 0 && readOnly)
      boot = Check(DisketteState::kWriteProtected, path_);
    // Never a disk or stick taken for a diskette: the medium has a diskette's size.
    std::uint64_t sizeBytes = static_cast<std::uint64_t>(info.st_size);
    bool sized =
        regular || (S_ISBLK(info.st_mode) && ioctl(descriptor, BLKGETSIZE64, &sizeBytes) == 0);
    close(descriptor);
    if (boot.state == DisketteState::kNoDiskette || !sized) return boot;
    if (sizeBytes > kLargestDisketteBytes)
      return Check(DisketteState::kWrongKind, path_,
                   "ist größer als eine Diskette und wird nicht beschrieben"_cp);
    if (sizeBytes < ImageBytes() || (regular && sizeBytes != ImageBytes()))
      return Check(DisketteState::kUnreadable, path_);
    return boot;
  }

  DisketteCheck FormatDevice() {
    DisketteCheck check = CheckDevice(true);
    if (check.state != DisketteState::kReady) return check;
    ToolResult format = RunDisketteTool(FormatArguments(path_), true);
    bool hostFull = false;
    if (format.code != 0)
      return Check(DisketteState::kFailed, path_, ToolCause(format.errors, &hostFull));
    return VerifyFormatted(path_);
  }

  // The mdir output of a directory. The diskette in the drive changes only through this drive
  // while it is in; a new insertion and every own change forget what was listed.
  const ToolResult& Listing(std::string_view directory) {
    std::string key(directory);
    if (auto known = listings_.find(key); known != listings_.end()) return known->second;
    std::string target = ImageName(directory);
    if (target.back() != '/') target += '/';
    return listings_[key] = RunDisketteTool({"mdir", "-a", "-i", Medium().string(), target});
  }
  void Forget() { listings_.clear(); }

  std::optional<DirEntry> Find(std::string_view name) {
    std::string_view parent, base = name;
    if (auto slash = name.rfind('\\'); slash != std::string_view::npos) {
      parent = name.substr(0, slash);
      base = name.substr(slash + 1);
    }
    for (const auto& entry : List(parent))
      if (entry.name == base) return entry;
    return std::nullopt;
  }

  fs::path path_;  // the box folder or the device
  int formatKb_;
  bool device_;
  bool mayCreateParents_;
  int number_ = 1;
  bool checked_ = false;
  bool readOnly_ = false;  // a reader of the set: a missing image is never made
  DisketteCheck ready_;
  std::string label_;       // the label a new diskette gets when it is formatted
  std::string freshLabel_;  // what it holds after the format
  std::map<std::string, ToolResult> listings_;
};

DisketteDrive* DisketteDriveFor(char drive) {
  return dynamic_cast<DisketteDrive*>(DriveFor(drive));
}

// The folder lies inside one of the mount folders and on that folder's own file system.
bool NothingMountedAt(const fs::path& folder, const struct stat& info) {
  std::error_code error;
  fs::path real = fs::canonical(folder, error);
  if (error) return false;
  for (const std::string& mounts : RemovableMediaFolders()) {
    fs::path top = fs::canonical(mounts, error);
    if (error || real == top) continue;
    auto [end, unused] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
    if (end != top.end()) continue;
    struct stat topInfo {};
    if (stat(top.c_str(), &topInfo) == 0 && topInfo.st_dev == info.st_dev) return true;
  }
  return false;
}

// The folder of a folder drive (a stick's mount point) is there, is a folder and, inside a mount
// folder, has a medium mounted.
DisketteCheck CheckFolderMedium(Drive* drive) {
  auto* folder = dynamic_cast<FolderDrive*>(drive);
  if (!folder) return Check(DisketteState::kReady);
  struct stat info {};
  if (stat(folder->Root().c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR
               ? Check(DisketteState::kNoDevice, folder->Root())
               : Check(DisketteState::kFailed, folder->Root(), DisketteErrorText(errno));
  if (!S_ISDIR(info.st_mode))
    return Check(DisketteState::kWrongKind, folder->Root(), KindText(info) + " und kein Ordner"_cp);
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
  const fs::path defaultBox =
      programFolder / "diskettes" / std::string(1, static_cast<char>(letter | 0x20));
  bool insideProgram =
      !programFolder.empty() && settings.path.lexically_normal() == defaultBox.lexically_normal();
  return std::make_unique<DisketteDrive>(settings.path, settings.formatKb, device, insideProgram);
}

std::optional<DisketteGeometry> FormatGeometry(int formatKb) {
  for (const auto& format : kFormats) {
    if (format.formatKb != formatKb) continue;
    std::uint32_t sectors = static_cast<std::uint32_t>(formatKb) * 2;
    std::uint32_t rootSectors = format.rootEntries * 32 / kSectorBytes;
    std::uint32_t dataSectors = sectors - 1 - 2 * format.fatSectors - rootSectors;
    return DisketteGeometry{format.sectorsPerCluster * kSectorBytes,
                            dataSectors / format.sectorsPerCluster, format.rootEntries};
  }
  return std::nullopt;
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
  for (char drive = 'A'; drive <= 'Z'; ++drive)
    if (auto* diskette = DisketteDriveFor(drive)) diskette->ReadOnly();
}

DisketteCheck CheckInsertedDiskette(char drive, int number) {
  Drive* mounted = DriveFor(drive);
  if (!mounted || number < 1 || number > 999) return Check(DisketteState::kNotMounted);
  if (auto* diskette = dynamic_cast<DisketteDrive*>(mounted)) return diskette->Insert(number);
  return CheckFolderMedium(mounted);
}

DisketteCheck InsertNewDiskette(char drive, int number, std::string_view label) {
  Drive* mounted = DriveFor(drive);
  if (!mounted || number < 1 || number > 999) return Check(DisketteState::kNotMounted);
  if (auto* diskette = dynamic_cast<DisketteDrive*>(mounted))
    return diskette->InsertNew(number, label);
  return CheckFolderMedium(mounted);
}

std::vector<KeptImage> KeepOnlyDiskettes(char drive, int count) {
  auto* diskette = DisketteDriveFor(drive);
  return diskette ? diskette->KeepOnly(count) : std::vector<KeptImage>{};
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
  if (!geometry) return std::nullopt;
  return geometry->EmptyBytes();
}

BatchCopy CopyFilesToDiskette(char drive, const std::vector<DisketteFile>& files) {
  if (auto* diskette = DisketteDriveFor(drive)) return diskette->CopyFiles(files);
  BatchCopy none;
  for (const auto& file : files) none.failed.push_back(file.name);
  return none;
}

std::vector<MissingTool> MissingDisketteTools(char drive) {
  std::vector<MissingTool> missing;
  if (DisketteDriveFor(drive)) {
    for (const char* tool : {"mformat", "mlabel", "mcopy", "mdir", "mtype", "mdel"})
      if (FindDisketteTool(tool).empty()) missing.push_back({tool, "mtools"});
  } else if (!FatDeviceOfFolder(drive).empty() && FindDisketteTool("fatlabel").empty()) {
    missing.push_back({"fatlabel", "dosfstools"});
  }
  return missing;
}
