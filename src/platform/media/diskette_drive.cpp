/*
 * Carries out the file and label operations of a diskette drive by running the mtools programs on
 * its medium and reading back what they did. Insert and InsertNew leave their finding in ready_,
 * and the operations ask Ready before they touch the medium. RunOnMedium is the common way to the
 * tools. Listings from mdir are kept by directory in listings_ and serve List, Find, Length and
 * FreeBytes, so a method that changes the medium calls Forget before it looks again. Success is
 * judged by the directory as well as by exit codes, because the tools can fail silently.
 */
#include "platform/media/diskette_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/host/temporary_folder.h"
#include "platform/media/fat_image.h"
#include "platform/media/mtools_listing.h"
#include "platform/media/tool_errors.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"

namespace fs = std::filesystem;

DisketteCheck Check(DisketteState state, const fs::path& path, int error) {
  DisketteCheck check;
  check.state = state;
  check.path = path.string();
  check.error = error;
  return check;
}

DisketteCheck WrongKind(const fs::path& path, const struct stat& info, PathKind wanted) {
  DisketteCheck check = Check(DisketteState::kWrongKind, path);
  // Follows info, which must come from a stat of this same path. A pipe or a socket ends as
  // kOther.
  check.found = S_ISDIR(info.st_mode)                            ? PathKind::kFolder
                : S_ISREG(info.st_mode)                          ? PathKind::kFile
                : S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode) ? PathKind::kDevice
                                                                 : PathKind::kOther;
  check.wanted = wanted;
  return check;
}

// ---- Putting a diskette in

DisketteCheck DisketteDrive::Insert(int number) {
  // Kept so that Ready can put in the same diskette when none has been checked yet.
  number_ = number;
  Forget();
  label_.clear();  // a missing image made for reading gets no label of a set
  freshLabel_.clear();
  ready_ = Look();
  ready_.device = IsDevice();
  return ready_;
}

DisketteCheck DisketteDrive::InsertNew(int number, std::string_view label) {
  number_ = number;
  Forget();
  freshLabel_.clear();
  // A label DOS would refuse is dropped and the diskette is formatted without one. What was really
  // written is found in freshLabel_, which VerifyFormatted fills.
  label_ = IsValidVolumeLabel(label) ? std::string(label) : std::string();
  ready_ = Format();
  ready_.device = IsDevice();
  return ready_;
}

bool DisketteDrive::Ready() {
  // The first use without an insertion puts in the diskette of number_. When the answer is false,
  // ready_ holds the reason, which CopyFiles hands to its caller.
  if (!checked_) Insert(number_);
  LookAgain();
  return ready_.state == DisketteState::kReady;
}

std::vector<std::string> DisketteDrive::FormatArguments() const {
  // For 1440 KB and the label SATZ1 this gives "mformat -f 1440 -v SATZ1 ::". The label is held in
  // code page 437 and converted, since the host's programs are given UTF-8.
  std::vector<std::string> arguments{"mformat", "-f", std::to_string(formatKb_)};
  if (!label_.empty()) {
    arguments.push_back("-v");
    arguments.push_back(Cp437ToUtf8(label_));
  }
  arguments.push_back("::");
  return arguments;
}

std::optional<std::string> DisketteDrive::OpenMedium(const fs::path& medium, UniqueFd*) {
  // The path itself serves as the medium here, and no descriptor is handed back.
  return medium.string();
}

ToolResult DisketteDrive::RunOnMedium(std::vector<std::string> arguments, bool keepErrors,
                                      const fs::path& medium) {
  // Lives until the function returns, so that a descriptor OpenMedium put here stays open while
  // the tool runs.
  UniqueFd held;
  auto argument = OpenMedium(medium.empty() ? Medium() : medium, &held);
  if (!argument) {
    ToolResult none;
    // A medium that cannot be opened is reported like a tool that did not start; EIO stands in
    // when errno names no cause.
    none.startError = errno ? errno : EIO;
    return none;
  }
  // The image option goes directly behind the program name: "mdel ::X" becomes "mdel -i <medium>
  // ::X". The arguments must therefore hold at least the program name.
  arguments.insert(arguments.begin() + 1, {"-i", *argument});
  return RunDisketteTool(arguments, keepErrors, held.Get());
}

DisketteCheck DisketteDrive::VerifyFormatted(const fs::path& where) {
  auto root = ReadRootDirectory(where);
  if (!root) return Check(DisketteState::kFailed, where, errno);
  // Taken from the directory just read, not from the label asked for, so a label that mformat left
  // out is not claimed. It is set before the layout is checked and stays even when that check
  // fails.
  freshLabel_ = ListRootDirectory(root->entries).label;
  if (!HasLayoutOfFormat(root->boot, formatKb_)) return Check(DisketteState::kFailed, where);
  return Check(DisketteState::kReady);
}

DisketteCheck DisketteDrive::ReadBoot(int descriptor, const fs::path& where) const {
  unsigned char sector[kSectorBytes];
  // Reading nothing at all means an empty drive. A short read, another error or a boot sector of a
  // different format makes the diskette unreadable, not absent.
  ssize_t got = pread(descriptor, sector, sizeof sector, 0);
  if (got == 0) return Check(DisketteState::kNoDiskette, where);
  if (got < 0 && errno == ENOMEDIUM) return Check(DisketteState::kNoDiskette, where);
  if (got != static_cast<ssize_t>(sizeof sector) ||
      !IsDisketteOfFormat(ParseBootSector(sector), formatKb_))
    return Check(DisketteState::kUnreadable, where);
  return Check(DisketteState::kReady);
}

// ---- Files on the diskette

BatchCopy DisketteDrive::CopyFiles(const std::vector<DisketteFile>& files) {
  BatchCopy result;
  // Each file counts as failed until the listing proves otherwise, so the early returns below
  // already carry the right names. An empty list succeeds without a diskette.
  for (const auto& file : files) result.failed.push_back(file.name);
  if (files.empty()) {
    result.failed.clear();
    return result;
  }
  result.whole = true;
  if (!Ready()) {
    result.drive = ready_;
    return result;
  }
  // mcopy names each copy after its source: the sources are links named as the diskette's
  // entries are to be named, so that each gets its plain upper-case 8.3 entry.
  TemporaryFolder links("velkora-disk");
  if (links.Path().empty()) {
    result.cause = {FailedStep::kHelperFolder, links.Failure()};
    return result;
  }
  std::vector<std::string> arguments{"mcopy", "-o"};
  for (const auto& file : files) {
    auto source = DosHostPath(file.source);
    if (!source) {
      result.cause = {FailedStep::kCall, kDosErrorBadPath, Cp437ToUtf8(file.source)};
      return result;
    }
    fs::path link = links.Path() / file.name;
    std::error_code error;
    // The target must be absolute, because a relative one would be looked up from the temporary
    // folder. A name that occurs twice ends the copy here, since its link already exists.
    fs::create_symlink(fs::absolute(*source, error), link, error);
    if (error) {
      result.cause = {FailedStep::kHelperFolder, error.value()};
      return result;
    }
    arguments.push_back(link.string());
  }
  arguments.push_back("::/");
  ToolResult copy = RunOnMedium(arguments, true);
  Forget();
  ToolFailure failure = ClassifyToolErrors(copy.errors);
  result.hostFull = failure.hostFull;
  result.cause.error = failure.cause;
  // The tool did not run, so the start error replaces whatever was read from its messages.
  if (copy.code < 0) {
    result.cause = {FailedStep::kStartProgram, copy.startError, "mcopy"};
    return result;
  }
  // One listing checks the copies: the root directory as it now stands on the medium. A
  // medium that cannot be read back checks none of them, for one cause.
  auto root = ReadRootDirectory(Medium());
  if (!root) {
    // A cause that mcopy named takes precedence. Without one the failed reading is the cause, and
    // unchecked tells the caller that the copies may be there.
    result.unchecked = result.cause.error == 0;
    if (result.unchecked) result.cause.error = errno ? errno : EIO;
    return result;
  }
  // From here the directory decides file by file, not the exit code. If the third of three files
  // no longer fitted, that one alone is named as failed and the cause from mcopy stays with it.
  result.whole = false;
  std::map<std::string, std::uint64_t> sizes = ListRootDirectory(root->entries).files;
  result.failed.clear();
  for (const auto& file : files) {
    auto found = sizes.find(file.name);
    if (found == sizes.end() || found->second != file.sizeBytes) result.failed.push_back(file.name);
  }
  return result;
}

std::optional<std::string> DisketteDrive::ReadAll(std::string_view name) {
  if (!Ready()) return std::nullopt;
  // mtype copies the bytes unchanged (no -t); a missing file is a failure exit.
  ToolResult read = RunOnMedium({"mtype", ImageName(name)});
  if (read.code < 0) {
    // Not started, or its output cut short: no cause of the diskette's.
    RecordDosError(read.startError ? read.startError : EIO);
    return std::nullopt;
  }
  if (read.code != 0) return std::nullopt;
  // The bytes received must match the size in the directory; a shortened output is never handed on
  // as the file's content.
  auto length = Length(name);
  if (!length || *length != read.output.size()) return std::nullopt;
  return read.output;
}

namespace {

bool WriteHostFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so a full host disk may show only now. The state is
  // therefore asked after the close, and it also keeps an earlier failure.
  out.close();
  return !out.fail();
}

}  // namespace

// A failure leaves its cause for DosLastErrorText: the host's (no room for the temporary copy)
// or the one mcopy names (diskette full, write-protected).
bool DisketteDrive::WriteAll(std::string_view name, std::string_view bytes) {
  if (!Ready()) return RecordDosError(EIO);
  TemporaryFolder folder("velkora-disk");
  if (folder.Path().empty()) return RecordDosError(folder.Failure());
  const fs::path source = folder.Path() / "copy";
  // Cleared so that an old value is not reported as the cause when the stream fails without
  // setting one.
  errno = 0;
  if (!WriteHostFile(source, bytes)) return RecordDosError(errno ? errno : EIO);
  ToolResult copy = RunOnMedium({"mcopy", "-o", source.string(), ImageName(name)}, true);
  Forget();
  if (copy.code < 0) return RecordDosError(copy.startError ? copy.startError : EIO);
  if (copy.code != 0) {
    int cause = ClassifyToolErrors(copy.errors).cause;
    return RecordDosError(cause != 0 ? cause : EIO);
  }
  // mcopy can fail without saying so; the entry must be there with every byte.
  auto length = Length(name);
  return (length && *length == bytes.size()) || RecordDosError(EIO);
}

bool DisketteDrive::Append(std::string_view name, std::string_view bytes) {
  std::string content = ReadAll(name).value_or("");
  // Files are written whole, so adding 20 bytes to a file of 100 writes all 120 again.
  content.append(bytes);
  return WriteAll(name, content);
}

bool DisketteDrive::OverwriteAt(std::string_view name, std::uint64_t offset,
                                std::string_view bytes) {
  auto content = ReadAll(name);
  if (!content) return false;
  // A gap behind the end is filled with zeros. With 10 bytes stored, 3 bytes at offset 12 grow the
  // content to 12 and then to 15, and replace bytes 12 to 14.
  if (offset > content->size()) content->resize(offset, '\0');
  std::size_t at = static_cast<std::size_t>(offset);
  if (content->size() < at + bytes.size()) content->resize(at + bytes.size(), '\0');
  content->replace(at, bytes.size(), bytes);
  return WriteAll(name, *content);
}

bool DisketteDrive::Delete(std::string_view name) {
  if (!Ready()) return false;
  auto entry = Find(name);
  if (!entry || entry->directory) return false;
  bool deleted = RunOnMedium({"mdel", ImageName(name)}).code == 0;
  Forget();
  // The exit code alone is not enough: the name must also be gone from a listing made after
  // Forget.
  return deleted && !Find(name);
}

std::optional<std::uint64_t> DisketteDrive::Length(std::string_view name) {
  // List sets this mark when mdir fails. It lets Length tell a missing file, recorded as ENOENT,
  // from a listing that could not be made. A directory gives no length and records no cause.
  listFailed_ = false;
  auto entry = Find(name);
  if (!entry || entry->directory) {
    // A listing that failed has named its own cause.
    if (!entry && !listFailed_) RecordDosError(ENOENT);
    return std::nullopt;
  }
  return entry->sizeBytes;
}

std::vector<DirEntry> DisketteDrive::List(std::string_view directory) {
  if (!Ready()) return {};
  // Refers into listings_, so the cause must be recorded before the entry is erased.
  const ToolResult& listing = Listing(directory);
  if (listing.code != 0) {
    // A listing that could not be made is told, never taken for an empty folder, and is
    // asked for again next time.
    RecordDosError(listing.code < 0 && listing.startError ? listing.startError : EIO);
    listings_.erase(std::string(directory));
    listFailed_ = true;
    return {};
  }
  return ParseListing(listing.output);
}

std::uint64_t DisketteDrive::FreeBytes() {
  if (!Ready()) return 0;
  // Shares the root listing with List. A result of 0 can mean a full diskette, but also one that
  // is not ready or cannot be listed.
  const ToolResult& listing = Listing("");
  return listing.code == 0 ? ParseFreeBytes(listing.output) : 0;
}

// ---- The volume label

bool DisketteDrive::SetLabel(std::string_view label) {
  // What the format wrote no longer counts once a new label is tried, even if that fails.
  freshLabel_.clear();
  if (!Ready()) return false;
  std::vector<std::string> arguments{"mlabel"};
  if (label.empty()) {
    arguments.push_back("-c");
    arguments.push_back("::");
  } else {
    arguments.push_back("::" + Cp437ToUtf8(label));
  }
  // mlabel leaves the volume unlabelled without a failure exit on some labels: read it back.
  bool labelled = RunOnMedium(arguments).code == 0;
  Forget();
  // Label reads the medium again and converts to code page 437, so both sides are compared in the
  // same encoding.
  return labelled && Label() == label;
}

std::string DisketteDrive::Label() {
  if (!Ready()) return "";
  ToolResult shown = RunOnMedium({"mlabel", "-s", "::"});
  // The empty text stands for no label as well as for a drive that is not ready or a failed
  // mlabel.
  return shown.code == 0 ? Utf8ToCp437(ParseShownLabel(shown.output)) : "";
}

// ---- What the drive lists

const ToolResult& DisketteDrive::Listing(std::string_view directory) {
  std::string key(directory);
  if (auto known = listings_.find(key); known != listings_.end()) return known->second;
  std::string target = ImageName(directory);
  // The closing slash asks for what is in the directory, not for its own entry.
  if (target.back() != '/') target += '/';
  // A failed result is stored too, which is why List erases it. The returned reference holds until
  // the entry is removed.
  return listings_[key] = RunOnMedium({"mdir", "-a", target});
}

std::optional<DirEntry> DisketteDrive::Find(std::string_view name) {
  // Splits at the last backslash: DATEN\TEILE.DAT is looked for as TEILE.DAT in the listing of
  // DATEN, and a name without one in the root. Names must match exactly, capitals included.
  std::string_view parent, base = name;
  if (auto slash = name.rfind('\\'); slash != std::string_view::npos) {
    parent = name.substr(0, slash);
    base = name.substr(slash + 1);
  }
  for (const auto& entry : List(parent))
    if (entry.name == base) return entry;
  return std::nullopt;
}
