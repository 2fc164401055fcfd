#pragma once
// Where the catalogue viewer velkora-view is: beside the running program, else on the PATH. The
// command VELKORA starts it when platform.ini names no catalogue program.
#include <filesystem>
#include <optional>
#include <vector>

std::optional<std::filesystem::path> FindCatalogueViewer();

// The folders searched instead of the program's own folder and the PATH; for tests. An empty
// optional puts the usual search back.
void SetCatalogueViewerFolders(std::optional<std::vector<std::filesystem::path>> folders);
