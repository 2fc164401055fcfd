#pragma once
// The files of a fault sweep's run: every file under a folder (a diskette image as the files it
// holds), read and written whole.
#include <filesystem>
#include <map>
#include <string>

using Files = std::map<std::string, std::string>;  // relative path -> bytes

// Where the export writes its site, in the program folder.
constexpr const char* kSiteFolder = "site";

std::string ReadWhole(const std::filesystem::path& file);
void WriteWhole(const std::filesystem::path& file, const std::string& bytes);
// Every file under the folder; a diskette image as the files it holds ("disk01.img:INFO.KAT");
// the site's search-index stamps taken out.
Files Snapshot(const std::filesystem::path& folder);
void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to);
