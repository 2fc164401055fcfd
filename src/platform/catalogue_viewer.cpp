#include "platform/catalogue_viewer.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kViewerName = "velkora-view";

std::optional<std::vector<fs::path>>& FolderOverride() {
  static std::optional<std::vector<fs::path>> folders;
  return folders;
}

std::vector<fs::path> SearchFolders() {
  if (FolderOverride()) return *FolderOverride();
  std::vector<fs::path> folders;
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back(self.parent_path());
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // An empty or relative PATH entry would point into the dealer's data folder: left out.
    fs::path folder = list.substr(start, end - start);
    if (folder.is_absolute()) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

}  // namespace

std::optional<fs::path> FindCatalogueViewer() {
  for (const fs::path& folder : SearchFolders()) {
    fs::path candidate = folder / kViewerName;
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

void SetCatalogueViewerFolders(std::optional<std::vector<fs::path>> folders) {
  FolderOverride() = std::move(folders);
}
