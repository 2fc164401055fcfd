#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/dos/drives.h"
#include "platform/dos/folder_names.h"
#include "platform/host/host_process.h"

namespace fs = std::filesystem;

namespace {

// Records the cause of a failed host call; false, so that a failure can return it.
bool RecordErrno() {
  return RecordDosError(errno != 0 ? errno : EIO);
}

// Gives a file made to replace another that file's owner and group where this user may (root may
// give both, a member of the group the group), and returns the permission bits to give it: the
// old ones, but where the group could not be kept, the group gets no more than others, so that
// the new file's group never gains what the old bits gave the old group.
mode_t KeepOwners(int file, const struct stat& old) {
  const mode_t mode = old.st_mode & 07777;
  if (fchown(file, old.st_uid, old.st_gid) == 0 ||
      fchown(file, static_cast<uid_t>(-1), old.st_gid) == 0)
    return mode;
  struct stat made {};
  if (fstat(file, &made) == 0 && made.st_gid == old.st_gid) return mode;
  return static_cast<mode_t>((mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3));
}

// Whether path is a plain file (following links); records why not.
bool IsPlainFile(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return RecordErrno();
  return S_ISREG(info.st_mode) || RecordDosError(kDosErrorNotAFile);
}

bool WriteWhole(int file, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    ssize_t put = write(file, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return RecordErrno();
    if (put == 0) return RecordDosError(ENOSPC);
    at += static_cast<std::size_t>(put);
  }
  return true;
}

// The DOS way of naming the file that is being written in the place of another: the same name
// with the extension $$$ ("VA004D17.DAT" → "VA004D17.$$$"), in the last component of name.
std::string TemporaryName(std::string_view name) {
  std::string_view base = name;
  std::size_t slash = base.find_last_of("\\/");
  std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    base = base.substr(0, dot);
  std::string temporary = std::string(base) + ".$$$";
  // A target that is itself named *.$$$ gets another temporary name.
  if (UpperAscii(temporary) == UpperAscii(name)) temporary.back() = '&';
  return temporary;
}

}  // namespace

FolderDrive::FolderDrive(fs::path root, std::optional<std::uint64_t> capacityBytes)
    : root_(std::move(root)), capacityBytes_(capacityBytes) {}

std::optional<fs::path> RealHostPath(const fs::path& path) {
  // weakly_canonical alone stops at a link whose target is missing and takes the link's own
  // place: the link is followed by hand first, so that a write through it cannot create a file
  // at its far end unseen.
  fs::path at = path;
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(at, error)) || error) break;
    if (links == 40) return std::nullopt;
    fs::path target = fs::read_symlink(at, error);
    if (error) return std::nullopt;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  std::error_code error;
  fs::path real = fs::weakly_canonical(at, error);
  if (error) return std::nullopt;
  return real;
}

// Whether path, which may be a symbolic link, still leads to a place inside the drive's folder.
bool FolderDrive::InsideRoot(const fs::path& path) {
  std::error_code error;
  auto resolved = RealHostPath(path);
  if (!resolved) return false;
  const fs::path& real = *resolved;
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
  auto parts = SplitDosComponents(name);
  if (parts.empty()) return std::nullopt;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto entry = FindHostEntry(folder, parts[i]);
    if (!entry) {
      if (i + 1 < parts.size()) {
        RecordDosError(ENOENT);
        return std::nullopt;
      }
      return folder / HostNameOfDosName(parts[i]);
    }
    // A symbolic link must not lead out of the drive's folder; any other entry of a folder
    // inside it is inside it.
    if (entry->symlink && !InsideRoot(entry->path)) {
      RecordDosError(kDosErrorOutsideDrive);
      return std::nullopt;
    }
    folder = entry->path;
  }
  return folder;
}

// Refuses a write that would not fit into a drive of a given capacity.
bool FolderDrive::HasRoomFor(std::string_view name, std::size_t sizeBytes) {
  if (!capacityBytes_) return true;
  auto old = Length(name).value_or(0);
  return sizeBytes <= FreeBytes() + old || RecordDosError(ENOSPC);
}

std::optional<std::string> FolderDrive::ReadAll(std::string_view name) {
  auto path = HostPath(name);
  // Only a plain file is a DOS file: a folder cannot be read and a pipe would block the reader.
  if (!path || !IsPlainFile(*path)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    RecordDosError(errno == EACCES ? kDosErrorNoReadPermission : errno != 0 ? errno : EIO);
    return std::nullopt;
  }
  try {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      RecordDosError(EIO);
      return std::nullopt;
    }
    return bytes;
  } catch (const std::ios_base::failure&) {
    RecordDosError(EIO);
    return std::nullopt;  // a read error of the host file
  }
}

bool FolderDrive::WriteAll(std::string_view name, std::string_view bytes) {
  auto path = HostPath(name);
  if (!path) return false;
  if (!HasRoomFor(name, bytes.size())) return false;
  // O_NONBLOCK: a pipe in the file's place must not block the writer; it is refused below.
  int file = open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (file < 0) return RecordErrno();
  struct stat info {};
  bool written = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
  if (!written) RecordDosError(kDosErrorNotAFile);
  written = written && WriteWhole(file, bytes);
  // A full disk may show only when the file is closed.
  if (close(file) != 0 && written) written = RecordErrno();
  return written;
}

// The durable way: the new bytes go to a temporary file beside the target, are flushed to the
// disk, and take the target's place in one rename, so that the target is at every moment either
// the old file or the new one. The folder is flushed too, so that the rename survives a crash.
bool FolderDrive::Replace(std::string_view name, std::string_view bytes, bool flush) {
  auto path = HostPath(name);
  if (!path || !HasRoomFor(name, bytes.size())) return false;
  fs::path target = *path;
  std::optional<fs::path> temporary;
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // A link inside the drive stays a link: the file it leads to is replaced.
    std::error_code error;
    target = fs::weakly_canonical(target, error);
    if (error) return RecordDosError(ENOENT);
    temporary = target.parent_path() / TemporaryName(target.filename().string());
  } else {
    temporary = HostPath(TemporaryName(name));
    if (!temporary) return false;
  }
  bool existed = stat(target.c_str(), &info) == 0;
  if (!existed && errno != ENOENT) return RecordErrno();
  if (existed && !S_ISREG(info.st_mode)) return RecordDosError(kDosErrorNotAFile);
  const mode_t mode = existed ? (info.st_mode & 07777) : 0666;

  // A temporary file left by an earlier run is taken away; anything else in its place stops.
  struct stat left {};
  if (lstat(temporary->c_str(), &left) == 0) {
    if (!S_ISREG(left.st_mode) && !S_ISLNK(left.st_mode)) return RecordDosError(kDosErrorNotAFile);
    if (unlink(temporary->c_str()) != 0) return RecordErrno();
  }
  int file = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (file < 0) return RecordErrno();
  // A signal meanwhile must not leave the temporary file behind.
  int slot = RegisterTemporaryPath(*temporary);
  bool done = WriteWhole(file, bytes);
  // The old file's owner, group and permission bits, whatever the umask took away.
  if (done && existed && fchmod(file, KeepOwners(file, info)) != 0) done = RecordErrno();
  if (done && flush && fsync(file) != 0) done = RecordErrno();
  if (close(file) != 0 && done) done = RecordErrno();
  if (done && rename(temporary->c_str(), target.c_str()) != 0) done = RecordErrno();
  if (!done) unlink(temporary->c_str());
  ForgetTemporaryPath(slot);
  if (!done) return false;
  // The new name must reach the disk as well; a folder that cannot be flushed (some file
  // systems refuse) leaves the file in place all the same.
  if (!flush) return true;
  int folder = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

bool FolderDrive::Append(std::string_view name, std::string_view bytes) {
  auto path = HostPath(name);
  if (!path) return false;
  if (capacityBytes_ && bytes.size() > FreeBytes()) return RecordDosError(ENOSPC);
  std::ofstream out(*path, std::ios::binary | std::ios::app);
  if (!out) return RecordErrno();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail() || RecordErrno();
}

bool FolderDrive::OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) {
  auto path = HostPath(name);
  if (!path || !IsPlainFile(*path)) return false;
  std::fstream file(*path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) return RecordErrno();
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail() || RecordErrno();
}

bool FolderDrive::Delete(std::string_view name) {
  auto path = HostPath(name);
  if (!path || !IsPlainFile(*path)) return false;
  return unlink(path->c_str()) == 0 || RecordErrno();
}

std::optional<std::uint64_t> FolderDrive::Length(std::string_view name) {
  auto path = HostPath(name);
  struct stat info {};
  if (!path) return std::nullopt;
  if (stat(path->c_str(), &info) != 0) {
    RecordErrno();
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    RecordDosError(kDosErrorNotAFile);
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

// One name of a host folder as the drive sees it.
struct FolderDrive::HostName {
  std::string host;
  std::optional<std::string> dos;  // nothing: not a DOS name
  bool visible = false;            // a DIR listing shows it (when no other host name wins)
  bool directory = false;
  DirEntry entry;
};

// Reads a folder of the drive once (one stat a name: a folder of hundreds of files is listed
// once per build). A DOS name is visible when it is a folder or a file that can be read: a
// dangling link, a link that leads outside the drive, a pipe or a file without read permission
// is left out, so that no listed file fails when it is opened.
std::vector<FolderDrive::HostName> FolderDrive::ReadFolder(std::string_view directory) {
  std::vector<HostName> names;
  fs::path folder = root_;
  if (!directory.empty()) {
    auto path = HostPath(directory);
    if (!path) return names;
    folder = *path;
  }
  // A folder that cannot be read is told, never listed as an empty one.
  DIR* hostFolder = opendir(folder.c_str());
  if (!hostFolder) {
    RecordDosError(errno == EACCES ? kDosErrorNoReadPermission : errno != 0 ? errno : EIO);
    return names;
  }
  for (;;) {
    errno = 0;
    const dirent* item = readdir(hostFolder);
    if (!item) {
      if (errno != 0) RecordErrno();
      break;
    }
    HostName name;
    name.host = item->d_name;
    if (name.host == "." || name.host == "..") continue;
    name.dos = DosNameOfHostName(name.host);
    struct stat info {};
    bool known = fstatat(dirfd(hostFolder), item->d_name, &info, 0) == 0;
    name.directory = known && S_ISDIR(info.st_mode);
    if (name.dos && known && (name.directory || S_ISREG(info.st_mode))) {
      name.visible = name.directory || faccessat(dirfd(hostFolder), item->d_name, R_OK, 0) == 0;
      if (name.visible && item->d_type != DT_REG && item->d_type != DT_DIR)
        name.visible = InsideRoot(folder / name.host);  // a link, or a file system without types
      name.entry.name = *name.dos;
      name.entry.directory = name.directory;
      if (!name.directory) name.entry.sizeBytes = static_cast<std::uint64_t>(info.st_size);
      name.entry.modifiedUnix = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    }
    names.push_back(std::move(name));
  }
  closedir(hostFolder);
  // Two host names of the same DOS name show once, as DOS would have only one: the one a
  // lookup of the name finds (the name in capitals, else the first in order).
  std::sort(names.begin(), names.end(), [](const HostName& a, const HostName& b) {
    return a.dos != b.dos ? a.dos < b.dos : a.host < b.host;
  });
  return names;
}

std::vector<DirEntry> FolderDrive::List(std::string_view directory) {
  std::vector<DirEntry> entries;
  for (HostName& name : ReadFolder(directory)) {
    if (!name.visible) continue;
    if (!entries.empty() && entries.back().name == name.entry.name) continue;
    entries.push_back(std::move(name.entry));
  }
  return entries;
}

std::vector<LeftOutFile> FolderDrive::LeftOut(std::string_view directory,
                                              std::string_view pattern) {
  std::vector<LeftOutFile> left;
  const std::string fields = DosPatternFields(pattern);
  const HostName* shown = nullptr;  // the visible name of the DOS name at hand
  for (const HostName& name : ReadFolder(directory)) {
    if (shown && shown->dos != name.dos) shown = nullptr;
    if (name.directory) {
      if (name.visible && !shown) shown = &name;
      continue;
    }
    if (!name.dos) {
      if (HostNameMatches(pattern, name.host))
        left.push_back({name.host, LeftOutFile::Reason::kNotDosName, {}});
      continue;
    }
    if (!DosNameMatches(fields, *name.dos)) continue;
    if (!name.visible) {
      left.push_back({name.host, LeftOutFile::Reason::kUnreadable, {}});
    } else if (shown) {
      left.push_back({name.host, LeftOutFile::Reason::kSameDosName, shown->host});
    } else {
      shown = &name;
    }
  }
  std::sort(left.begin(), left.end(),
            [](const LeftOutFile& a, const LeftOutFile& b) { return a.hostName < b.hostName; });
  return left;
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
