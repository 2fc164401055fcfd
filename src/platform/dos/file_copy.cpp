/*
 * Resolves where a copy goes, then moves the file through memory. DosCopy reads the source whole,
 * asks CopyTargetPath for the full target, refuses a copy onto itself, writes, and may read back.
 * DosCopyFile reduces that result to success or failure.
 */
#include "platform/dos/file_copy.h"

#include "platform/dos/drives.h"

namespace {

std::string BaseName(const std::string& name) {
  auto slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string FullPath(const DosPath& path) {
  return std::string{path.drive, ':', '\\'} + path.name;
}

// Looks the last component up in its parent's listing, comparing names exactly. An empty name is
// the root and counts as a folder without asking the drive.
bool IsFolder(const DosPath& path) {
  if (path.name.empty()) return true;
  Drive* drive = DriveFor(path.drive);
  if (!drive) return false;
  auto slash = path.name.rfind('\\');
  std::string parent = slash == std::string::npos ? std::string() : path.name.substr(0, slash);
  std::string base = path.name.substr(slash == std::string::npos ? 0 : slash + 1);
  for (const DirEntry& entry : drive->List(parent))
    if (entry.directory && entry.name == base) return true;
  return false;
}

}  // namespace

std::optional<std::string> CopyTargetPath(std::string_view from, std::string_view to) {
  auto source = SplitDosPath(from);
  if (!source || source->name.empty()) return std::nullopt;
  std::string target(to);
  // "*.*" (or "*") as the last component means the source's own name.
  for (std::string_view wildcard : {"*.*", "*"}) {
    if (target.size() >= wildcard.size() &&
        target.compare(target.size() - wildcard.size(), wildcard.size(), wildcard) == 0) {
      std::string folder = target.substr(0, target.size() - wildcard.size());
      // The wildcard must be a whole component: "A:\*" matches, while "A:\X*" leaves "A:\X" and
      // stays as given.
      if (folder.empty() || folder.back() == '\\' || folder.back() == ':') {
        target = folder + BaseName(source->name);
        break;
      }
    }
  }
  auto path = SplitDosPath(target);
  if (!path) return std::nullopt;
  // With source "B:\A.TXT", "A:\OUT" becomes "A:\OUT\A.TXT" if OUT is a folder; a root gets no
  // extra backslash.
  if (IsFolder(*path)) {
    if (!path->name.empty()) path->name += '\\';
    path->name += BaseName(source->name);
  }
  return FullPath(*path);
}

CopyResult DosCopy(std::string_view from, std::string_view to, bool verify) {
  // Read first, so an unreadable source is reported before a bad target and nothing has been
  // written yet.
  auto bytes = DosReadFile(from);
  if (!bytes) return CopyResult::kSourceMissing;
  auto target = CopyTargetPath(from, to);
  if (!target) return CopyResult::kBadTarget;
  auto source = SplitDosPath(from);
  auto destination = SplitDosPath(*target);
  // source holds a value here, since CopyTargetPath fails when from does not split.
  if (source->drive == destination->drive && source->name == destination->name)
    return CopyResult::kOntoItself;
  if (!DosWriteFile(*target, *bytes)) return CopyResult::kWriteFailed;
  if (verify) {
    auto check = DosReadFile(*target);
    if (!check || *check != *bytes) return CopyResult::kVerifyFailed;
  }
  return CopyResult::kCopied;
}

bool DosCopyFile(std::string_view from, std::string_view to, bool verify) {
  return DosCopy(from, to, verify) == CopyResult::kCopied;
}
