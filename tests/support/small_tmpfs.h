#pragma once
// A small tmpfs mounted over a folder, for full-disk cases as the kernel reports them (needs
// root; Mounted() tells whether it worked). Unmounted when it goes.
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& folder, std::size_t sizeBytes) : folder_(folder) {
    std::filesystem::create_directories(folder);
    std::string options = "size=" + std::to_string(sizeBytes);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool Mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  std::uint64_t FreeBytes() const {
    struct statvfs info {};
    if (statvfs(folder_.c_str(), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  }
  // Fills the disk with the file name until only freeBytes are left (in whole pages).
  void FillLeaving(const std::string& name, std::uint64_t freeBytes) {
    std::uint64_t free = FreeBytes();
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::app);
    if (free > freeBytes) out << std::string(free - freeBytes, 'x');
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};
