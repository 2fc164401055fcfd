// The folder drive's listings: a host folder read once through the root folder, its DOS names,
// what a listing leaves out and why, and the drive's free room.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/drives.h"
#include "platform/dos/root_folder.h"

namespace fs = std::filesystem;

// One name of a host folder as the drive sees it.
struct FolderDrive::HostName {
  std::string host;
  std::optional<std::string> dos;  // nothing: not a DOS name
  bool visible = false;            // a DIR listing shows it (when no other host name wins)
  bool directory = false;
  DirEntry entry;
};

// Reads a folder of the drive once (one stat a name: a folder of hundreds of files is listed
// once per build). A DOS name is visible when it is a folder or a file that can be read: a
// dangling link, a link that leads outside the drive, a pipe or a file without read permission
// is left out, so that no listed file fails when it is opened.
std::vector<FolderDrive::HostName> FolderDrive::ReadFolder(std::string_view directory,
                                                           const WantedName& wanted) {
  std::vector<HostName> names;
  fs::path folder;
  if (!directory.empty()) {
    auto relative = Relative(directory);
    if (!relative) return names;
    folder = *relative;
  }
  // A folder that cannot be read is told, never listed as an empty one.
  int opened = folder_->Open(folder, O_RDONLY | O_DIRECTORY);
  DIR* hostFolder = opened >= 0 ? fdopendir(opened) : nullptr;
  if (!hostFolder) {
    const int cause = errno;
    if (opened >= 0) close(opened);
    RecordDosError(cause == EACCES   ? kDosErrorNoReadPermission
                   : cause == EXDEV  ? kDosErrorOutsideDrive
                   : cause != 0      ? cause
                                     : EIO);
    return names;
  }
  for (;;) {
    errno = 0;
    const dirent* item = readdir(hostFolder);
    if (!item) {
      if (errno != 0) RecordDosError(errno);
      break;
    }
    HostName name;
    name.host = item->d_name;
    if (name.host == "." || name.host == "..") continue;
    name.dos = DosNameOfHostName(name.host);
    if (wanted && !wanted(name.host, name.dos)) continue;
    struct stat info {};
    bool known = fstatat(dirfd(hostFolder), item->d_name, &info, 0) == 0;
    name.directory = known && S_ISDIR(info.st_mode);
    if (name.dos && known && (name.directory || S_ISREG(info.st_mode))) {
      name.visible = name.directory || faccessat(dirfd(hostFolder), item->d_name, R_OK, 0) == 0;
      if (name.visible && item->d_type != DT_REG && item->d_type != DT_DIR)
        name.visible = InsideRoot(folder / name.host);  // a link, or a file system without types
      name.entry.name = *name.dos;
      name.entry.directory = name.directory;
      if (!name.directory) name.entry.sizeBytes = static_cast<std::uint64_t>(info.st_size);
      name.entry.modifiedUnix = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    }
    names.push_back(std::move(name));
  }
  closedir(hostFolder);
  // Two host names of the same DOS name show once, as DOS would have only one: the one a
  // lookup of the name finds (the name in capitals, else the first in order).
  std::sort(names.begin(), names.end(), [](const HostName& a, const HostName& b) {
    return a.dos != b.dos ? a.dos < b.dos : a.host < b.host;
  });
  return names;
}

std::vector<DirEntry> FolderDrive::List(std::string_view directory) {
  return ListMatching(directory, {});
}

// Only the names of the pattern are looked at: a listing of *.TXT in a folder that also holds
// the KAT files costs a look at each text, not at every file.
std::vector<DirEntry> FolderDrive::ListMatching(std::string_view directory,
                                                std::string_view patternFields) {
  WantedName matching;
  if (!patternFields.empty()) {
    matching = [patternFields](std::string_view, const std::optional<std::string>& dos) {
      return dos && DosNameMatches(patternFields, *dos);
    };
  }
  std::vector<DirEntry> entries;
  for (HostName& name : ReadFolder(directory, matching)) {
    if (!name.visible) continue;
    if (!entries.empty() && entries.back().name == name.entry.name) continue;
    entries.push_back(std::move(name.entry));
  }
  return entries;
}

std::vector<LeftOutFile> FolderDrive::LeftOut(std::string_view directory,
                                              std::string_view pattern) {
  std::vector<LeftOutFile> left;
  const std::string fields = DosPatternFields(pattern);
  const HostName* shown = nullptr;  // the visible name of the DOS name at hand
  // Names outside the pattern decide nothing here and are not looked at.
  auto matching = [&](std::string_view host, const std::optional<std::string>& dos) {
    return dos ? DosNameMatches(fields, *dos) : HostNameMatches(pattern, host);
  };
  for (const HostName& name : ReadFolder(directory, matching)) {
    if (shown && shown->dos != name.dos) shown = nullptr;
    if (name.directory) {
      if (name.visible && !shown) shown = &name;
      continue;
    }
    if (!name.dos) {
      if (HostNameMatches(pattern, name.host))
        left.push_back({name.host, LeftOutFile::Reason::kNotDosName, {}});
      continue;
    }
    if (!DosNameMatches(fields, *name.dos)) continue;
    if (!name.visible) {
      left.push_back({name.host, LeftOutFile::Reason::kUnreadable, {}});
    } else if (shown) {
      left.push_back({name.host, LeftOutFile::Reason::kSameDosName, shown->host});
    } else {
      shown = &name;
    }
  }
  std::sort(left.begin(), left.end(),
            [](const LeftOutFile& a, const LeftOutFile& b) { return a.hostName < b.hostName; });
  return left;
}


std::uint64_t FolderDrive::FreeBytes() {
  if (capacityBytes_) {
    std::uint64_t used = 0;
    for (const auto& entry : List("")) used += entry.sizeBytes;
    return used >= *capacityBytes_ ? 0 : *capacityBytes_ - used;
  }
  struct statvfs info {};
  int root = folder_->Descriptor();
  if (root < 0 || fstatvfs(root, &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool FolderDrive::SetLabel(std::string_view label) {
  label_ = std::string(label);
  return true;
}

std::string FolderDrive::Label() {
  return label_;
}
