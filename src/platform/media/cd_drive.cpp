#include "platform/media/cd_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/host_process.h"
#include "platform/host/temporary_folder.h"
#include "platform/media/diskette_drive.h"
#include "platform/media/diskette_tools.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"

namespace fs = std::filesystem;

namespace {

// The private folder of the medium's files, made before the folder drive that shows it.
struct CdFiles {
  TemporaryFolder folder{"velkora-cd"};
};

// The first line a tool wrote to its error output that says what went wrong.
std::string ToolComplaint(const ToolResult& run) {
  std::size_t start = 0;
  while (start < run.errors.size()) {
    std::size_t end = run.errors.find('\n', start);
    if (end == std::string::npos) end = run.errors.size();
    std::string line = run.errors.substr(start, end - start);
    if (line.find("FAILURE") != std::string::npos || line.find("SORRY") != std::string::npos)
      return Utf8ToCp437(line);
    start = end + 1;
  }
  return run.startError ? DosErrorText(run.startError)
                        : "xorriso endete mit Status "_cp + std::to_string(run.code);
}

// Empties a folder (the folder itself stays: the drive holds it open). Extracted folders may be
// read-only; they are opened up first.
void EmptyFolder(const fs::path& folder) {
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(folder, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->is_directory(error) && !entry->is_symlink(error))
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  for (const auto& entry : fs::directory_iterator(folder, error)) fs::remove_all(entry.path(), error);
}

// Half images that a build killed outright (SIGKILL, power) left beside the image: names of
// the temporary pattern that no running build holds locked. A build holds its own locked while
// it writes, so a build of another folder onto the same image keeps its file.
void RemoveLeftoverImages(const fs::path& image) {
  const std::string prefix = "." + image.filename().string() + ".neu-";
  int folder = open(image.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  std::vector<std::string> leftovers;
  std::error_code error;
  for (auto entry = fs::directory_iterator(image.parent_path(), error);
       !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) leftovers.push_back(name);
  }
  for (const std::string& name : leftovers) {
    int file = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat info {};
    if (fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        flock(file, LOCK_EX | LOCK_NB) == 0)
      unlinkat(folder, name.c_str(), 0);
    close(file);
  }
  close(folder);
}

class CdDrive : private CdFiles, public FolderDrive {
 public:
  CdDrive(fs::path image, int sizeMb, bool withWebNames)
      : FolderDrive(folder.Path(), static_cast<std::uint64_t>(sizeMb) * 1024 * 1024),
        image_(std::move(image)),
        withWebNames_(withWebNames) {}

  const fs::path& Image() const { return image_; }
  const fs::path& Files() const { return folder.Path(); }

  DisketteCheck Insert(int number, bool forNewSet) {
    if (Files().empty()) return Check(DisketteState::kFailed, image_, folder.Failure());
    // One CD takes the whole set: a second one is asked for only when size = is too small.
    if (number > 1)
      return forNewSet ? Check(DisketteState::kFailed, image_, ENOSPC)
                       : Check(DisketteState::kNoDiskette, image_);
    if (forNewSet) {
      EmptyFolder(Files());
      extractedFrom_ = {};
      makingSet_ = true;
      return Check(DisketteState::kReady);
    }
    // While a set is made, its medium is the folder, not the image of the set before.
    if (makingSet_) return Check(DisketteState::kReady);
    struct stat info {};
    if (stat(image_.c_str(), &info) != 0)
      return errno == ENOENT ? Check(DisketteState::kNoDiskette, image_)
                             : Check(DisketteState::kFailed, image_, errno);
    if (!S_ISREG(info.st_mode)) return WrongKind(image_, info, PathKind::kFile);
    const Stamp stamp{info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
    if (extractedFrom_ == stamp) return Check(DisketteState::kReady);
    EmptyFolder(Files());
    ToolResult run = RunDisketteTool(
        {"xorriso", "-osirrox", "on", "-indev", image_.string(), "-extract", "/", Files().string()},
        true);
    if (run.code != 0 || run.startError) {
      EmptyFolder(Files());
      DisketteCheck check = Check(DisketteState::kUnreadable, image_);
      check.device = true;  // no diskette image of a format
      return check;
    }
    extractedFrom_ = stamp;
    return Check(DisketteState::kReady);
  }

  bool SetLabel(std::string_view label) override {
    volumeId_ = label;
    return FolderDrive::SetLabel(label);
  }

  // The image of the files now in the folder, under a temporary name beside the image, flushed,
  // then in the image's place.
  bool WriteImage(std::string* cause) {
    RemoveLeftoverImages(image_);
    const std::string temporary =
        (image_.parent_path() / ("." + image_.filename().string() + ".neu-XXXXXX")).string();
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return Failed(cause, errno);
    fchmod(descriptor, 0644);
    // Locked while this build writes it: only a file no build holds counts as left over.
    flock(descriptor, LOCK_EX);
    struct Held {
      int descriptor;
      ~Held() { close(descriptor); }
    } held{descriptor};
    const std::string written(name.data());
    // A signal during the write removes the half image; the image in place is never touched.
    const int slot = RegisterTemporaryPath(written);
    struct Forget {
      int slot;
      ~Forget() { ForgetTemporaryPath(slot); }
    } forget{slot};
    std::vector<std::string> arguments{"xorriso", "-as", "mkisofs", "-quiet", "-iso-level", "1"};
    if (withWebNames_) arguments.insert(arguments.end(), {"-J", "-R"});
    arguments.insert(arguments.end(),
                     {"-V", Cp437ToUtf8(volumeId_), "-o", written, Files().string()});
    ToolResult run = RunDisketteTool(arguments, true);
    if (run.code != 0 || run.startError) {
      unlink(written.c_str());
      *cause = ToolComplaint(run);
      return false;
    }
    const int flushing = open(written.c_str(), O_RDONLY | O_CLOEXEC);
    bool flushed = flushing >= 0 && fsync(flushing) == 0;
    int error = errno;
    if (flushing >= 0) close(flushing);
    if (!flushed || rename(written.c_str(), image_.c_str()) != 0) {
      if (flushed) error = errno;
      unlink(written.c_str());
      return Failed(cause, error);
    }
    int folderDescriptor = open(image_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
      fsync(folderDescriptor);
      close(folderDescriptor);
    }
    makingSet_ = false;
    // The image in the drive is the set just made: reading it needs no extraction.
    struct stat info {};
    if (stat(image_.c_str(), &info) == 0)
      extractedFrom_ = Stamp{info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size};
    return true;
  }

 private:
  struct Stamp {
    long long seconds = -1, nanoseconds = 0, size = 0;
    bool operator==(const Stamp&) const = default;
  };

  static bool Failed(std::string* cause, int error) {
    *cause = DosErrorText(error);
    return false;
  }

  fs::path image_;
  bool withWebNames_;
  std::string volumeId_;
  Stamp extractedFrom_;
  bool makingSet_ = false;
};

CdDrive* CdDriveFor(char drive) {
  return dynamic_cast<CdDrive*>(DriveFor(drive));
}

}  // namespace

std::unique_ptr<Drive> MakeCdDrive(fs::path image, int sizeMb, bool withWebNames) {
  return std::make_unique<CdDrive>(std::move(image), sizeMb, withWebNames);
}

bool IsCdDrive(char drive) {
  return CdDriveFor(drive) != nullptr;
}

std::string CdImage(char drive) {
  CdDrive* cd = CdDriveFor(drive);
  return cd ? cd->Image().string() : std::string();
}

std::optional<DisketteCheck> InsertCd(char drive, int number, bool forNewSet) {
  CdDrive* cd = CdDriveFor(drive);
  if (!cd) return std::nullopt;
  return cd->Insert(number, forNewSet);
}

std::optional<bool> LabelCd(char drive, std::string_view label) {
  CdDrive* cd = CdDriveFor(drive);
  if (!cd) return std::nullopt;
  return cd->SetLabel(label);
}

bool CloseDisketteSet(char drive, std::string* cause) {
  CdDrive* cd = CdDriveFor(drive);
  return !cd || cd->WriteImage(cause);
}

fs::path MediumFolder(char drive) {
  if (CdDrive* cd = CdDriveFor(drive)) return cd->Files();
  if (auto* folder = dynamic_cast<FolderDrive*>(DriveFor(drive))) return folder->Root();
  return {};
}
