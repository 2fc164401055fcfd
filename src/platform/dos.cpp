#include "platform/dos.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fs = std::filesystem;

namespace {

std::array<std::unique_ptr<Drive>, 26> drives;
char currentDrive = 'C';

bool IsDosNameCharacter(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

std::vector<std::string> SplitComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The host entry in folder whose name, upper-cased, is the DOS component; an exact match wins.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& component) {
  std::error_code error;
  if (fs::exists(folder / component, error)) return folder / component;
  // A plain readdir: a new file's name is looked for in the whole folder, and a build makes
  // hundreds of them in a folder of hundreds.
  DIR* directory = opendir(folder.c_str());
  if (!directory) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(directory)) {
    std::string_view host = entry->d_name;
    if (host.size() != component.size() || UpperAscii(host) != component) continue;
    if (!found || host < *found) found = std::string(host);
  }
  closedir(directory);
  if (!found) return std::nullopt;
  return folder / *found;
}

struct Located {
  Drive* drive;
  std::string name;
};

std::optional<Located> Locate(std::string_view path) {
  auto dos = SplitDosPath(path);
  if (!dos || dos->name.empty()) return std::nullopt;
  Drive* drive = DriveFor(dos->drive);
  if (!drive) return std::nullopt;
  return Located{drive, dos->name};
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsValidDosName(std::string_view component) {
  std::string name = UpperAscii(component);
  auto dot = name.find('.');
  std::string_view base = std::string_view(name).substr(0, dot);
  std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.find('.') != std::string_view::npos) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameCharacter) &&
         std::all_of(extension.begin(), extension.end(), IsDosNameCharacter);
}

std::optional<DosPath> SplitDosPath(std::string_view path) {
  DosPath result;
  result.drive = currentDrive;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = static_cast<char>(path[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    result.drive = letter;
    path.remove_prefix(2);
  }
  std::string name;
  for (const std::string& part : SplitComponents(UpperAscii(path))) {
    if (part == ".") continue;
    if (!IsValidDosName(part)) return std::nullopt;
    if (!name.empty()) name += '\\';
    name += part;
  }
  result.name = name;
  return result;
}

// ---- Folder drives ----------------------------------------------------------------------------

FolderDrive::FolderDrive(fs::path root, std::optional<std::uint64_t> capacityBytes)
    : root_(std::move(root)), capacityBytes_(capacityBytes) {}

std::optional<fs::path> FolderDrive::HostPath(std::string_view name) {
  fs::path folder = root_;
  auto parts = SplitComponents(name);
  if (parts.empty()) return std::nullopt;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto entry = FindEntry(folder, parts[i]);
    if (!entry) {
      if (i + 1 < parts.size()) return std::nullopt;
      return folder / parts[i];
    }
    std::error_code error;
    // A symbolic link must not lead out of the drive's folder.
    fs::path real = fs::weakly_canonical(*entry, error);
    fs::path realRoot = fs::weakly_canonical(root_, error);
    auto mismatch = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
    if (mismatch.first != realRoot.end()) return std::nullopt;
    folder = *entry;
  }
  return folder;
}

std::optional<std::string> FolderDrive::ReadAll(std::string_view name) {
  auto path = HostPath(name);
  std::error_code error;
  // Only a plain file is a DOS file: a folder cannot be read and a pipe would block the reader.
  if (!path || !fs::is_regular_file(*path, error)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;  // a read error of the host file
  }
}

bool FolderDrive::WriteAll(std::string_view name, std::string_view bytes) {
  auto path = HostPath(name);
  if (!path) return false;
  if (capacityBytes_) {
    auto old = Length(name).value_or(0);
    if (bytes.size() > FreeBytes() + old) return false;
  }
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

bool FolderDrive::Append(std::string_view name, std::string_view bytes) {
  auto path = HostPath(name);
  if (!path) return false;
  if (capacityBytes_ && bytes.size() > FreeBytes()) return false;
  std::ofstream out(*path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

bool FolderDrive::OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) {
  auto path = HostPath(name);
  std::error_code error;
  if (!path || !fs::is_regular_file(*path, error)) return false;
  std::fstream file(*path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) return false;
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

bool FolderDrive::Delete(std::string_view name) {
  auto path = HostPath(name);
  std::error_code error;
  if (!path || !fs::is_regular_file(*path, error)) return false;
  return fs::remove(*path, error);
}

std::optional<std::uint64_t> FolderDrive::Length(std::string_view name) {
  auto path = HostPath(name);
  std::error_code error;
  if (!path || !fs::is_regular_file(*path, error)) return std::nullopt;
  auto size = fs::file_size(*path, error);
  if (error) return std::nullopt;
  return size;
}

std::vector<DirEntry> FolderDrive::List(std::string_view directory) {
  std::vector<DirEntry> entries;
  fs::path folder = root_;
  if (!directory.empty()) {
    auto path = HostPath(directory);
    if (!path) return entries;
    folder = *path;
  }
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string host = it->path().filename().string();
    if (!IsValidDosName(host)) continue;
    DirEntry entry;
    entry.name = UpperAscii(host);
    std::error_code entryError;
    entry.directory = it->is_directory(entryError);
    if (!entry.directory && !it->is_regular_file(entryError)) continue;
    if (!entry.directory) entry.sizeBytes = it->file_size(entryError);
    auto time = it->last_write_time(entryError);
    if (!entryError) {
      entry.modifiedUnix = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::file_clock::to_sys(time).time_since_epoch())
                               .count();
    }
    // Two host names that differ only in case show once, as DOS would have only one.
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const DirEntry& e) { return e.name == entry.name; }))
      continue;
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

std::uint64_t FolderDrive::FreeBytes() {
  if (capacityBytes_) {
    std::uint64_t used = 0;
    for (const auto& entry : List("")) used += entry.sizeBytes;
    return used >= *capacityBytes_ ? 0 : *capacityBytes_ - used;
  }
  struct statvfs info {};
  if (statvfs(root_.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool FolderDrive::SetLabel(std::string_view label) {
  label_ = std::string(label);
  return true;
}

std::string FolderDrive::Label() { return label_; }

// ---- Drive table and DOS paths ----------------------------------------------------------------

void MountDrive(char letter, std::unique_ptr<Drive> drive) {
  letter = static_cast<char>(letter & ~0x20);
  if (letter < 'A' || letter > 'Z') return;
  drives[letter - 'A'] = std::move(drive);
}

void UnmountAllDrives() {
  for (auto& drive : drives) drive.reset();
  currentDrive = 'C';
}

Drive* DriveFor(char letter) {
  letter = static_cast<char>(letter & ~0x20);
  if (letter < 'A' || letter > 'Z') return nullptr;
  return drives[letter - 'A'].get();
}

std::optional<std::string> DosReadFile(std::string_view path) {
  auto at = Locate(path);
  return at ? at->drive->ReadAll(at->name) : std::nullopt;
}

bool DosWriteFile(std::string_view path, std::string_view bytes) {
  auto at = Locate(path);
  return at && at->drive->WriteAll(at->name, bytes);
}

bool DosAppendFile(std::string_view path, std::string_view bytes) {
  auto at = Locate(path);
  return at && at->drive->Append(at->name, bytes);
}

bool DosOverwriteAt(std::string_view path, std::uint64_t offset, std::string_view bytes) {
  auto at = Locate(path);
  return at && at->drive->OverwriteAt(at->name, offset, bytes);
}

bool DosDeleteFile(std::string_view path) {
  auto at = Locate(path);
  return at && at->drive->Delete(at->name);
}

bool DosFileExists(std::string_view path) { return DosFileLength(path).has_value(); }

std::optional<std::uint64_t> DosFileLength(std::string_view path) {
  auto at = Locate(path);
  return at ? at->drive->Length(at->name) : std::nullopt;
}

std::optional<fs::path> DosHostPath(std::string_view path) {
  auto at = Locate(path);
  return at ? at->drive->HostPath(at->name) : std::nullopt;
}

char CurrentDrive() { return currentDrive; }

void SelectDrive(std::string_view drive) {
  if (drive.empty()) return;
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') currentDrive = letter;
}

std::uint32_t FreeDiskSpace() {
  Drive* drive = DriveFor(currentDrive);
  if (!drive) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(drive->FreeBytes(), 0xFFFFFFFFu));
}

// ---- Text line input ----------------------------------------------------------------------------

namespace {

// The offset of the first CR or Ctrl-Z in the bytes, or size when there is none.
std::size_t LineEnd(const char* bytes, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(13), eof = _mm_set1_epi8(26);
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, eof)));
    if (hits != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; at < size; ++at)
    if (bytes[at] == 13 || bytes[at] == 26) return at;
  return size;
}

// Whether keep takes TAB and every byte from 32 to 254; remembered for the last table asked
// (by its content: a table at the same address may hold other flags the next time).
bool KeepsPlainText(const std::array<bool, 256>& keep) {
  static std::array<bool, 256> last{};
  static bool known = false, lastResult = false;
  if (!known || keep != last) {
    lastResult = keep[9];
    for (int byte = 32; byte < 255; ++byte) lastResult = lastResult && keep[byte];
    last = keep;
    known = true;
  }
  return lastResult;
}

}  // namespace

DosTextReader::~DosTextReader() { Close(); }

bool DosTextReader::Open(std::string_view path) {
  Close();
  auto at = Locate(path);
  if (!at) return false;
  auto host = at->drive->HostPath(at->name);
  std::error_code error;
  if (host && fs::is_regular_file(*host, error)) {
    file_ = std::fopen(host->c_str(), "rb");
    if (!file_) return false;
    fromMemory_ = false;
  } else {
    auto bytes = at->drive->ReadAll(at->name);
    if (!bytes) return false;
    memory_ = std::move(*bytes);
    fromMemory_ = true;
  }
  buffer_.clear();
  position_ = 0;
  ended_ = false;
  open_ = true;
  return true;
}

void DosTextReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  memory_.clear();
  buffer_.clear();
  position_ = 0;
  open_ = false;
}

bool DosTextReader::Fill() {
  if (fromMemory_) {
    if (buffer_.empty() && !memory_.empty()) {
      buffer_.swap(memory_);
      position_ = 0;
      return true;
    }
    return false;
  }
  if (!file_) return false;
  buffer_.resize(1 << 16);
  std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  buffer_.resize(got);
  position_ = 0;
  return got > 0;
}

int DosTextReader::Peek() {
  if (!open_ || ended_) return -1;
  if (position_ >= buffer_.size() && !Fill()) {
    ended_ = true;
    return -1;
  }
  int byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == 26) {
    ended_ = true;
    return -1;
  }
  return byte;
}

int DosTextReader::Next() {
  int byte = Peek();
  if (byte >= 0) ++position_;
  return byte;
}

bool DosTextReader::AtEnd() { return Peek() < 0; }

bool DosTextReader::ReadLine(std::string& line, std::size_t maxBytes) {
  return ReadLineKeeping(line, maxBytes, nullptr);
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxKept,
                             const std::array<bool, 256>& keep) {
  return ReadLineKeeping(line, maxKept, &keep);
}

bool DosTextReader::ReadLineKeeping(std::string& line, std::size_t maxKept,
                                    const std::array<bool, 256>* keep) {
  line.clear();
  if (AtEnd()) return false;
  for (;;) {
    // Copy a stretch up to the next CR or Ctrl-Z straight out of the buffer.
    if (position_ >= buffer_.size() && Peek() < 0) break;
    const char* start = buffer_.data() + position_;
    std::size_t available = buffer_.size() - position_;
    // One pass finds the line's end: its CR, or a Ctrl-Z before it.
    std::size_t stretch = LineEnd(start, available);
    bool cr = stretch < available && start[stretch] == 13;
    bool eof = stretch < available && start[stretch] == 26;
    if (line.size() < maxKept) {
      std::size_t room = std::min(stretch, maxKept - line.size());
      if (!keep) {
        line.append(start, room);
      } else {
        // Most lines keep every byte: a check without a dependency from byte to byte, then
        // one copy.
        unsigned keepsAll = 1;
        std::size_t i = 0;
#if defined(__SSE2__)
        // Plain text (TAB and 32 to 254) is checked 16 bytes at a time when keep takes all of it.
        if (KeepsPlainText(*keep)) {
          const __m128i blank = _mm_set1_epi8(32), tab = _mm_set1_epi8(9);
          const __m128i all = _mm_set1_epi8(static_cast<char>(255));
          for (; i + 16 <= room; i += 16) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + i));
            __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi8(b, all),
                                                 _mm_cmpeq_epi8(_mm_max_epu8(b, blank), b));
            __m128i plain = _mm_or_si128(printable, _mm_cmpeq_epi8(b, tab));
            if (_mm_movemask_epi8(plain) != 0xFFFF) break;
          }
        }
#endif
        for (; i < room; ++i)
          keepsAll &= (*keep)[static_cast<unsigned char>(start[i])] ? 1u : 0u;
        if (keepsAll) {
          line.append(start, room);
        } else {
          std::size_t old = line.size();
          line.resize(old + room);
          char* out = line.data() + old;
          std::size_t kept = 0;
          for (std::size_t j = 0; j < stretch && kept < room; ++j) {
            out[kept] = start[j];
            kept += (*keep)[static_cast<unsigned char>(start[j])] ? 1 : 0;
          }
          line.resize(old + kept);
        }
      }
    }
    position_ += stretch;
    if (eof) {
      ended_ = true;
      return true;
    }
    if (cr) {
      ++position_;
      if (Peek() == 10) ++position_;
      return true;
    }
  }
  return true;
}
