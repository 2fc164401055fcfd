#pragma once
// The drives behind the DOS namespace (internal to the platform): the interface of one drive,
// the folder drive, the drive table and the host file behind a DOS path. The system's code sees
// only platform/dos.h.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/text/error_texts.h"

// One drive. Names passed in are DOS names relative to the drive's root, components separated by
// backslashes and already checked (see SplitDosPath).
class Drive {
 public:
  virtual ~Drive() = default;
  virtual std::optional<std::string> ReadAll(std::string_view name) = 0;
  virtual bool WriteAll(std::string_view name, std::string_view bytes) = 0;
  // Replaces the whole file so that it is the old or the new one after any failure, flushed to
  // the disk when flush is set; drives without host files write it plainly.
  virtual bool Replace(std::string_view name, std::string_view bytes, bool flush) {
    (void)flush;
    return WriteAll(name, bytes);
  }
  // Deletes the file, then replaces it unflushed (see DosRemakeFileUnflushed).
  virtual bool Remake(std::string_view name, std::string_view bytes) {
    Delete(name);
    return Replace(name, bytes, false);
  }
  virtual bool Append(std::string_view name, std::string_view bytes) = 0;
  virtual bool OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) = 0;
  virtual bool Delete(std::string_view name) = 0;
  virtual std::optional<std::uint64_t> Length(std::string_view name) = 0;
  virtual std::vector<DirEntry> List(std::string_view directory) = 0;
  // The entries of List whose names match a DOS pattern's fields (DosPatternFields); a drive may
  // look only at those.
  virtual std::vector<DirEntry> ListMatching(std::string_view directory,
                                             std::string_view patternFields);
  // The host files of a folder that match a DOS pattern and that List leaves out, with why.
  virtual std::vector<LeftOutFile> LeftOut(std::string_view /*directory*/,
                                           std::string_view /*pattern*/) {
    return {};
  }
  virtual std::uint64_t FreeBytes() = 0;
  virtual bool SetLabel(std::string_view label) = 0;
  virtual std::string Label() = 0;
  // The host file behind a name (existing or to be created), for drives that have one.
  virtual std::optional<std::filesystem::path> HostPath(std::string_view name) = 0;
  // A descriptor of the plain host file behind a name, opened for reading where the drive keeps
  // it (-1 with the cause recorded when it cannot be); nothing for drives without host files.
  virtual std::optional<int> OpenForReading(std::string_view /*name*/) { return std::nullopt; }
  // The host folder or image behind the whole drive, for messages and DIR headers.
  virtual std::string Describe() = 0;
};

// A drive that is a host folder.
class RootFolder;
class FolderDrive : public Drive {
 public:
  explicit FolderDrive(std::filesystem::path root, std::optional<std::uint64_t> capacityBytes = {});
  ~FolderDrive() override;
  std::optional<std::string> ReadAll(std::string_view name) override;
  bool WriteAll(std::string_view name, std::string_view bytes) override;
  bool Replace(std::string_view name, std::string_view bytes, bool flush) override;
  bool Remake(std::string_view name, std::string_view bytes) override;
  bool Append(std::string_view name, std::string_view bytes) override;
  bool OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) override;
  bool Delete(std::string_view name) override;
  std::optional<std::uint64_t> Length(std::string_view name) override;
  std::vector<DirEntry> List(std::string_view directory) override;
  std::vector<DirEntry> ListMatching(std::string_view directory,
                                     std::string_view patternFields) override;
  std::vector<LeftOutFile> LeftOut(std::string_view directory, std::string_view pattern) override;
  std::uint64_t FreeBytes() override;
  bool SetLabel(std::string_view label) override;
  std::string Label() override;
  std::optional<std::filesystem::path> HostPath(std::string_view name) override;
  std::optional<int> OpenForReading(std::string_view name) override;
  std::string Describe() override { return root_.string(); }
  const std::filesystem::path& Root() const { return root_; }

 private:
  struct HostName;
  // Which host names a reading of a folder looks at (its DOS name, if it has one): every one
  // when empty. The others are passed over without a look, as if not there.
  using WantedName = std::function<bool(std::string_view host, const std::optional<std::string>&)>;
  std::vector<HostName> ReadFolder(std::string_view directory, const WantedName& wanted = {});
  // The host names of a DOS name below the root; nothing (the cause recorded) when a folder on
  // the way is missing or a link leads out.
  std::optional<std::filesystem::path> Relative(std::string_view name);
  bool InsideRoot(const std::filesystem::path& relative);
  // Opens a name beneath the root (every link kept beneath it); -1 with the cause recorded.
  int OpenBeneath(std::string_view name, int flags, unsigned mode = 0);
  bool HasRoomFor(std::string_view name, std::size_t sizeBytes);
  // Writes bytes under the temporary name beside name in folder and renames them into place;
  // existed with old: the file there before, whose owners and permission bits the new one keeps.
  bool WriteInPlace(int folder, const std::string& name, const std::filesystem::path& folderPath,
                    const struct stat* old, std::string_view bytes, bool flush);
  std::filesystem::path root_;
  std::unique_ptr<RootFolder> folder_;  // the root held by its descriptor
  std::optional<std::uint64_t> capacityBytes_;
  std::string label_;
};

// Drive table. Letters are 'A' to 'Z'.
void MountDrive(char letter, std::unique_ptr<Drive> drive);
void UnmountAllDrives();
Drive* DriveFor(char letter);

// The drive of a DOS path and the name on it; nothing for an invalid path, a drive's root or a
// letter without a drive.
struct DriveAndName {
  Drive* drive;
  std::string name;
};
std::optional<DriveAndName> LocateDosPath(std::string_view path);

// The host file behind a DOS path, for drives that have one.
std::optional<std::filesystem::path> DosHostPath(std::string_view path);

// The place a host path leads to, every link followed (also one whose target is missing);
// nothing when the links go round.
std::optional<std::filesystem::path> RealHostPath(const std::filesystem::path& path);

// Names between DOS (code page 437) and the host (UTF-8). UpperDosName folds a name to capitals
// as DOS does (ä to Ä, à to A). DosNameOfHostName gives the DOS name of a host name, or nothing
// when it has none (not valid UTF-8, a character code page 437 lacks, or not an 8.3 name).
std::string UpperDosName(std::string_view text);
std::optional<std::string> DosNameOfHostName(std::string_view host);
std::string HostNameOfDosName(std::string_view name);

// DOS patterns ("*.TXT", "INFO.?XT"): the 11 characters of base and extension with '?' for any
// ('*' fills its part), and whether a DOS name matches them. HostNameMatches applies a pattern
// to a host name that is no DOS name, without regard to case and to the 8.3 widths.
std::string DosPatternFields(std::string_view pattern);
bool DosNameMatches(std::string_view patternFields, std::string_view name);
bool HostNameMatches(std::string_view pattern, std::string_view host);

// The components of a name relative to a drive's root ("SUB\FILE.TXT"), empty ones dropped.
std::vector<std::string> SplitDosComponents(std::string_view name);

// Keeps the cause of the failing call; returns false, so that a failure can return it.
bool RecordDosError(int cause);
