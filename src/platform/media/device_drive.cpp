// A diskette drive that is a device (a floppy drive such as /dev/fd0, or a file standing for
// one): the dealer changes its diskette himself, and mtools writes it in place.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/media/diskette_drive.h"
#include "platform/media/fat_image.h"
#include "platform/media/tool_errors.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"

namespace fs = std::filesystem;

namespace {

class DeviceDrive : public DisketteDrive {
 public:
  DeviceDrive(fs::path device, int formatKb) : DisketteDrive(std::move(device), formatKb) {}
  bool IsDevice() const override { return true; }

 protected:
  fs::path Medium() const override { return path_; }
  DisketteCheck Look() override { return CheckDevice(false); }
  DisketteCheck Format() override {
    DisketteCheck check = CheckDevice(true);
    if (check.state != DisketteState::kReady) return check;
    ToolResult format = RunOnMedium(FormatArguments(), true, path_);
    if (format.code != 0) {
      int cause = ClassifyToolErrors(format.errors).cause;
      return Check(DisketteState::kFailed, path_, cause);
    }
    return VerifyFormatted(path_);
  }

 private:
  DisketteCheck CheckDevice(bool forWriting);
  DisketteCheck RefusedOpen(int cause, const struct stat& info, bool forWriting) const;
};

// The device and its diskette: there, the right kind, a diskette in it, written only when not
// write-protected, and a diskette of the format.
DisketteCheck DeviceDrive::CheckDevice(bool forWriting) {
  checked_ = true;
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Check(DisketteState::kNoDevice, path_);
    return Check(DisketteState::kFailed, path_, errno);
  }
  bool regular = S_ISREG(info.st_mode);
  if (!regular && !S_ISBLK(info.st_mode) && !S_ISCHR(info.st_mode))
    return WrongKind(path_, info, PathKind::kDevice);
  if (forWriting && regular && (info.st_mode & 0222) == 0)
    return Check(DisketteState::kWriteProtected, path_);
  int descriptor = open(path_.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (descriptor < 0) return RefusedOpen(errno, info, forWriting);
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
  if (sizeBytes > kLargestDisketteBytes) {
    DisketteCheck larger = Check(DisketteState::kWrongKind, path_);
    larger.found = PathKind::kLarger;
    return larger;
  }
  if (sizeBytes < ImageBytes() || (regular && sizeBytes != ImageBytes()))
    return Check(DisketteState::kUnreadable, path_);
  return boot;
}

// Why the device could not be opened: no diskette, no device, a group the dealer's user is not
// in, a write-protected diskette, or another cause.
DisketteCheck DeviceDrive::RefusedOpen(int cause, const struct stat& info, bool forWriting) const {
  bool regular = S_ISREG(info.st_mode);
  if (cause == ENOMEDIUM || cause == ENXIO) return Check(DisketteState::kNoDiskette, path_);
  if (cause == ENODEV) return Check(DisketteState::kNoDevice, path_);
  // A floppy drive belongs to a group (floppy, disk) that the dealer's user must be in.
  if ((cause == EACCES || cause == EPERM) && !regular) {
    const mode_t groupMay = forWriting ? 0060 : 0040;
    const group* owner = (info.st_mode & groupMay) == groupMay ? getgrgid(info.st_gid) : nullptr;
    // Root is refused for another reason (a file system mounted nodev): no group helps.
    if (!owner || geteuid() == 0) return Check(DisketteState::kNoAccess, path_);
    DisketteCheck check = Check(DisketteState::kNoAccess, path_);
    check.group = owner->gr_name;
    if (const passwd* user = getpwuid(getuid())) check.user = user->pw_name;
    return check;
  }
  if (forWriting && (cause == EROFS || (regular && cause == EACCES)))
    return Check(DisketteState::kWriteProtected, path_);
  return Check(DisketteState::kFailed, path_, cause);
}

}  // namespace

std::unique_ptr<DisketteDrive> MakeDeviceDrive(fs::path device, int formatKb) {
  return std::make_unique<DeviceDrive>(std::move(device), formatKb);
}
