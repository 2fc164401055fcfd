// A diskette drive that is a box of FAT12 images in a host folder, one image per diskette
// number (disk01.img, disk02.img, ...): the dealer "puts in" a diskette by its number.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "platform/dos/root_folder.h"
#include "platform/dos/drives.h"
#include "platform/media/box_set.h"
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

  // The new set is complete: its images go in place together, then the old set's above count
  // are removed.
  SetInPlace KeepOnly(int count) override {
    fresh_.clear();
    highest_ = 0;
    return PutSetInPlace(box_, count);
  }

  // Every new name the set may have used goes, also one whose making failed half-way.
  void AbandonSet() override {
    if (int folder = box_.Descriptor(); folder >= 0)
      for (int number = 1; number <= highest_; ++number)
        unlinkat(folder, FreshImageName(number).c_str(), 0);
    fresh_.clear();
    highest_ = 0;
  }

  // The image opened beneath the box (a link out refused), for mtools as /dev/fd/N.
  std::optional<std::string> OpenMedium(const fs::path& medium, UniqueFd* held) override {
    held->Reset(box_.Open(medium.filename(), O_PATH | O_CLOEXEC));
    if (!held->Valid()) return std::nullopt;
    return "/dev/fd/" + std::to_string(held->Get());
  }

  // The dealer reads the image's own name, also while the new one is made under another.
  std::string Describe() override { return ImagePath(number_).string(); }

 protected:
  // A diskette of the set being made is its new image; every other the image in place.
  fs::path Medium() const override {
    return fresh_.count(number_) ? path_ / FreshImageName(number_) : ImagePath(number_);
  }
  DisketteCheck Look() override { return PrepareImage(); }
  DisketteCheck Format() override { return FormatImage(true); }
  // An image taken out of the box meanwhile is made again (or missed by a reader).
  void LookAgain() override {
    if (ready_.state == DisketteState::kReady && !fs::exists(Medium())) ready_ = PrepareImage();
  }

 private:
  fs::path ImagePath(int number) const { return path_ / BoxImageName(number); }

  std::string ImageFileName(int number) const { return BoxImageName(number); }

  DisketteCheck PrepareBox();
  DisketteCheck PrepareImage();
  DisketteCheck FormatImage(bool forSet);
  DisketteCheck MakeImage(bool forSet, const struct stat* old);
  bool LeadsOut();

  bool mayCreateParents_;
  RootFolder box_;                      // the box, held by its handle
  std::unique_ptr<RootFolder> program_;  // the program folder, for the default box
  std::set<int> fresh_;                  // the diskettes of the new set made so far
  int highest_ = 0;                      // the highest number the new set has begun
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
    return readOnly_ ? Check(DisketteState::kNoDiskette, image) : FormatImage(false);
  if (!S_ISREG(info.st_mode)) return WrongKind(image, info, PathKind::kImage);
  if (static_cast<std::uint64_t>(info.st_size) != ImageBytes())
    return Check(DisketteState::kUnreadable, image);
  return Check(DisketteState::kReady);
}

// The image of a new set's diskette. The image in place is checked as the diskette in the drive
// (write-protected, or no diskette of the format, it is named and left alone), but the new one is
// made beside it under its new name, with all its room taken on the host disk first, so that a
// full host disk shows here and not as a copy that breaks off. The first diskette begins the set.
// A missing image made for reading (not forSet) is made in place.
DisketteCheck BoxDrive::FormatImage(bool forSet) {
  checked_ = true;
  if (DisketteCheck box = PrepareBox(); box.state != DisketteState::kReady) return box;
  if (forSet && number_ == 1) {
    AbandonSet();
    TidyBox(box_);
  }
  if (forSet) highest_ = std::max(highest_, number_);
  fresh_.erase(number_);
  fs::path image = Medium();
  if (LeadsOut()) return Check(DisketteState::kFailed, image, kDosErrorOutsideDrive);
  struct stat info {};
  if (stat(image.c_str(), &info) != 0) return MakeImage(forSet, nullptr);
  if (!S_ISREG(info.st_mode)) return WrongKind(image, info, PathKind::kImage);
  // No write bit stands for the write-protect tab (root could write the file anyway).
  if ((info.st_mode & 0222) == 0 || access(image.c_str(), W_OK) != 0)
    return Check(DisketteState::kWriteProtected, image);
  // Opened beneath the box: a link out put in the image's place meanwhile is refused.
  UniqueFd descriptor(box_.Open(ImageFileName(number_), O_RDONLY));
  if (!descriptor.Valid())
    return Check(DisketteState::kFailed, image, errno == EXDEV ? kDosErrorOutsideDrive : errno);
  if (static_cast<std::uint64_t>(info.st_size) != ImageBytes() ||
      ReadBoot(descriptor.Get(), image).state != DisketteState::kReady)
    return Check(DisketteState::kUnreadable, image);
  return MakeImage(forSet, &info);
}

// The image formatted, for a set under its new name; it keeps the permissions of the image it
// replaces.
DisketteCheck BoxDrive::MakeImage(bool forSet, const struct stat* old) {
  const fs::path image = ImagePath(number_);
  const std::string name = forSet ? FreshImageName(number_) : BoxImageName(number_);
  const fs::path fresh = path_ / name;
  int folder = box_.Descriptor();
  if (folder < 0) return Check(DisketteState::kFailed, image, errno);
  if (forSet) unlinkat(folder, name.c_str(), 0);
  UniqueFd descriptor(
      openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!descriptor.Valid()) {
    int cause = errno;
    return Check(IsHostFull(cause) ? DisketteState::kHostFull : DisketteState::kFailed, image,
                 cause);
  }
  if (old) fchmod(descriptor.Get(), old->st_mode & 07777);
  int allocated = posix_fallocate(descriptor.Get(), 0, static_cast<off_t>(ImageBytes()));
  descriptor.Reset();
  auto fail = [&](DisketteState state, int cause) {
    unlinkat(folder, name.c_str(), 0);
    return Check(state, image, cause);
  };
  if (allocated != 0)
    return fail(IsHostFull(allocated) ? DisketteState::kHostFull : DisketteState::kFailed,
                allocated);
  ToolResult format = RunOnMedium(FormatArguments(), true, fresh);
  ToolFailure failure = ClassifyToolErrors(format.errors);
  if (format.code != 0)
    return fail(failure.hostFull ? DisketteState::kHostFull : DisketteState::kFailed,
                failure.cause);
  DisketteCheck verified = VerifyFormatted(fresh);
  if (verified.state != DisketteState::kReady) {
    unlinkat(folder, name.c_str(), 0);
    verified.path = image.string();
    return verified;
  }
  if (forSet) fresh_.insert(number_);
  return verified;
}

}  // namespace

std::unique_ptr<DisketteDrive> MakeBoxDrive(fs::path box, int formatKb, bool mayCreateParents) {
  return std::make_unique<BoxDrive>(std::move(box), formatKb, mayCreateParents);
}
