#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <unordered_map>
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

// ---- Folder name cache ------------------------------------------------------------------------
// A name that does not exist exactly must be looked for in the whole folder, without regard to
// case, and a build makes hundreds of new files in a folder of hundreds: each lookup would read
// the whole folder. So the DOS names of a folder are kept once read, and an inotify watch, set
// before the folder is read, reports every name that appears or goes (ours and other
// processes'), before the call that made or removed it returns. The events are taken in before
// each lookup. Where no watch can be had, the folder is read for every lookup, as before.

// Host names of one folder by their DOS name; a DOS name has more than one host name only when
// names differ in case.
using FolderNames = std::unordered_map<std::string, std::vector<std::string>>;

struct NameCache {
  int inotify = -1;  // -2: not available in this process
  // Folders by their inode, so that a folder renamed and another put in its place is not taken
  // for it.
  std::map<std::pair<dev_t, ino_t>, int> watchOfFolder;
  std::unordered_map<int, FolderNames> namesOfWatch;
};

NameCache& Cache() {
  static NameCache cache;
  return cache;
}

constexpr std::size_t kMostWatchedFolders = 64;

// A forked child shares the parent's inotify descriptor, and reading it would take the parent's
// events: the child starts afresh.
void ForgetNamesAfterFork() {
  NameCache& cache = Cache();
  if (cache.inotify >= 0) close(cache.inotify);
  cache.inotify = -1;
  cache.watchOfFolder.clear();
  cache.namesOfWatch.clear();
}

void AddName(FolderNames& names, std::string_view host) {
  if (!IsValidDosName(host)) return;
  auto& hosts = names[UpperAscii(host)];
  if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.emplace_back(host);
}

void RemoveName(FolderNames& names, std::string_view host) {
  if (!IsValidDosName(host)) return;
  auto it = names.find(UpperAscii(host));
  if (it == names.end()) return;
  std::erase(it->second, host);
  if (it->second.empty()) names.erase(it);
}

void DropWatch(NameCache& cache, int watch) {
  cache.namesOfWatch.erase(watch);
  std::erase_if(cache.watchOfFolder, [&](const auto& entry) { return entry.second == watch; });
}

void DropAllWatches(NameCache& cache) {
  for (const auto& [folder, watch] : cache.watchOfFolder) inotify_rm_watch(cache.inotify, watch);
  cache.watchOfFolder.clear();
  cache.namesOfWatch.clear();
}

// Applies the events queued since the last call. On an overflow every cache is dropped.
void TakeInEvents(NameCache& cache) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(cache.inotify, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    std::size_t size = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      std::size_t nameRoom = std::min<std::size_t>(event.len, size - at - sizeof(inotify_event));
      at += sizeof(inotify_event) + event.len;
      if (event.mask & IN_Q_OVERFLOW) {
        DropAllWatches(cache);
        continue;
      }
      if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
        DropWatch(cache, event.wd);
        continue;
      }
      auto names = cache.namesOfWatch.find(event.wd);
      if (names == cache.namesOfWatch.end() || nameRoom == 0) continue;
      std::string_view host(name, strnlen(name, nameRoom));
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) AddName(names->second, host);
      if (event.mask & (IN_DELETE | IN_MOVED_FROM)) RemoveName(names->second, host);
    }
  }
}

std::optional<std::pair<dev_t, ino_t>> FolderIdentity(const fs::path& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return std::pair(info.st_dev, info.st_ino);
}

// The watched names of folder, or nothing when the folder cannot be watched.
const FolderNames* WatchedNames(const fs::path& folder) {
  NameCache& cache = Cache();
  if (cache.inotify == -1) {
    cache.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (cache.inotify < 0) {
      cache.inotify = -2;
    } else {
      static bool registered = false;
      if (!registered) pthread_atfork(nullptr, nullptr, ForgetNamesAfterFork);
      registered = true;
    }
  }
  if (cache.inotify < 0) return nullptr;
  TakeInEvents(cache);
  auto identity = FolderIdentity(folder);
  if (!identity) return nullptr;
  if (auto known = cache.watchOfFolder.find(*identity); known != cache.watchOfFolder.end())
    return &cache.namesOfWatch[known->second];
  if (cache.watchOfFolder.size() >= kMostWatchedFolders) return nullptr;
  int watch = inotify_add_watch(
      cache.inotify, folder.c_str(),
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR);
  if (watch < 0) return nullptr;
  // The watch must be on the folder just looked at, not on one put in its place since.
  if (FolderIdentity(folder) != identity) {
    inotify_rm_watch(cache.inotify, watch);
    return nullptr;
  }
  cache.watchOfFolder[*identity] = watch;
  FolderNames& names = cache.namesOfWatch[watch];
  names.clear();
  // The watch is set before the folder is read, so what changes meanwhile comes as events.
  if (DIR* directory = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(directory)) AddName(names, entry->d_name);
    closedir(directory);
  }
  TakeInEvents(cache);
  auto watched = cache.namesOfWatch.find(watch);
  return watched == cache.namesOfWatch.end() ? nullptr : &watched->second;
}

struct Entry {
  fs::path path;
  bool symlink = false;
};

// The host entry in folder whose name, upper-cased, is the DOS component; an exact match wins,
// then the first of the names that differ only in case.
std::optional<Entry> FindEntry(const fs::path& folder, const std::string& component) {
  struct stat info {};
  fs::path exact = folder / component;
  if (lstat(exact.c_str(), &info) == 0) return Entry{exact, S_ISLNK(info.st_mode)};
  std::optional<std::string> found;
  if (const FolderNames* names = WatchedNames(folder)) {
    auto hosts = names->find(component);
    if (hosts != names->end() && !hosts->second.empty())
      found = *std::min_element(hosts->second.begin(), hosts->second.end());
  } else {
    DIR* directory = opendir(folder.c_str());
    if (!directory) return std::nullopt;
    while (const dirent* entry = readdir(directory)) {
      std::string_view host = entry->d_name;
      if (host.size() != component.size() || UpperAscii(host) != component) continue;
      if (!found || host < *found) found = std::string(host);
    }
    closedir(directory);
  }
  if (!found) return std::nullopt;
  fs::path path = folder / *found;
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  return Entry{path, S_ISLNK(info.st_mode)};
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

// Whether path, which may be a symbolic link, still leads to a place inside the drive's folder.
bool FolderDrive::InsideRoot(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  if (error) return false;
  auto inside = [&] {
    auto mismatch = std::mismatch(realRoot_.begin(), realRoot_.end(), real.begin(), real.end());
    return mismatch.first == realRoot_.end();
  };
  if (!realRoot_.empty() && inside()) return true;
  // The root's real place is known from the last time; it may have moved since.
  realRoot_ = fs::weakly_canonical(root_, error);
  return !error && inside();
}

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
    // A symbolic link must not lead out of the drive's folder; any other entry of a folder
    // inside it is inside it.
    if (entry->symlink && !InsideRoot(entry->path)) return std::nullopt;
    folder = entry->path;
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
  // O_NONBLOCK: a pipe in the file's place must not block the writer; it is refused below.
  int file = open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (file < 0) return false;
  struct stat info {};
  bool written = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
  for (std::size_t at = 0; written && at < bytes.size();) {
    ssize_t put = write(file, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      written = false;
    else
      at += static_cast<std::size_t>(put);
  }
  // A full disk may show only when the file is closed.
  if (close(file) != 0) written = false;
  return written;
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
  struct stat info {};
  if (!path || stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::vector<DirEntry> FolderDrive::List(std::string_view directory) {
  std::vector<DirEntry> entries;
  fs::path folder = root_;
  if (!directory.empty()) {
    auto path = HostPath(directory);
    if (!path) return entries;
    folder = *path;
  }
  // One stat a name; a folder of hundreds of files is listed once per build.
  std::vector<std::pair<DirEntry, std::string>> found;  // with the host name
  DIR* hostFolder = opendir(folder.c_str());
  if (!hostFolder) return entries;
  while (const dirent* item = readdir(hostFolder)) {
    std::string host = item->d_name;
    if (!IsValidDosName(host)) continue;
    struct stat info {};
    if (fstatat(dirfd(hostFolder), host.c_str(), &info, 0) != 0) continue;
    DirEntry entry;
    entry.name = UpperAscii(host);
    entry.directory = S_ISDIR(info.st_mode);
    if (!entry.directory && !S_ISREG(info.st_mode)) continue;
    if (!entry.directory) entry.sizeBytes = static_cast<std::uint64_t>(info.st_size);
    entry.modifiedUnix = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    found.emplace_back(std::move(entry), std::move(host));
  }
  closedir(hostFolder);
  // Two host names that differ only in case show once, as DOS would have only one: the one a
  // lookup of the name finds (the name in capitals, else the first in order).
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.name != b.first.name ? a.first.name < b.first.name : a.second < b.second;
  });
  for (auto& [entry, host] : found)
    if (entries.empty() || entries.back().name != entry.name) entries.push_back(std::move(entry));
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

std::string FolderDrive::Label() {
  return label_;
}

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

bool DosFileExists(std::string_view path) {
  return DosFileLength(path).has_value();
}

std::optional<std::uint64_t> DosFileLength(std::string_view path) {
  auto at = Locate(path);
  return at ? at->drive->Length(at->name) : std::nullopt;
}

std::optional<fs::path> DosHostPath(std::string_view path) {
  auto at = Locate(path);
  return at ? at->drive->HostPath(at->name) : std::nullopt;
}

char CurrentDrive() {
  return currentDrive;
}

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
    int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, eof)));
    if (hits != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; at < size; ++at)
    if (bytes[at] == 13 || bytes[at] == 26) return at;
  return size;
}

// Takes the bytes from p on into out until the line's end (CR or Ctrl-Z), which it returns, or
// until end. Keeps what filter keeps, at most maxKept bytes in all; kept counts them.
const char* TakeLineBytes(const char* p, const char* end, char* out, std::size_t& kept,
                          std::size_t maxKept, const LineFilter& filter) {
#if defined(__SSE2__)
  if (filter.keepsPlainText) {
    // Plain text (TAB and 32 to 254) goes 16 bytes at a time; only the other bytes are looked
    // at one by one.
    const __m128i blank = _mm_set1_epi8(32), all = _mm_set1_epi8(static_cast<char>(255));
    const __m128i tab = _mm_set1_epi8(9);
    const __m128i cr = _mm_set1_epi8(13), eof = _mm_set1_epi8(26);
    while (end - p >= 16) {
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      auto ends = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, eof))));
      if (kept >= maxKept) {
        // Nothing more is kept: only the line's end is looked for.
        if (ends != 0) return p + __builtin_ctz(ends);
        p += 16;
        continue;
      }
      __m128i plain = _mm_or_si128(
          _mm_andnot_si128(_mm_cmpeq_epi8(b, all), _mm_cmpeq_epi8(_mm_max_epu8(b, blank), b)),
          _mm_cmpeq_epi8(b, tab));
      auto other = static_cast<unsigned>(~_mm_movemask_epi8(plain)) & 0xFFFFu;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), b);
      if (other == 0) {
        kept = std::min(kept + 16, maxKept);
        p += 16;
        continue;
      }
      if (ends == 0) {
        // Bytes to drop but no line end: filter the block in one go, not byte by byte with a
        // new block load after each (a line of control bytes would crawl).
        for (int j = 0; j < 16; ++j) {
          auto c = static_cast<unsigned char>(p[j]);
          out[kept] = static_cast<char>(c);
          kept += filter.keep[c] && kept < maxKept ? 1 : 0;
        }
        p += 16;
        continue;
      }
      auto at = static_cast<std::size_t>(__builtin_ctz(other));
      kept = std::min(kept + at, maxKept);
      p += at;
      auto c = static_cast<unsigned char>(*p);
      if (c == 13 || c == 26) return p;
      out[kept] = static_cast<char>(c);
      kept += filter.keep[c] && kept < maxKept ? 1 : 0;
      ++p;
    }
  }
#endif
  for (; p < end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c == 13 || c == 26) return p;
    out[kept] = static_cast<char>(c);
    kept += filter.keep[c] && kept < maxKept ? 1 : 0;
  }
  return end;
}

}  // namespace

LineFilter::LineFilter(const std::array<bool, 256>& keepBytes) : keep(keepBytes) {
  keepsPlainText = keep[9];
  for (int byte = 32; byte < 255; ++byte) keepsPlainText = keepsPlainText && keep[byte];
}

DosTextReader::~DosTextReader() {
  Close();
}

bool DosTextReader::Open(std::string_view path) {
  Close();
  auto at = Locate(path);
  if (!at) return false;
  if (auto host = at->drive->HostPath(at->name)) {
    // Only a plain file is read from the host; O_NONBLOCK keeps a pipe from blocking the open.
    int file = open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file >= 0) {
      struct stat info {};
      if (fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        file_ = file;
        fromMemory_ = false;
        ended_ = false;
        open_ = true;
        return true;
      }
      close(file);
    }
  }
  auto bytes = at->drive->ReadAll(at->name);
  if (!bytes) return false;
  memory_ = std::move(*bytes);
  fromMemory_ = true;
  data_ = memory_.data();
  size_ = memory_.size();
  position_ = 0;
  ended_ = false;
  open_ = true;
  return true;
}

void DosTextReader::Close() {
  if (file_ >= 0) close(file_);
  file_ = -1;
  memory_.clear();
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  open_ = false;
}

bool DosTextReader::Fill() {
  if (fromMemory_ || file_ < 0) return false;
  if (!block_) block_.reset(new char[kBlockBytes]);
  ssize_t got = 0;
  do {
    got = read(file_, block_.get(), kBlockBytes);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;  // the end, or a read error, which ends the data as well
  data_ = block_.get();
  size_ = static_cast<std::size_t>(got);
  position_ = 0;
  return true;
}

int DosTextReader::Peek() {
  if (!open_ || ended_) return -1;
  if (position_ >= size_ && !Fill()) {
    ended_ = true;
    return -1;
  }
  int byte = static_cast<unsigned char>(data_[position_]);
  if (byte == 26) {
    ended_ = true;
    return -1;
  }
  return byte;
}

bool DosTextReader::AtEnd() {
  return Peek() < 0;
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxBytes) {
  return ReadLineKeeping(line, maxBytes, nullptr);
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxKept,
                             const std::array<bool, 256>& keep) {
  return ReadLineKeeping(line, maxKept, &keep);
}

std::optional<std::size_t> DosTextReader::ReadLineInto(char* out, std::size_t maxKept,
                                                       const LineFilter& filter) {
  // Most lines begin in the block at hand.
  bool inBlock = open_ && !ended_ && position_ < size_ && data_[position_] != 26;
  if (!inBlock && AtEnd()) return std::nullopt;
  std::size_t kept = 0;
  for (;;) {
    if (position_ >= size_ && !Fill()) {
      ended_ = true;
      return kept;
    }
    const char* end = data_ + size_;
    const char* stop = TakeLineBytes(data_ + position_, end, out, kept, maxKept, filter);
    position_ = static_cast<std::size_t>(stop - data_);
    if (stop == end) continue;  // the line goes on in the next block
    if (*stop == 26) {
      ended_ = true;
      return kept;
    }
    ++position_;
    if (position_ < size_ ? data_[position_] == 10 : Peek() == 10) ++position_;
    return kept;
  }
}

bool DosTextReader::ReadLineKeeping(std::string& line, std::size_t maxKept,
                                    const std::array<bool, 256>* keep) {
  line.clear();
  if (AtEnd()) return false;
  for (;;) {
    // Copy a stretch up to the next CR or Ctrl-Z straight out of the buffer.
    if (position_ >= size_ && Peek() < 0) break;
    const char* start = data_ + position_;
    std::size_t available = size_ - position_;
    // One pass finds the line's end: its CR, or a Ctrl-Z before it.
    std::size_t stretch = LineEnd(start, available);
    bool cr = stretch < available && start[stretch] == 13;
    bool eof = stretch < available && start[stretch] == 26;
    if (line.size() < maxKept) {
      std::size_t room = std::min(stretch, maxKept - line.size());
      if (!keep) {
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
