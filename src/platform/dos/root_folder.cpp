#include "platform/dos/root_folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool stepByStepOnly = false;

constexpr int kMostLinks = 40;
// A name that turns into a link (or away from one) between the look and the open is looked at
// again this often before the open gives up.
constexpr int kMostRetries = 8;

std::optional<std::string> ReadLinkAt(int folder, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t got = readlinkat(folder, name.c_str(), target.data(), target.size());
    if (got < 0) return std::nullopt;
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    if (target.size() >= 65536) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    target.resize(target.size() * 2);
  }
}

// The components of path after prefix, when path begins with prefix.
std::optional<std::deque<std::string>> Below(const fs::path& prefix, const fs::path& path) {
  if (prefix.empty()) return std::nullopt;
  auto at = path.begin();
  for (const auto& part : prefix) {
    if (part.empty()) continue;
    while (at != path.end() && at->empty()) ++at;
    if (at == path.end() || *at != part) return std::nullopt;
    ++at;
  }
  std::deque<std::string> rest;
  for (; at != path.end(); ++at)
    if (!at->empty()) rest.push_back(at->string());
  return rest;
}

}  // namespace

int PlatformOpenat2(int folder, const char* path, int flags, mode_t mode,
                    unsigned long long resolve) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<unsigned long long>(static_cast<unsigned>(flags));
  how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
  how.resolve = resolve;
  return static_cast<int>(syscall(SYS_openat2, folder, path, &how, sizeof how));
#else
  (void)folder, (void)path, (void)flags, (void)mode, (void)resolve;
  errno = ENOSYS;
  return -1;
#endif
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

void RootFolder::UseStepByStepOnly(bool only) {
  stepByStepOnly = only;
}

int RootFolder::Descriptor() {
  // A root removed since (its folder made anew under the name) is opened again.
  struct stat info {};
  if (fd_.Valid() && fstat(fd_.Get(), &info) == 0 && info.st_nlink > 0) return fd_.Get();
  int fd = open(root_.empty() ? "." : root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  fd_.Reset(fd);
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::error_code error;
  realRoot_ = fs::read_symlink(link, error);
  if (error || !realRoot_.is_absolute()) realRoot_ = fs::weakly_canonical(root_, error);
  return fd_.Get();
}

// The step-by-step way: each folder is opened from the one before with O_NOFOLLOW, a link is
// read and its target taken apart by hand, ".." goes back up the folders held, and nothing
// climbs above the root.
bool RootFolder::Walk(const fs::path& relative, bool followLast, Place& place) {
  int root = Descriptor();
  if (root < 0) return false;
  std::vector<UniqueFd> folders;
  std::vector<std::string> names;
  std::deque<std::string> todo;
  if (relative.is_absolute()) {
    errno = EXDEV;
    return false;
  }
  for (const auto& part : relative)
    if (!part.empty()) todo.push_back(part.string());
  const fs::path namedRoot = fs::absolute(root_).lexically_normal();
  int links = 0;
  int retries = 0;
  auto current = [&] { return folders.empty() ? root : folders.back().Get(); };
  auto done = [&](std::string name) {
    place.name = std::move(name);
    place.folderPath = root_;
    for (const auto& folder : names) place.folderPath /= folder;
    if (!folders.empty()) place.owned = std::move(folders.back());
    place.folder = folders.empty() ? root : place.owned.Get();
    return true;
  };
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (folders.empty()) {
        errno = EXDEV;
        return false;
      }
      folders.pop_back();
      names.pop_back();
      continue;
    }
    const bool last = todo.empty();
    struct stat info {};
    if (fstatat(current(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      place.exists = false;
      if (errno == ENOENT && last) return done(std::move(part));
      return false;
    }
    place.exists = true;
    place.info = info;
    if (S_ISLNK(info.st_mode) && (!last || followLast)) {
      place.exists = false;
      if (++links > kMostLinks) {
        errno = ELOOP;
        return false;
      }
      auto target = ReadLinkAt(current(), part);
      if (!target) {
        // Gone or changed since the look: looked at again.
        if (errno != EINVAL || ++retries > kMostRetries) return false;
        todo.push_front(std::move(part));
        continue;
      }
      fs::path to(*target);
      std::deque<std::string> parts;
      if (to.is_absolute()) {
        // An absolute link stays beneath only when it names a place below the root, by its
        // real place or by the name it was given as.
        auto below = Below(realRoot_, to);
        if (!below) below = Below(namedRoot, to);
        if (!below) {
          errno = EXDEV;
          return false;
        }
        parts = std::move(*below);
        folders.clear();
        names.clear();
      } else {
        for (const auto& piece : to)
          if (!piece.empty()) parts.push_back(piece.string());
      }
      todo.insert(todo.begin(), parts.begin(), parts.end());
      continue;
    }
    if (last) return done(std::move(part));
    if (!S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    int next = openat(current(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (next >= 0 && (fstat(next, &opened) != 0 || !S_ISDIR(opened.st_mode))) {
      close(next);
      next = -1;
      errno = ENOTDIR;
    }
    if (next < 0) {
      // Turned into a link or went away since the look: looked at again.
      if ((errno != ENOTDIR && errno != ELOOP && errno != ENOENT) || ++retries > kMostRetries)
        return false;
      todo.push_front(std::move(part));
      continue;
    }
    folders.emplace_back(next);
    names.push_back(std::move(part));
  }
  return done({});
}

std::optional<RootFolder::Place> RootFolder::PlaceOf(const fs::path& relative, bool followLast) {
  Place place;
  if (!Walk(relative, followLast, place)) return std::nullopt;
  if (place.name.empty()) {
    errno = EISDIR;  // the root itself is no file
    return std::nullopt;
  }
  return place;
}

int RootFolder::OpenStepByStep(const fs::path& relative, int flags, mode_t mode) {
  for (int tries = 0; tries <= kMostRetries; ++tries) {
    Place place;
    if (!Walk(relative, true, place)) return -1;
    const char* name = place.name.empty() ? "." : place.name.c_str();
    int fd = openat(place.folder, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    // A link put in the name's place since the look is looked at again.
    if (errno != ELOOP) return -1;
  }
  errno = ELOOP;
  return -1;
}

int RootFolder::Open(const fs::path& relative, int flags, mode_t mode) {
  int root = Descriptor();
  if (root < 0) return -1;
  if (!(flags & O_CREAT) && (flags & O_TMPFILE) != O_TMPFILE) mode = 0;
  if (!stepByStepOnly) {
    const std::string name = relative.empty() ? std::string(".") : relative.string();
    int fd = PlatformOpenat2(root, name.c_str(), flags | O_CLOEXEC, mode, RESOLVE_BENEATH);
    if (fd >= 0) return fd;
    // The kernel or a seccomp filter lacks openat2 (ENOSYS, EPERM), a rename raced a ".."
    // (EAGAIN), or RESOLVE_BENEATH refused an absolute link (EXDEV), which the step-by-step
    // way follows when it names a place beneath the root: those go the step-by-step way.
    if (errno != ENOSYS && errno != EPERM && errno != EAGAIN && errno != EXDEV &&
        errno != E2BIG)
      return -1;
  }
  return OpenStepByStep(relative, flags | O_CLOEXEC, mode);
}
