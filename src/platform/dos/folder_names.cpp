#include "platform/dos/folder_names.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/drives.h"

namespace fs = std::filesystem;

// A name that does not exist exactly must be looked for in the whole folder, without regard to
// case, and a build makes hundreds of new files in a folder of hundreds: each lookup would read
// the whole folder. So the DOS names of a folder are kept once read, and an inotify watch, set
// before the folder is read, reports every name that appears or goes (ours and other
// processes'), before the call that made or removed it returns. The events are taken in before
// each lookup. Where no watch can be had, the folder is read for every lookup, as before.

namespace {

// Host names of one folder by their DOS name; a DOS name has more than one host name only when
// names differ in case.
using FolderNames = std::unordered_map<std::string, std::vector<std::string>>;

struct NameCache {
  int inotify = -1;  // -2: not available in this process
  // Folders by their inode, so that a folder renamed and another put in its place is not taken
  // for it.
  std::map<std::pair<dev_t, ino_t>, int> watchOfFolder;
  std::unordered_map<int, FolderNames> namesOfWatch;
};

NameCache& Cache() {
  static NameCache cache;
  return cache;
}

constexpr std::size_t kMostWatchedFolders = 64;

// A forked child shares the parent's inotify descriptor, and reading it would take the parent's
// events: the child starts afresh.
void ForgetNamesAfterFork() {
  NameCache& cache = Cache();
  if (cache.inotify >= 0) close(cache.inotify);
  cache.inotify = -1;
  cache.watchOfFolder.clear();
  cache.namesOfWatch.clear();
}

void AddName(FolderNames& names, std::string_view host) {
  auto dos = DosNameOfHostName(host);
  if (!dos) return;
  auto& hosts = names[*dos];
  if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.emplace_back(host);
}

void RemoveName(FolderNames& names, std::string_view host) {
  auto dos = DosNameOfHostName(host);
  if (!dos) return;
  auto it = names.find(*dos);
  if (it == names.end()) return;
  std::erase(it->second, host);
  if (it->second.empty()) names.erase(it);
}

void DropWatch(NameCache& cache, int watch) {
  cache.namesOfWatch.erase(watch);
  std::erase_if(cache.watchOfFolder, [&](const auto& entry) { return entry.second == watch; });
}

void DropAllWatches(NameCache& cache) {
  for (const auto& [folder, watch] : cache.watchOfFolder) inotify_rm_watch(cache.inotify, watch);
  cache.watchOfFolder.clear();
  cache.namesOfWatch.clear();
}

// Applies the events queued since the last call. On an overflow every cache is dropped.
void TakeInEvents(NameCache& cache) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(cache.inotify, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    std::size_t size = static_cast<std::size_t>(got);
    // A read that left room for the longest event took all that was queued: no further read
    // is needed to learn that the queue is empty.
    const bool drained = size + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
    for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      std::size_t nameRoom = std::min<std::size_t>(event.len, size - at - sizeof(inotify_event));
      at += sizeof(inotify_event) + event.len;
      if (event.mask & IN_Q_OVERFLOW) {
        DropAllWatches(cache);
        continue;
      }
      if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
        DropWatch(cache, event.wd);
        continue;
      }
      auto names = cache.namesOfWatch.find(event.wd);
      if (names == cache.namesOfWatch.end() || nameRoom == 0) continue;
      std::string_view host(name, strnlen(name, nameRoom));
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) AddName(names->second, host);
      if (event.mask & (IN_DELETE | IN_MOVED_FROM)) RemoveName(names->second, host);
    }
    if (drained) return;
  }
}

std::optional<std::pair<dev_t, ino_t>> FolderIdentity(const fs::path& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return std::pair(info.st_dev, info.st_ino);
}

// The watched names of folder, or nothing when the folder cannot be watched.
const FolderNames* WatchedNames(const fs::path& folder) {
  NameCache& cache = Cache();
  if (cache.inotify == -1) {
    cache.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (cache.inotify < 0) {
      cache.inotify = -2;
    } else {
      static bool registered = false;
      if (!registered) pthread_atfork(nullptr, nullptr, ForgetNamesAfterFork);
      registered = true;
    }
  }
  if (cache.inotify < 0) return nullptr;
  TakeInEvents(cache);
  auto identity = FolderIdentity(folder);
  if (!identity) return nullptr;
  if (auto known = cache.watchOfFolder.find(*identity); known != cache.watchOfFolder.end())
    return &cache.namesOfWatch[known->second];
  if (cache.watchOfFolder.size() >= kMostWatchedFolders) return nullptr;
  int watch = inotify_add_watch(
      cache.inotify, folder.c_str(),
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR);
  if (watch < 0) return nullptr;
  // The watch must be on the folder just looked at, not on one put in its place since.
  if (FolderIdentity(folder) != identity) {
    inotify_rm_watch(cache.inotify, watch);
    return nullptr;
  }
  cache.watchOfFolder[*identity] = watch;
  FolderNames& names = cache.namesOfWatch[watch];
  names.clear();
  // The watch is set before the folder is read, so what changes meanwhile comes as events.
  if (DIR* directory = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(directory)) AddName(names, entry->d_name);
    closedir(directory);
  }
  TakeInEvents(cache);
  auto watched = cache.namesOfWatch.find(watch);
  return watched == cache.namesOfWatch.end() ? nullptr : &watched->second;
}

}  // namespace

// The host entry in folder whose name, upper-cased, is the DOS component; an exact match wins,
// then the first of the names that differ only in case.
std::optional<HostEntry> FindHostEntry(const fs::path& folder, const std::string& component) {
  struct stat info {};
  fs::path exact = folder / HostNameOfDosName(component);
  if (lstat(exact.c_str(), &info) == 0) return HostEntry{exact, S_ISLNK(info.st_mode)};
  std::optional<std::string> found;
  if (const FolderNames* names = WatchedNames(folder)) {
    auto hosts = names->find(component);
    if (hosts != names->end() && !hosts->second.empty())
      found = *std::min_element(hosts->second.begin(), hosts->second.end());
  } else {
    DIR* directory = opendir(folder.c_str());
    if (!directory) return std::nullopt;
    while (const dirent* entry = readdir(directory)) {
      std::string_view host = entry->d_name;
      if (DosNameOfHostName(host) != component) continue;
      if (!found || host < *found) found = std::string(host);
    }
    closedir(directory);
  }
  if (!found) return std::nullopt;
  fs::path path = folder / *found;
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  return HostEntry{path, S_ISLNK(info.st_mode)};
}
