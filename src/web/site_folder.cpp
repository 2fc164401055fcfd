#include "web/site_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/root_folder.h"
#include "platform/host/temporary_folder.h"
#include "platform/text/error_texts.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferBytes = 1 << 18;
constexpr std::size_t kRemovingThreads = 4;

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Removes everything in the folder open as fd (taken over and closed), never following a link
// (a link is removed itself); false with errno when something stays.
bool RemoveEntries(int fd);

// Removes name in the folder parent and, for a folder, all beneath it.
bool RemoveTree(int parent, const std::string& name) {
  if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  if (!RemoveEntries(fd)) return false;
  return unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool RemoveEntries(int fd) {
  DIR* folder = fdopendir(fd);
  if (!folder) {
    int cause = errno;
    close(fd);
    errno = cause;
    return false;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(std::move(entryName));
    errno = 0;
  }
  int cause = errno;
  // An old site's files may still be on their way to the disk, and removing such a file waits
  // for it: a large folder is removed by a few threads, so that those waits overlap.
  const std::size_t threads = names.size() >= 64 ? kRemovingThreads : 1;
  std::vector<int> causes(threads, 0);
  auto removeShare = [&](std::size_t share) {
    for (std::size_t i = share; i < names.size(); i += threads)
      if (!RemoveTree(dirfd(folder), names[i]) && causes[share] == 0) causes[share] = errno;
  };
  std::vector<std::thread> helpers;
  for (std::size_t share = 1; share < threads; ++share) {
    try {
      helpers.emplace_back(removeShare, share);
    } catch (const std::system_error&) {
      removeShare(share);  // no thread to be had: this one does that share too
    }
  }
  removeShare(0);
  for (std::thread& helper : helpers) helper.join();
  for (int each : causes)
    if (cause == 0) cause = each;
  closedir(folder);
  errno = cause;
  return cause == 0;
}

}  // namespace

SiteFolder::SiteFolder() = default;

// The temporary folder goes, tried twice; what stays is named. The new site's own files and
// folders are removed by the names they were made under, through the handle held, so that this
// needs no descriptor more (a process out of them still cleans up); the old site is removed
// through the handle taken before the swap, held in oldSite.
bool SiteFolder::RemoveTemporary(UniqueFd oldSite) {
  if (temporaryName_.empty() || !parent_) return true;
  int parent = parent_->Descriptor();
  if (parent < 0) return false;
  if (oldSite.Valid()) {
    RemoveEntries(oldSite.Release());
  } else if (site_ && site_->Descriptor() >= 0) {
    for (auto name = made_.rbegin(); name != made_.rend(); ++name)
      if (unlinkat(site_->Descriptor(), name->c_str(), 0) != 0 && errno == EISDIR)
        unlinkat(site_->Descriptor(), name->c_str(), AT_REMOVEDIR);
  }
  made_.clear();
  bool removed = unlinkat(parent, temporaryName_.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT ||
                 RemoveTree(parent, temporaryName_) || RemoveTree(parent, temporaryName_);
  if (!removed && leftOver_.empty())
    leftOver_ = temporary_ + " konnte nicht entfernt werden: " + HostErrorText(errno);
  return removed;
}

SiteFolder::~SiteFolder() {
  Abandon();
}

bool SiteFolder::Fail(const std::string& what, int error) {
  std::lock_guard<std::mutex> hold(mutex_);
  return FailHeld(what, error);
}

bool SiteFolder::FailHeld(const std::string& what, int error) {
  if (problem_.empty()) problem_ = what + ": " + HostErrorText(error);
  return false;
}

bool SiteFolder::Begin(const std::string& target, std::string_view markerFile,
                       std::string_view marker) {
  Abandon();
  problem_.clear();
  bytes_ = 0;
  files_ = 0;
  std::error_code error;
  if (target.empty()) {
    problem_ = "kein Zielordner angegeben";
    return false;
  }
  // "site/", "site/." and "x/../site" all name the folder "site", whose new version is made
  // beside it, never inside it.
  fs::path path = fs::absolute(fs::path(target), error);
  if (error) path = fs::path(target);
  path = path.lexically_normal();
  if (path.filename().empty()) path = path.parent_path();
  fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_symlink(status) && fs::is_directory(fs::status(path, error))) {
    // A link to a folder stays a link: the site is replaced where the link leads.
    fs::path real = fs::canonical(path, error);
    if (error) return Fail(path.string(), error.value());
    path = real;
    status = fs::symlink_status(path, error);
  }
  target_ = path.string();
  // The top of a mounted medium (a USB stick at /media/stick) cannot be renamed, so it cannot be
  // replaced as a whole; the site goes into a folder on it.
  struct stat own {
  }, above{};
  if (stat(path.c_str(), &own) == 0 && S_ISDIR(own.st_mode) &&
      stat(path.parent_path().c_str(), &above) == 0 && own.st_dev != above.st_dev) {
    problem_ = target_ +
               " ist die oberste Ebene eines eingeh\u00e4ngten Datentr\u00e4gers und l\u00e4sst "
               "sich nicht als Ganzes ersetzen; bitte einen Ordner darauf nennen, z. B. " +
               (path / "katalog").string();
    return false;
  }
  if (fs::exists(status)) {
    if (!fs::is_directory(fs::status(path, error))) {
      problem_ = target_ + " ist kein Ordner";
      return false;
    }
    bool empty = fs::is_empty(path, error);
    if (error) return Fail(target_, error.value());
    if (!empty) {
      std::ifstream in(path / std::string(markerFile), std::ios::binary);
      std::string head(4096, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<std::size_t>(in.gcount()));
      if (head.find(marker) == std::string::npos) {
        problem_ =
            "der Ordner " + target_ +
            " ist nicht leer und enth\u00e4lt keine fr\u00fchere Katalog-Website; er bleibt, "
            "wie er ist";
        return false;
      }
    }
  }
  MadeFolder made =
      MakePrivateFolder((path.parent_path() / ("." + path.filename().string() + ".neu-")).string());
  if (made.path.empty()) {
    int cause = made.error;
    // The target itself may be writable: say where the new version was to go, and why there.
    problem_ = "die neue Fassung kann nicht neben " + target_ + " in " +
               path.parent_path().string() + " angelegt werden (sie ersetzt den Ordner erst, " +
               "wenn sie ganz geschrieben ist): " + HostErrorText(cause);
    return false;
  }
  // The folder stays its owner's alone (as mkdtemp made it) until it is whole: where the umask
  // lets a group or others write, they could otherwise put a link under a name of the site
  // meanwhile, and the export would write through it into a file of the dealer's elsewhere.
  temporary_ = made.path.string();
  temporaryName_ = made.path.filename().string();
  targetName_ = path.filename().string();
  parent_ = std::make_unique<RootFolder>(path.parent_path());
  site_ = std::make_unique<RootFolder>(made.path);
  // An old site is held now, while handles are at hand, for its removal after the swap.
  oldSite_.Reset(openat(parent_->Descriptor(), targetName_.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Both are held from now on; the new folder must be the one just made, the owner's alone.
  errno = 0;
  struct stat made_info {};
  if (parent_->Descriptor() < 0 || site_->Descriptor() < 0 ||
      fstatat(parent_->Descriptor(), temporaryName_.c_str(), &made_info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(made_info.st_mode) || made_info.st_uid != geteuid() ||
      (made_info.st_mode & 077) != 0) {
    int cause = errno != 0 ? errno : EEXIST;
    Abandon();
    return Fail(temporary_, cause);
  }
  return true;
}

bool SiteFolder::Create(std::string_view name, SiteFile& file) {
  if (temporary_.empty()) return false;
  file.Close();
  std::lock_guard<std::mutex> hold(mutex_);
  file.folder_ = this;
  file.path_ = temporary_ + "/" + std::string(name);
  // Each file is new in a new folder: one already there under its name was not made here. It is
  // made beneath the new folder's handle, never through a link out of it.
  file.file_ = site_->Open(std::string(name), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (file.file_ < 0) return FailHeld(file.path_, errno);
  made_.emplace_back(name);
  file.buffer_.clear();
  file.buffer_.reserve(kBufferBytes);
  return true;
}

bool SiteFolder::CreateFolder(std::string_view name) {
  if (temporary_.empty()) return false;
  std::string path = temporary_ + "/" + std::string(name);
  auto place = site_->PlaceOf(std::string(name), false);
  if (!place) return Fail(path, errno);
  if (mkdirat(place->folder, place->name.c_str(), 0777) != 0) {
    if (errno == EEXIST) return true;
    return Fail(path, errno);
  }
  made_.emplace_back(name);
  return true;
}

bool SiteFolder::WriteFile(std::string_view name, std::string_view bytes) {
  SiteFile file;
  return Create(name, file) && file.Write(bytes) && file.Close();
}

SiteFile::~SiteFile() {
  if (file_ >= 0) close(file_);
}

bool SiteFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t wrote = write(file_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      int cause = wrote < 0 ? errno : ENOSPC;
      buffer_.clear();
      return folder_->Fail(path_, cause);
    }
    done += static_cast<std::size_t>(wrote);
  }
  {
    std::lock_guard<std::mutex> hold(folder_->mutex_);
    folder_->bytes_ += buffer_.size();
  }
  buffer_.clear();
  return true;
}

bool SiteFile::Write(std::string_view bytes) {
  if (file_ < 0) return false;
  buffer_.append(bytes);
  return buffer_.size() < kBufferBytes || Flush();
}

bool SiteFile::Close() {
  if (file_ < 0) return false;
  bool flushed = Flush();
  int closed = close(file_);
  file_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (!flushed) return false;
  if (closed != 0) return folder_->Fail(path_, errno);
  std::lock_guard<std::mutex> hold(folder_->mutex_);
  ++folder_->files_;
  return true;
}

bool SiteFolder::Commit() {
  if (temporary_.empty()) return false;
  const int parent = parent_->Descriptor();
  if (parent < 0) return Fail(target_, errno);
  // The site gets a folder's usual rights when it takes the target's place.
  if (fchmodat(parent, temporaryName_.c_str(), 0777 & ~CurrentUmask(), 0) != 0)
    return Fail(temporary_, errno);
  struct stat old {};
  const char* from = temporaryName_.c_str();
  const char* to = targetName_.c_str();
  if (fstatat(parent, to, &old, AT_SYMLINK_NOFOLLOW) == 0) {
    // The old site's folder is held before the swap, for its removal after it: the handle
    // taken at the start, while it is still the folder under the target's name.
    UniqueFd oldSite = std::move(oldSite_);
    struct stat held {};
    if (!oldSite.Valid() || fstat(oldSite.Get(), &held) != 0 || held.st_ino != old.st_ino ||
        held.st_dev != old.st_dev)
      oldSite.Reset(openat(parent, to, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Swap in one step where the file system can; otherwise move the old site aside first.
    if (renameat2(parent, from, parent, to, RENAME_EXCHANGE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return Fail(target_, errno);
      const std::string aside = temporaryName_ + ".alt";
      if (renameat(parent, to, parent, aside.c_str()) != 0) return Fail(target_, errno);
      if (renameat(parent, from, parent, to) != 0) {
        int cause = errno;
        renameat(parent, aside.c_str(), parent, to);
        return Fail(target_, cause);
      }
      temporary_ += ".alt";
      temporaryName_ = aside;
    }
    // The old site, now under the temporary name: a clean-up that fails is named, the site
    // stands all the same.
    RemoveTemporary(std::move(oldSite));
  } else if (renameat(parent, from, parent, to) != 0) {
    return Fail(target_, errno);
  }
  temporary_.clear();
  temporaryName_.clear();
  UniqueFd readable(openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.Valid()) fsync(readable.Get());
  return true;
}

void SiteFolder::Abandon() {
  oldSite_.Reset();
  if (temporary_.empty()) return;
  RemoveTemporary();
  temporary_.clear();
  temporaryName_.clear();
}
