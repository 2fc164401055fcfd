#pragma once
// Finding a host name in a folder for a DOS name component, without regard to case, with a
// cache of each folder's names that an inotify watch keeps current (internal to the drives).
#include <filesystem>
#include <optional>
#include <string>

struct HostEntry {
  std::filesystem::path path;
  bool symlink = false;
};

// The host entry in folder whose name, upper-cased, is the DOS component; an exact match wins,
// then the first of the names that differ only in case.
std::optional<HostEntry> FindHostEntry(const std::filesystem::path& folder,
                                       const std::string& component);
