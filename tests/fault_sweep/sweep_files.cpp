#include "sweep_files.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;


std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWhole(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// ---- Files of a run ----

namespace {

bool IsImage(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".img") == 0;
}

// Every file under the folder; a diskette image as the files it holds ("disk01.img:INFO.KAT").

// The web site names its search index by the time of the export (so that a browser never mixes
// two): the stamp is taken out of names and pages, so that two exports of one catalogue compare.
std::string WithoutStamps(const std::string& text) {
  static const std::regex kStamp("suchindex-[0-9a-z]+");
  return std::regex_replace(text, kStamp, "suchindex-*");
}

}  // namespace

Files Snapshot(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), folder).string();
    if (name.rfind(std::string(kSiteFolder) + "/", 0) == 0) {
      files[WithoutStamps(name)] = WithoutStamps(ReadWhole(entry.path()));
      continue;
    }
    if (!IsImage(name)) {
      files[name] = ReadWhole(entry.path());
      continue;
    }
    fs::path out = folder.parent_path() / ("image-" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    std::string command = "MTOOLS_SKIP_CHECK=1 mcopy -n -s -i '" + entry.path().string() +
                          "' '::*' '" + out.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) files[name + ":"] = "(unreadable image)";
    for (const auto& inside : fs::directory_iterator(out))
      files[name + ":" + inside.path().filename().string()] = ReadWhole(inside.path());
    fs::remove_all(out);
  }
  return files;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

