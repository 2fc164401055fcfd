#include "platform/command/catalogue_viewer.h"

#include <string>

#include "platform/host/host_process.h"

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
  for (fs::path& folder : HostPathFolders()) folders.push_back(std::move(folder));
  return folders;
}

}  // namespace

std::optional<fs::path> FindCatalogueViewer() {
  return FindHostProgram(kViewerName, SearchFolders());
}

void SetCatalogueViewerFolders(std::optional<std::vector<fs::path>> folders) {
  FolderOverride() = std::move(folders);
}
