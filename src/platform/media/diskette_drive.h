#pragma once
// The diskette drive behind a drive letter (inside media/): what every kind does through mtools
// on its medium, and the two kinds, a box of images (box_drive.cpp) and a device whose diskette
// the dealer changes (device_drive.cpp).
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/root_folder.h"
#include "platform/media/diskette.h"
#include "platform/media/diskette_tools.h"

// Every mtools call goes to Medium(): the image in the drive or the device.
class DisketteDrive : public Drive {
 public:
  DisketteDrive(std::filesystem::path path, int formatKb)
      : path_(std::move(path)), formatKb_(formatKb) {}

  // The dealer puts diskette `number` into the drive, to read it or (InsertNew) as a new
  // diskette of a set, formatted afresh with the label if DOS accepts it.
  DisketteCheck Insert(int number);
  DisketteCheck InsertNew(int number, std::string_view label);

  int FormatKb() const { return formatKb_; }
  void ReadOnly() { readOnly_ = true; }
  // The label the diskette in the drive got when it was formatted for the set, read back.
  const std::string& FreshLabel() const { return freshLabel_; }
  virtual bool IsDevice() const = 0;
  const std::filesystem::path& Box() const { return path_; }
  // Removes the images numbered above count (a box's); the ones that stay, with why.
  virtual SetInPlace KeepOnly(int /*count*/) { return {}; }
  // A new set that was given up: its diskettes made so far are dropped (a box's new images; the
  // old set stays whole).
  virtual void AbandonSet() {}

  BatchCopy CopyFiles(const std::vector<DisketteFile>& files);

  std::optional<std::string> ReadAll(std::string_view name) override;
  bool WriteAll(std::string_view name, std::string_view bytes) override;
  bool Append(std::string_view name, std::string_view bytes) override;
  bool OverwriteAt(std::string_view name, std::uint64_t offset, std::string_view bytes) override;
  bool Delete(std::string_view name) override;
  std::optional<std::uint64_t> Length(std::string_view name) override;
  std::vector<DirEntry> List(std::string_view directory) override;
  std::uint64_t FreeBytes() override;
  bool SetLabel(std::string_view label) override;
  std::string Label() override;
  std::optional<std::filesystem::path> HostPath(std::string_view) override { return std::nullopt; }
  std::string Describe() override { return Medium().string(); }

 protected:
  // The kind's steps: the medium of the diskette in the drive, a look at the diskette put in,
  // its format for a new set, and a look again before a use (a box's image may be gone).
  virtual std::filesystem::path Medium() const = 0;
  virtual DisketteCheck Look() = 0;
  virtual DisketteCheck Format() = 0;
  virtual void LookAgain() {}

  std::uint64_t ImageBytes() const { return static_cast<std::uint64_t>(formatKb_) * 1024; }
  // mformat with the set's label, if it is one DOS accepts: the label costs no program of its own.
  std::vector<std::string> FormatArguments() const;
  // How mtools is told the medium: its path (a device), or for a box's image /dev/fd/N of a
  // descriptor opened here beneath the box and held in *held, so that mtools never looks the
  // name up anew. None (errno set) when it cannot be opened.
  virtual std::optional<std::string> OpenMedium(const std::filesystem::path& medium,
                                                UniqueFd* held);
  // A tool run on the medium (Medium() unless named): "-i" and the medium go after the name.
  ToolResult RunOnMedium(std::vector<std::string> arguments, bool keepErrors = false,
                         const std::filesystem::path& medium = {});
  // The formatted medium has the layout of the format table; its label is read back.
  DisketteCheck VerifyFormatted(const std::filesystem::path& where);
  // Reads the first sector of the medium and says whether it is a diskette of the format.
  DisketteCheck ReadBoot(int descriptor, const std::filesystem::path& where) const;

  std::filesystem::path path_;  // the box folder or the device
  int formatKb_;
  int number_ = 1;
  bool checked_ = false;
  bool readOnly_ = false;  // a reader of the set: a missing image is never made
  DisketteCheck ready_;

 private:
  // The drive can be read and written: the last insertion found a diskette (a drive used before
  // any insertion looks now).
  bool Ready();
  // The mdir output of a directory. The diskette in the drive changes only through this drive
  // while it is in; a new insertion and every own change forget what was listed.
  const ToolResult& Listing(std::string_view directory);
  void Forget() { listings_.clear(); }
  std::optional<DirEntry> Find(std::string_view name);

  std::string label_;       // the label a new diskette gets when it is formatted
  std::string freshLabel_;  // what it holds after the format
  std::map<std::string, ToolResult> listings_;
  bool listFailed_ = false;  // a listing could not be made since Length last asked
};

std::unique_ptr<DisketteDrive> MakeBoxDrive(std::filesystem::path box, int formatKb,
                                            bool mayCreateParents);
std::unique_ptr<DisketteDrive> MakeDeviceDrive(std::filesystem::path device, int formatKb);

DisketteCheck Check(DisketteState state, const std::filesystem::path& path = {}, int error = 0);
// A path that is not what the drive needs there.
DisketteCheck WrongKind(const std::filesystem::path& path, const struct stat& info,
                        PathKind wanted);
