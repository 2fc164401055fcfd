/*
 * Serves diskette images as a drive by running mtools programs on them. Operations on the image
 * first have ImageReady check it, or create it when it is missing. Directory listings are parsed
 * into entries and kept until Forget drops them, so Forget must run between a change and the look
 * that confirms it. Writes, deletions and labels are confirmed this way, not by the exit code
 * alone. The functions at the end find a mounted drive by its letter; the label calls work on any
 * kind of drive.
 */
#include "platform/diskette.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/cp437.h"
#include "platform/drive_setup.h"
#include "platform/drives.h"
#include "platform/host_process.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// ---- Running mtools -------------------------------------------------------------------------

struct ToolResult {
  // Stays -1 when the program could not be started, so callers testing for 0 take that as a
  // failure too.
  int code = -1;
  std::string output;  // standard output
};

// Runs one mtools program with an argument vector (no shell), stdin from /dev/null so that no
// question can wait for an answer, and the settings that make mtools need no mtoolsrc and write
// plain 8.3 entries.
ToolResult RunTool(const std::vector<std::string>& arguments) {
  HostProcess process;
  process.arguments = arguments;
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    // Inherited settings of these names are left out so that the ones added below stand alone. A
    // user's own MTOOLS_DATE_STRING, for example, could otherwise change the date layout that
    // ParseListingLine reads.
    if (text.rfind("MTOOLS", 0) == 0 || text.rfind("LC_ALL=", 0) == 0) continue;
    environment.emplace_back(text);
  }
  environment.insert(
      environment.end(),
      {"MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=1", "MTOOLS_DATE_STRING=yyyy-mm-dd",
       "MTOOLS_TWENTY_FOUR_HOUR_CLOCK=1", "MTOOLS_LOCK_TIMEOUT=5", "LC_ALL=C.UTF-8"});
  process.environment = std::move(environment);
  process.input = HostProcess::Input::kNull;
  process.output = HostProcess::Output::kCapture;
  process.errorsToNull = true;
  HostResult run = RunHostProcess(process);
  ToolResult result;
  if (run.started) {
    result.code = run.code;
    result.output = std::move(run.output);
  }
  return result;
}

// "SUB\FILE.TXT" as mtools writes it on the image: "::/SUB/FILE.TXT".
std::string ImageName(std::string_view name) {
  std::string out = "::/";
  for (char c : name) out += c == '\\' ? '/' : c;
  return out;
}

// A temporary host file, removed again when it goes out of scope.
class TemporaryFile {
 public:
  // mkstemp creates the file and puts its real name into pattern. The descriptor is closed at once
  // because the file is later opened by name. On failure the path stays empty, which callers must
  // test before using it.
  TemporaryFile() {
    std::string pattern = (fs::temp_directory_path() / "velkora-disk-XXXXXX").string();
    int descriptor = mkstemp(pattern.data());
    if (descriptor >= 0) {
      close(descriptor);
      path_ = pattern;
      slot_ = RegisterTemporaryPath(path_);
    }
  }
  ~TemporaryFile() {
    std::error_code error;
    // remove_all because EmptyDisketteBytes puts a folder in the file's place. The error argument
    // keeps the destructor from throwing.
    if (!path_.empty()) fs::remove_all(path_, error);
    ForgetTemporaryPath(slot_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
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
  // Name in positions 0 to 7, extension in 9 to 11, blanks at 8 and 12. Lines that begin with a
  // blank, such as the free space line, drop out here. The length test comes first, as it covers
  // the positions read after it.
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
  // The size field alone is enough. Without a date the year stays 0 and the entry keeps its
  // default time. The limit of 31 leaves room for the closing zero in size.
  if (std::sscanf(line.c_str() + 12, "%31s %d-%d-%d %d:%d", size, &year, &month, &day, &hour,
                  &minute) < 1)
    return std::nullopt;
  if (std::strcmp(size, "<DIR>") == 0) {
    entry.directory = true;
  } else {
    char* end = nullptr;
    entry.sizeBytes = std::strtoull(size, &end, 10);
    // The number must fill the whole field; anything left over means that the line is no file
    // entry.
    if (end == size || *end != '\0') return std::nullopt;
  }
  if (year > 1900) {
    std::tm time{};
    // tm counts years from 1900 and months from 0, so 2026-12-30 becomes 126, 11, 30. The -1 below
    // lets mktime find out whether summer time applies, as the listing shows local time.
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

// The capitals of code page 437 that a label may hold besides ASCII: the same bytes in code page
// 850, in which mtools writes the image (Ç Ä Å É Æ Ö Ü Ñ ß).
bool IsLabelCapital(unsigned char byte) {
  // strchr also finds the closing zero of the list, so a byte 0 would count as a capital. The
  // caller asks only about bytes from 0x80 up.
  return std::strchr("\x80\x8E\x8F\x90\x92\x99\x9A\xA5\xE1", static_cast<char>(byte)) != nullptr;
}

// ---- The diskette drive ---------------------------------------------------------------------

class DisketteDrive : public Drive {
 public:
  DisketteDrive(fs::path box, int formatKb) : box_(std::move(box)), formatKb_(formatKb) {}

  bool Insert(int number) {
    number_ = number;
    // Listings are kept by directory name without the diskette's number, so those of the previous
    // diskette would pass for the new one's.
    Forget();
    return ImageReady();
  }
  int FormatKb() const { return formatKb_; }

  std::optional<std::string> ReadAll(std::string_view name) override {
    if (!ImageReady()) return std::nullopt;
    // mtype copies the bytes unchanged (no -t); a missing file is a failure exit.
    ToolResult read = RunTool({"mtype", "-i", ImagePath().string(), ImageName(name)});
    if (read.code != 0) return std::nullopt;
    // The length in the directory is the second witness: output cut short is refused even after a
    // successful exit.
    auto length = Length(name);
    if (!length || *length != read.output.size()) return std::nullopt;
    return read.output;
  }

  // mcopy copies from a host file, so the bytes go through a temporary one. The -o replaces an
  // existing file without a question.
  bool WriteAll(std::string_view name, std::string_view bytes) override {
    if (!ImageReady()) return false;
    TemporaryFile source;
    if (source.Path().empty() || !source.Write(bytes)) return false;
    ToolResult copy = RunTool(
        {"mcopy", "-o", "-i", ImagePath().string(), source.Path().string(), ImageName(name)});
    // Before the exit code is looked at, as a failed copy may have changed the image too.
    Forget();
    if (copy.code != 0) return false;
    // mcopy can fail without saying so; the entry must be there with every byte.
    auto length = Length(name);
    return length && *length == bytes.size();
  }

  bool Append(std::string_view name, std::string_view bytes) override {
    std::string content = ReadAll(name).value_or("");
    content.append(bytes);
    return WriteAll(name, content);
  }

  bool OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) override {
    auto content = ReadAll(name);
    if (!content) return false;
    // The gap up to an offset beyond the end is filled with zeros. With 10 bytes, offset 12 and 3
    // new bytes, the content grows to 12, then to 15, and the new bytes take 12 to 14. It never
    // gets shorter.
    if (offset > content->size()) content->resize(offset, '\0');
    std::size_t at = static_cast<std::size_t>(offset);
    if (content->size() < at + bytes.size()) content->resize(at + bytes.size(), '\0');
    content->replace(at, bytes.size(), bytes);
    return WriteAll(name, *content);
  }

  bool Delete(std::string_view name) override {
    if (!ImageReady()) return false;
    auto entry = Find(name);
    // Directories are refused, as is a name that is not there.
    if (!entry || entry->directory) return false;
    bool deleted = RunTool({"mdel", "-i", ImagePath().string(), ImageName(name)}).code == 0;
    // Without this the Find below would answer from the old listing and still see the file.
    Forget();
    return deleted && !Find(name);
  }

  std::optional<std::uint64_t> Length(std::string_view name) override {
    auto entry = Find(name);
    if (!entry || entry->directory) return std::nullopt;
    return entry->sizeBytes;
  }

  std::vector<DirEntry> List(std::string_view directory) override {
    std::vector<DirEntry> entries;
    if (!ImageReady()) return entries;
    // The reference points into listings_ and holds until the next Forget, so nothing in the loop
    // may change the image.
    const ToolResult& listing = Listing(directory);
    if (listing.code != 0) return entries;
    std::size_t start = 0;
    while (start < listing.output.size()) {
      std::size_t end = listing.output.find('\n', start);
      // The last line may come without a line end.
      if (end == std::string::npos) end = listing.output.size();
      std::string line = listing.output.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto entry = ParseListingLine(line);
      if (entry && entry->name != "." && entry->name != "..") entries.push_back(*entry);
    }
    return entries;
  }

  std::uint64_t FreeBytes() override {
    if (!ImageReady()) return 0;
    const ToolResult& listing = Listing("");
    if (listing.code != 0) return 0;
    // "                          1 457 664 bytes free"
    auto at = listing.output.rfind(" bytes free");
    if (at == std::string::npos) return 0;
    auto lineStart = listing.output.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    std::uint64_t free = 0;
    // Only digits count, so the blanks between groups do not matter: "1 457 664" gives 1457664. A
    // result of 0 means a full diskette or a failure; callers cannot tell which.
    for (std::size_t i = lineStart; i < at; ++i) {
      char c = listing.output[i];
      if (c >= '0' && c <= '9') free = free * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return free;
  }

  bool SetLabel(std::string_view label) override {
    if (!ImageReady()) return false;
    std::vector<std::string> arguments{"mlabel", "-i", ImagePath().string()};
    // An empty label removes the present one with -c. Any other is passed as UTF-8, matching the
    // LC_ALL that RunTool sets.
    if (label.empty()) {
      arguments.push_back("-c");
      arguments.push_back("::");
    } else {
      arguments.push_back("::" + Cp437ToUtf8(label));
    }
    // mlabel leaves the volume unlabelled without a failure exit on some labels: read it back.
    bool labelled = RunTool(arguments).code == 0;
    Forget();
    // Label gives code page 437 back, so the comparison is with the text as it was passed in.
    return labelled && Label() == label;
  }

  std::string Label() override {
    if (!ImageReady()) return "";
    ToolResult shown = RunTool({"mlabel", "-s", "-i", ImagePath().string(), "::"});
    const std::string marker = "Volume label is ";
    auto at = shown.output.find(marker);
    if (shown.code != 0 || at == std::string::npos) return "";
    // What follows the marker is cut at the line end, then at " (abbr=", and loses its closing
    // blanks: "DATEN (abbr=DATEN     )" gives "DATEN".
    std::string label = shown.output.substr(at + marker.size());
    label = label.substr(0, label.find_first_of("\r\n"));
    if (auto abbreviation = label.find(" (abbr="); abbreviation != std::string::npos)
      label.resize(abbreviation);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return Utf8ToCp437(label);
  }

  std::optional<fs::path> HostPath(std::string_view) override { return std::nullopt; }
  std::string Describe() override { return ImagePath().string(); }

  fs::path ImagePath() const {
    char name[32];
    // At least two digits: 1 gives disk01.img, 120 gives disk120.img.
    std::snprintf(name, sizeof name, "disk%02d.img", number_);
    return box_ / name;
  }

 private:
  std::uint64_t ImageBytes() const { return static_cast<std::uint64_t>(formatKb_) * 1024; }

  // The image of the diskette in the drive exists with its full size; a new one is formatted.
  // A short or odd-sized file is left alone: mtools would read a truncated image without
  // complaint, and reformatting it would destroy what the dealer kept on it.
  bool ImageReady() {
    std::error_code error;
    fs::path image = ImagePath();
    if (fs::exists(image, error)) {
      // The size must match exactly; format 1440 means 1474560 bytes.
      return fs::is_regular_file(image, error) && fs::file_size(image, error) == ImageBytes() &&
             !error;
    }
    Forget();
    fs::create_directories(box_, error);
    // -C makes mformat create the image file itself.
    ToolResult format =
        RunTool({"mformat", "-C", "-f", std::to_string(formatKb_), "-i", image.string(), "::"});
    if (format.code != 0 || fs::file_size(image, error) != ImageBytes() || error) {
      // A half-made image must go: the next call would find it existing with the wrong size and
      // refuse it from then on.
      fs::remove(image, error);
      return false;
    }
    return true;
  }

  // The mdir output of a directory. The image in the drive changes only through this drive while
  // it is in; a new insertion and every own change forget what was listed.
  const ToolResult& Listing(std::string_view directory) {
    std::string key(directory);
    // The reference handed out stays good while other directories are added, since a map does not
    // move its elements.
    if (auto known = listings_.find(key); known != listings_.end()) return known->second;
    std::string target = ImageName(directory);
    // The closing slash names the directory's contents; the root, "::/", already has it.
    if (target.back() != '/') target += '/';
    return listings_[key] = RunTool({"mdir", "-a", "-i", ImagePath().string(), target});
  }
  void Forget() { listings_.clear(); }

  std::optional<DirEntry> Find(std::string_view name) {
    std::string_view parent, base = name;
    // "SUB\FILE.TXT" is looked up as FILE.TXT in the listing of SUB, a name without a backslash in
    // the root. The comparison is exact, so case matters.
    if (auto slash = name.rfind('\\'); slash != std::string_view::npos) {
      parent = name.substr(0, slash);
      base = name.substr(slash + 1);
    }
    for (const auto& entry : List(parent))
      if (entry.name == base) return entry;
    return std::nullopt;
  }

  fs::path box_;
  int formatKb_;
  // Diskette 1 is in the drive until the first Insert.
  int number_ = 1;
  std::map<std::string, ToolResult> listings_;
};

// Kept by format for the whole run, so drives of the same format share one measurement and the
// programs need not run again.
std::map<int, std::uint64_t>& EmptyBytesByFormat() {
  static std::map<int, std::uint64_t> measured;
  return measured;
}

}  // namespace

std::unique_ptr<Drive> CreateDisketteDrive(char, const DriveSettings& settings) {
  return std::make_unique<DisketteDrive>(settings.path, settings.formatKb);
}

bool InsertDiskette(char drive, int number) {
  Drive* mounted = DriveFor(drive);
  // The range holds for every kind of drive, also where the number is not used afterwards.
  if (!mounted || number < 1 || number > 999) return false;
  if (auto* diskette = dynamic_cast<DisketteDrive*>(mounted)) return diskette->Insert(number);
  return true;
}

std::optional<std::uint64_t> EmptyDisketteBytes(char drive) {
  auto* diskette = dynamic_cast<DisketteDrive*>(DriveFor(drive));
  if (!diskette) return std::nullopt;
  auto& measured = EmptyBytesByFormat();
  int format = diskette->FormatKb();
  if (auto known = measured.find(format); known != measured.end()) return known->second;
  // Measured on a fresh image of the same format, as mformat lays it out.
  TemporaryFile folder;
  if (folder.Path().empty()) return std::nullopt;
  std::error_code error;
  // The temporary file has reserved a unique name; it gives way so that ImageReady can create a
  // folder of that name as the box.
  fs::remove(folder.Path(), error);
  DisketteDrive fresh(folder.Path(), format);
  // The box is empty, so this call formats disk01.img first and then reads its free space.
  std::uint64_t free = fresh.FreeBytes();
  fs::remove_all(folder.Path(), error);
  // A failed measurement is not kept, so the next call tries again.
  if (free == 0) return std::nullopt;
  measured[format] = free;
  return free;
}

bool IsValidVolumeLabel(std::string_view label) {
  if (label.empty() || label.size() > 11 || label.front() == ' ') return false;
  for (char c : label) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are checked against the list of capitals; the ASCII rules below refuse
    // control bytes, small letters and the forbidden signs. A blank is accepted except in front:
    // "DATEN 1" passes, " DATEN" does not.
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
  // An empty label is not valid, so this call cannot remove a label.
  if (!mounted || !IsValidVolumeLabel(label)) return false;
  return mounted->SetLabel(label);
}

std::string VolumeLabel(char drive) {
  Drive* mounted = DriveFor(drive);
  // An unmounted drive gives the same empty text as a volume without a label.
  return mounted ? mounted->Label() : "";
}
