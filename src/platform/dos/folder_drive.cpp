#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/dos/drives.h"
#include "platform/dos/folder_names.h"
#include "platform/dos/root_folder.h"
#include "platform/host/host_process.h"

namespace fs = std::filesystem;

namespace {

// Records the cause of a failed host call; false, so that a failure can return it.
// A way out of the root (EXDEV from the root folder's opens) is the drive's own cause.
bool RecordErrno() {
  if (errno == EXDEV) return RecordDosError(kDosErrorOutsideDrive);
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

// Whether an open file is a plain file; records why not.
bool IsPlainFile(int file) {
  struct stat info {};
  if (fstat(file, &info) != 0) return RecordErrno();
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


// A failed open for reading: no read permission is the drive's own cause.
bool RecordReadErrno() {
  if (errno == EACCES) return RecordDosError(kDosErrorNoReadPermission);
  return RecordErrno();
}

}  // namespace

FolderDrive::FolderDrive(fs::path root, std::optional<std::uint64_t> capacityBytes)
    : root_(std::move(root)), folder_(std::make_unique<RootFolder>(root_)),
      capacityBytes_(capacityBytes) {}

FolderDrive::~FolderDrive() = default;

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

// Whether relative, which may be or pass a symbolic link, still leads to a place inside the
// drive's folder: the root folder opens it only so.
bool FolderDrive::InsideRoot(const fs::path& relative) {
  UniqueFd file(folder_->Open(relative, O_PATH));
  return file.Valid();
}

// The host names of a DOS name below the root, found without regard to case; the opens
// through the root folder keep every link beneath it.
std::optional<fs::path> FolderDrive::Relative(std::string_view name) {
  fs::path folder = root_;
  fs::path relative;
  auto parts = SplitDosComponents(name);
  if (parts.empty()) return std::nullopt;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto entry = FindHostEntry(folder, parts[i]);
    if (!entry) {
      if (i + 1 < parts.size()) {
        RecordDosError(ENOENT);
        return std::nullopt;
      }
      return relative / HostNameOfDosName(parts[i]);
    }
    relative /= entry->path.filename();
    // A symbolic link must not lead out of the drive's folder; any other entry of a folder
    // inside it is inside it.
    if (entry->symlink && !InsideRoot(relative)) {
      const int cause = errno;
      // A dangling link beneath the root names the file a write makes at its far end.
      if (cause == ENOENT && i + 1 == parts.size()) return relative;
      RecordDosError(cause == EXDEV || cause == ELOOP ? kDosErrorOutsideDrive : cause);
      return std::nullopt;
    }
    folder = entry->path;
  }
  return relative;
}

std::optional<fs::path> FolderDrive::HostPath(std::string_view name) {
  auto relative = Relative(name);
  if (!relative) return std::nullopt;
  return root_ / *relative;
}

int FolderDrive::OpenBeneath(std::string_view name, int flags, unsigned mode) {
  auto relative = Relative(name);
  if (!relative) return -1;
  int file = folder_->Open(*relative, flags, static_cast<mode_t>(mode));
  if (file < 0) (flags & O_ACCMODE) == O_RDONLY ? RecordReadErrno() : RecordErrno();
  return file;
}

std::optional<int> FolderDrive::OpenForReading(std::string_view name) {
  // Only a plain file is read: a folder cannot be read and O_NONBLOCK keeps a pipe from
  // blocking the open.
  UniqueFd file(OpenBeneath(name, O_RDONLY | O_NONBLOCK));
  if (!file.Valid() || !IsPlainFile(file.Get())) return -1;
  return file.Release();
}

// Refuses a write that would not fit into a drive of a given capacity.
bool FolderDrive::HasRoomFor(std::string_view name, std::size_t sizeBytes) {
  if (!capacityBytes_) return true;
  auto old = Length(name).value_or(0);
  return sizeBytes <= FreeBytes() + old || RecordDosError(ENOSPC);
}

std::optional<std::string> FolderDrive::ReadAll(std::string_view name) {
  UniqueFd file(OpenForReading(name).value_or(-1));
  if (!file.Valid()) return std::nullopt;
  std::string bytes;
  char block[65536];
  for (;;) {
    ssize_t got = read(file.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      RecordErrno();  // a read error of the host file, never taken for its end
      return std::nullopt;
    }
    if (got == 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

bool FolderDrive::WriteAll(std::string_view name, std::string_view bytes) {
  if (!HasRoomFor(name, bytes.size())) return false;
  // O_NONBLOCK: a pipe in the file's place must not block the writer; it is refused below.
  UniqueFd file(OpenBeneath(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666));
  if (!file.Valid()) return false;
  bool written = IsPlainFile(file.Get()) && WriteWhole(file.Get(), bytes);
  // A full disk may show only when the file is closed.
  if (close(file.Release()) != 0 && written) written = RecordErrno();
  return written;
}

// The durable way: the new bytes go to a temporary file beside the target, are flushed to the
// disk, and take the target's place in one rename, so that the target is at every moment either
// the old file or the new one. The folder is flushed too, so that the rename survives a crash.
// Every step is taken from the descriptor of the target's folder, reached beneath the root: a
// link put in the target's place meanwhile is replaced itself, never written through.
bool FolderDrive::Replace(std::string_view name, std::string_view bytes, bool flush) {
  auto relative = Relative(name);
  if (!relative || !HasRoomFor(name, bytes.size())) return false;
  // A link inside the drive stays a link: the file it leads to is replaced.
  auto place = folder_->PlaceOf(*relative, true);
  if (!place) return RecordErrno();
  if (place->exists && !S_ISREG(place->info.st_mode)) return RecordDosError(kDosErrorNotAFile);
  return WriteInPlace(place->folder, place->name, place->folderPath,
                      place->exists ? &place->info : nullptr, bytes, flush);
}

bool FolderDrive::Remake(std::string_view name, std::string_view bytes) {
  auto relative = Relative(name);
  if (!relative || !HasRoomFor(name, bytes.size())) return false;
  auto place = folder_->PlaceOf(*relative, false);
  if (!place) return RecordErrno();
  // A link or anything but a plain file in the name's place takes the two steps one by one.
  if (place->exists && !S_ISREG(place->info.st_mode)) return Drive::Remake(name, bytes);
  if (!place->exists)
    return WriteInPlace(place->folder, place->name, place->folderPath, nullptr, bytes, false);
  if (unlinkat(place->folder, place->name.c_str(), 0) != 0) {
    RecordErrno();
    return Replace(name, bytes, false);
  }
  // The new file takes the name a file made anew gets, also where the old one differed in case.
  const std::string made = HostNameOfDosName(SplitDosComponents(name).back());
  return WriteInPlace(place->folder, made, place->folderPath, nullptr, bytes, false);
}

bool FolderDrive::WriteInPlace(int folder, const std::string& name, const fs::path& folderPath,
                               const struct stat* old, std::string_view bytes, bool flush) {
  const mode_t mode = old ? (old->st_mode & 07777) : 0666;
  const std::string temporary = TemporaryName(name);

  // A temporary file left by an earlier run is taken away; anything else in its place stops.
  struct stat left {};
  if (fstatat(folder, temporary.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(left.st_mode) && !S_ISLNK(left.st_mode)) return RecordDosError(kDosErrorNotAFile);
    if (unlinkat(folder, temporary.c_str(), 0) != 0) return RecordErrno();
  }
  int file = openat(folder, temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (file < 0) return RecordErrno();
  // A signal meanwhile must not leave the temporary file behind.
  int slot = RegisterTemporaryPath(folderPath / temporary);
  bool done = WriteWhole(file, bytes);
  // The old file's owner, group and permission bits, whatever the umask took away.
  if (done && old && fchmod(file, KeepOwners(file, *old)) != 0) done = RecordErrno();
  if (done && flush && fsync(file) != 0) done = RecordErrno();
  if (close(file) != 0 && done) done = RecordErrno();
  if (done && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
    done = RecordErrno();
  if (!done) unlinkat(folder, temporary.c_str(), 0);
  ForgetTemporaryPath(slot);
  if (!done) return false;
  // The new name must reach the disk as well; a folder that cannot be flushed (some file
  // systems refuse) leaves the file in place all the same.
  if (!flush) return true;
  UniqueFd readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.Valid()) fsync(readable.Get());
  return true;
}

bool FolderDrive::Append(std::string_view name, std::string_view bytes) {
  if (capacityBytes_ && bytes.size() > FreeBytes()) return RecordDosError(ENOSPC);
  UniqueFd file(OpenBeneath(name, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, 0666));
  if (!file.Valid()) return false;
  bool written = IsPlainFile(file.Get()) && WriteWhole(file.Get(), bytes);
  if (close(file.Release()) != 0 && written) written = RecordErrno();
  return written;
}

bool FolderDrive::OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) {
  UniqueFd file(OpenBeneath(name, O_WRONLY | O_NONBLOCK));
  if (!file.Valid() || !IsPlainFile(file.Get())) return false;
  for (std::size_t at = 0; at < bytes.size();) {
    ssize_t put = pwrite(file.Get(), bytes.data() + at, bytes.size() - at,
                         static_cast<off_t>(offset + at));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return RecordErrno();
    if (put == 0) return RecordDosError(ENOSPC);
    at += static_cast<std::size_t>(put);
  }
  return close(file.Release()) == 0 || RecordErrno();
}

// A link is removed itself (as DOS would remove the name), but only when it leads to a plain
// file beneath the root.
bool FolderDrive::Delete(std::string_view name) {
  auto relative = Relative(name);
  if (!relative) return false;
  auto place = folder_->PlaceOf(*relative, false);
  if (!place) return RecordErrno();
  if (!place->exists) return RecordDosError(ENOENT);
  if (S_ISLNK(place->info.st_mode)) {
    UniqueFd file(folder_->Open(*relative, O_PATH));
    if (!file.Valid()) return RecordErrno();
    if (!IsPlainFile(file.Get())) return false;
  } else if (!S_ISREG(place->info.st_mode)) {
    return RecordDosError(kDosErrorNotAFile);
  }
  return unlinkat(place->folder, place->name.c_str(), 0) == 0 || RecordErrno();
}

// The length from the look at the name itself, every link on the way followed beneath the root.
std::optional<std::uint64_t> FolderDrive::Length(std::string_view name) {
  auto relative = Relative(name);
  if (!relative) return std::nullopt;
  auto place = folder_->PlaceOf(*relative, true);
  if (!place || !place->exists) {
    if (place) errno = ENOENT;
    RecordErrno();
    return std::nullopt;
  }
  if (!S_ISREG(place->info.st_mode)) {
    RecordDosError(kDosErrorNotAFile);
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(place->info.st_size);
}
