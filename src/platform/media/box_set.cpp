#include "platform/media/box_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kMaxImages = 999;
// The mark of a set complete under its new names: the number of its images.
constexpr const char* kMark = ".neuer-satz";
constexpr const char* kMarkTemporary = ".neuer-satz.tmp";

void SyncFolder(RootFolder& box) {
  UniqueFd folder(box.Open(".", O_RDONLY | O_DIRECTORY));
  if (folder.Valid()) fsync(folder.Get());
}

// The new set's images reach the disk before the mark says they are complete.
void SyncImage(RootFolder& box, int number) {
  UniqueFd image(box.Open(FreshImageName(number), O_RDONLY | O_NOFOLLOW));
  if (image.Valid()) fsync(image.Get());
}

bool WriteMark(RootFolder& box, int count) {
  int folder = box.Descriptor();
  if (folder < 0) return false;
  UniqueFd mark(openat(folder, kMarkTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                       0644));
  if (!mark.Valid()) return false;
  const std::string text = std::to_string(count) + "\n";
  bool written = write(mark.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 fsync(mark.Get()) == 0;
  mark.Reset();
  if (!written || (renameat(folder, kMarkTemporary, folder, kMark) != 0 &&
                   renameat(folder, kMarkTemporary, folder, kMark) != 0)) {
    unlinkat(folder, kMarkTemporary, 0);
    return false;
  }
  SyncFolder(box);
  return true;
}

// The count the mark holds; 0 when there is no whole mark.
int ReadMark(RootFolder& box) {
  UniqueFd mark(box.Open(kMark, O_RDONLY | O_NOFOLLOW));
  if (!mark.Valid()) return 0;
  char text[16] = {};
  ssize_t got = read(mark.Get(), text, sizeof text - 1);
  if (got <= 1 || text[got - 1] != '\n') return 0;
  int count = std::atoi(text);
  return count >= 1 && count <= kMaxImages ? count : 0;
}

bool IsFreshName(std::string_view name) {
  // ".disk" digits ".img.neu"
  if (!name.starts_with(".disk") || !name.ends_with(".img.neu")) return false;
  std::string_view digits = name.substr(5, name.size() - 5 - 8);
  if (digits.size() < 2) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

void RemoveFreshLeftovers(RootFolder& box) {
  UniqueFd listing(box.Open(".", O_RDONLY | O_DIRECTORY));
  if (!listing.Valid()) return;
  DIR* folder = fdopendir(listing.Get());
  if (!folder) return;
  listing.Release();
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder))
    if (IsFreshName(entry->d_name)) names.emplace_back(entry->d_name);
  int descriptor = dirfd(folder);
  for (const auto& name : names) unlinkat(descriptor, name.c_str(), 0);
  closedir(folder);
}

// Renames the new images still under their new names into place, image 1 last: until then the
// first diskette, whose disk map names the set, is the old one's. renamed counts those put in place.
std::vector<KeptImage> RenameIntoPlace(RootFolder& box, int count, int* renamed = nullptr) {
  std::vector<KeptImage> kept;
  int folder = box.Descriptor();
  if (folder < 0) return {{BoxImageName(1), errno, true}};
  for (int number = count; number >= 1; --number) {
    const std::string fresh = FreshImageName(number);
    struct stat info {};
    if (fstatat(folder, fresh.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Tried twice: a set left half in place waits for the next build.
    const std::string name = BoxImageName(number);
    if (renameat(folder, fresh.c_str(), folder, name.c_str()) != 0 &&
        renameat(folder, fresh.c_str(), folder, name.c_str()) != 0) {
      kept.push_back({name, errno, true});
      if (renamed && *renamed == 0) return kept;  // nothing replaced yet: the set is given up
      continue;
    }
    if (renamed) ++*renamed;
  }
  return kept;
}

std::vector<KeptImage> RemoveAbove(RootFolder& box, int count) {
  std::vector<KeptImage> kept;
  int folder = box.Descriptor();
  if (folder < 0) return kept;
  for (int number = count + 1; number <= kMaxImages; ++number) {
    const std::string name = BoxImageName(number);
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    if (unlinkat(folder, name.c_str(), 0) != 0 && unlinkat(folder, name.c_str(), 0) != 0)
      kept.push_back({name, errno, false});
  }
  return kept;
}

}  // namespace

std::string BoxImageName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "disk%02d.img", number);
  return name;
}

std::string FreshImageName(int number) {
  return "." + BoxImageName(number) + ".neu";
}

void TidyBox(RootFolder& box) {
  int folder = box.Descriptor();
  if (folder < 0) return;
  if (int count = ReadMark(box); count > 0) {
    RenameIntoPlace(box, count);
    RemoveAbove(box, count);
    SyncFolder(box);
  }
  unlinkat(folder, kMark, 0);
  unlinkat(folder, kMarkTemporary, 0);
  RemoveFreshLeftovers(box);
}

// The new images and the mark removed: the old set stays as it was.
void GiveUp(RootFolder& box, int count) {
  int folder = box.Descriptor();
  if (folder < 0) return;
  for (int number = 1; number <= count; ++number)
    unlinkat(folder, FreshImageName(number).c_str(), 0);
  unlinkat(folder, kMark, 0);
  unlinkat(folder, kMarkTemporary, 0);
}

SetInPlace PutSetInPlace(RootFolder& box, int count) {
  SetInPlace result;
  for (int number = 1; number <= count; ++number) SyncImage(box, number);
  // Without the mark a build ended among the renames would leave a mixed set.
  if (!WriteMark(box, count)) {
    result = {false, errno ? errno : EIO, {}};
    GiveUp(box, count);
    return result;
  }
  int renamed = 0;
  result.kept = RenameIntoPlace(box, count, &renamed);
  if (renamed == 0 && !result.kept.empty()) {
    result = {false, result.kept.front().error, {}};
    GiveUp(box, count);
    return result;
  }
  SyncFolder(box);
  if (!result.kept.empty()) return result;  // the mark stays: the next build finishes the set
  result.kept = RemoveAbove(box, count);
  if (int folder = box.Descriptor(); folder >= 0 && unlinkat(folder, kMark, 0) != 0)
    unlinkat(folder, kMark, 0);
  return result;
}
