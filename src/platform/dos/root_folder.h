#pragma once
// A folder held by its descriptor, beneath which names are opened so that no link leads out of
// it: the drive's folder, an image box, the web export's target. A link that stays beneath the
// root is followed; one that leads out (or an absolute path outside, or ".." above the root) is
// refused with EXDEV, also when it appears between a look at a name and its use, because every
// step is taken from a descriptor and never from a path resolved anew.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

// openat2 with the resolve flags given, through the libc's syscall(), so that a preloaded
// library that fails calls for tests sees it; -1 with errno ENOSYS where the kernel lacks it.
int PlatformOpenat2(int folder, const char* path, int flags, mode_t mode,
                    unsigned long long resolve);

// A descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

class RootFolder {
 public:
  RootFolder() = default;
  // The root as named: a link on the way to it is followed once, when it is first used.
  explicit RootFolder(std::filesystem::path root) : root_(std::move(root)) {}
  RootFolder(RootFolder&&) = default;
  RootFolder& operator=(RootFolder&&) = default;

  const std::filesystem::path& Path() const { return root_; }
  // The root's descriptor (O_PATH), opened at the first use; -1 with errno when it cannot be.
  int Descriptor();

  // Opens relative (host names below the root, "/" between them; "" or "." is the root) with
  // the open flags and mode given; -1 with errno, EXDEV for a way out of the root.
  int Open(const std::filesystem::path& relative, int flags, mode_t mode = 0);

  // Where a file named relative lies, for a create, replace or delete by name: the folder that
  // holds it (a descriptor opened O_PATH) and its name in that folder, links on the way
  // followed beneath the root, a link as the last name too when followLast is set. The file
  // itself need not exist. folderPath is that folder's host path as reached (for messages).
  struct Place {
    int folder = -1;  // the root's own descriptor, or owned's
    UniqueFd owned;
    std::string name;
    std::filesystem::path folderPath;
    bool exists = false;  // the name was there at the look, with info (never a link followed)
    struct stat info {};
  };
  std::optional<Place> PlaceOf(const std::filesystem::path& relative, bool followLast);

  // Tests: make Open take the step-by-step way even where the kernel has openat2.
  static void UseStepByStepOnly(bool only);

 private:
  bool Walk(const std::filesystem::path& relative, bool followLast, Place& place);
  int OpenStepByStep(const std::filesystem::path& relative, int flags, mode_t mode);
  std::filesystem::path root_;
  std::filesystem::path realRoot_;  // the root's place with its links resolved, at the opening
  UniqueFd fd_;
};
