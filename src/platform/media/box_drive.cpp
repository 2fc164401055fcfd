// A diskette drive that is a box of FAT12 images in a host folder, one image per diskette
// number (disk01.img, disk02.img, ...): the dealer "puts in" a diskette by its number.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/root_folder.h"
#include "platform/dos/drives.h"
#include "platform/media/diskette_drive.h"
#include "platform/media/tool_errors.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"

namespace fs = std::filesystem;

namespace {

bool IsHostFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}

class BoxDrive : public DisketteDrive {
 public:
  BoxDrive(fs::path box, int formatKb, bool mayCreateParents)
      : DisketteDrive(std::move(box), formatKb), mayCreateParents_(mayCreateParents),
        box_(path_) {
    // The default box lies beneath the program folder (diskettes/a) and follows its rule.
    if (mayCreateParents_) program_ = std::make_unique<RootFolder>(path_.parent_path().parent_path());
  }

  bool IsDevice() const override { return false; }

  std::vector<KeptImage> KeepOnly(int count) override {
    std::vector<KeptImage> kept;
    std::error_code error;
    for (int number = count + 1; number <= 999; ++number) {
      fs::path image = ImagePath(number);
      if (!fs::is_regular_file(image, error)) continue;
      if (!fs::remove(image, error) || error)
        kept.push_back({image.filename().string(), error ? error.value() : EIO});
    }
    return kept;
  }

 protected:
  fs::path Medium() const override { return ImagePath(number_); }
  DisketteCheck Look() override { return PrepareImage(); }
  DisketteCheck Format() override { return FormatImage(); }
  // An image taken out of the box meanwhile is made again (or missed by a reader).
  void LookAgain() override {
    if (ready_.state == DisketteState::kReady && !fs::exists(Medium())) ready_ = PrepareImage();
  }

 private:
  fs::path ImagePath(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "disk%02d.img", number);
    return path_ / name;
  }

  std::string ImageFileName(int number) const { return ImagePath(number).filename().string(); }

  DisketteCheck PrepareBox();
  DisketteCheck PrepareImage();
  DisketteCheck FormatImage();
  bool LeadsOut();

  bool mayCreateParents_;
  RootFolder box_;                      // the box, held by its handle
  std::unique_ptr<RootFolder> program_;  // the program folder, for the default box
};

// Whether the default box is a link out of the program folder, or the image a link out of its
// box: such an image is never formatted nor filled (an image elsewhere would lose its files).
bool BoxDrive::LeadsOut() {
  if (program_) {
    const fs::path relative = fs::path("diskettes") / path_.filename();
    UniqueFd box(program_->Open(relative, O_PATH | O_DIRECTORY));
    if (!box.Valid() && errno == EXDEV) return true;
  }
  struct stat info {};
  const fs::path image = Medium();
  if (lstat(image.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  UniqueFd file(box_.Open(ImageFileName(number_), O_PATH));
  return !file.Valid() && errno == EXDEV;
}

// The box folder exists. A box that is missing is made only where the dealer named it: the
// folder itself, inside an existing folder (the default boxes inside the program folder are
// made with their parents); a path that is something else is named.
DisketteCheck BoxDrive::PrepareBox() {
  struct stat info {};
  if (stat(path_.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return WrongKind(path_, info, PathKind::kImageBox);
    return Check(DisketteState::kReady);
  }
  if (errno != ENOENT) return Check(DisketteState::kFailed, path_, errno);
  std::error_code error;
  if (mayCreateParents_) {
    fs::create_directories(path_, error);
  } else if (fs::is_directory(path_.parent_path(), error)) {
    fs::create_directory(path_, error);
  } else {
    return Check(DisketteState::kNoDevice, path_);
  }
  if (error) return Check(DisketteState::kFailed, path_, error.value());
  return Check(DisketteState::kReady);
}

// An image for reading: the image of the number, a missing one freshly formatted. A short or
// odd-sized file is left alone: mtools would read a truncated image without complaint, and
// reformatting it would destroy what the dealer kept on it.
DisketteCheck BoxDrive::PrepareImage() {
  checked_ = true;
  fs::path image = Medium();
  if (LeadsOut()) return Check(DisketteState::kFailed, image, kDosErrorOutsideDrive);
  struct stat info {};
  if (stat(image.c_str(), &info) != 0)
    return readOnly_ ? Check(DisketteState::kNoDiskette, image) : FormatImage();
  if (!S_ISREG(info.st_mode)) return WrongKind(image, info, PathKind::kImage);
  if (static_cast<std::uint64_t>(info.st_size) != ImageBytes())
    return Check(DisketteState::kUnreadable, image);
  return Check(DisketteState::kReady);
}

// The image of a new set's diskette: a readable image of the format is formatted anew in
// place, a missing one made with all its room taken on the host disk first, so that a full
// host disk shows here and not as a copy that breaks off.
DisketteCheck BoxDrive::FormatImage() {
  checked_ = true;
  if (DisketteCheck box = PrepareBox(); box.state != DisketteState::kReady) return box;
  fs::path image = Medium();
  if (LeadsOut()) return Check(DisketteState::kFailed, image, kDosErrorOutsideDrive);
  struct stat info {};
  bool made = false;
  int descriptor = -1;
  if (stat(image.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return WrongKind(image, info, PathKind::kImage);
    // No write bit stands for the write-protect tab (root could write the file anyway).
    if ((info.st_mode & 0222) == 0 || access(image.c_str(), W_OK) != 0)
      return Check(DisketteState::kWriteProtected, image);
    // Opened beneath the box: a link out put in the image's place meanwhile is refused.
    descriptor = box_.Open(ImageFileName(number_), O_RDWR);
    if (descriptor < 0)
      return Check(DisketteState::kFailed, image, errno == EXDEV ? kDosErrorOutsideDrive : errno);
    if (static_cast<std::uint64_t>(info.st_size) != ImageBytes()) {
      close(descriptor);
      return Check(DisketteState::kUnreadable, image);
    }
    DisketteCheck boot = ReadBoot(descriptor, image);
    if (boot.state != DisketteState::kReady) {
      close(descriptor);
      return Check(DisketteState::kUnreadable, image);
    }
  } else {
    descriptor = box_.Open(ImageFileName(number_), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (descriptor < 0) {
      int cause = errno;
      return Check(IsHostFull(cause) ? DisketteState::kHostFull : DisketteState::kFailed, image,
                   cause);
    }
    made = true;
  }
  int allocated = posix_fallocate(descriptor, 0, static_cast<off_t>(ImageBytes()));
  close(descriptor);
  auto fail = [&](DisketteState state, int cause) {
    std::error_code error;
    if (made) fs::remove(image, error);
    return Check(state, image, cause);
  };
  if (allocated != 0)
    return fail(IsHostFull(allocated) ? DisketteState::kHostFull : DisketteState::kFailed,
                allocated);
  ToolResult format = RunDisketteTool(FormatArguments(image), true);
  ToolFailure failure = ClassifyToolErrors(format.errors);
  if (format.code != 0)
    return fail(failure.hostFull ? DisketteState::kHostFull : DisketteState::kFailed,
                failure.cause);
  return VerifyFormatted(image);
}

}  // namespace

std::unique_ptr<DisketteDrive> MakeBoxDrive(fs::path box, int formatKb, bool mayCreateParents) {
  return std::make_unique<BoxDrive>(std::move(box), formatKb, mayCreateParents);
}
