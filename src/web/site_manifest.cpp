/*
 * Tells the files an export wrote into a site from those others put there. ManifestText makes the
 * list that ReadManifest later reads back; a folder without one is judged by a mark near the start
 * of its index.html and by the names earlier exports used. ForeignFiles and DealerFiles use these
 * tests from opposite sides: the first looks only into a written site, the second only into a
 * folder that is none.
 */
#include "web/site_manifest.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

namespace fs = std::filesystem;

const char* const kWebManifest = "velkora-dateien.txt";
const char* const kWebManifestHead = "# velkora-view: Dateien dieser Website";

namespace {

// Reads at most `bytes` from the start of a file and cuts the text to what was there. A missing
// file or a link gives "", which holds no mark.
std::string Head(const fs::path& file, std::size_t bytes) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return "";
  std::ifstream in(file, std::ios::binary);
  std::string head(bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

// The files of a manifest, nothing when the file is no manifest of ours.
std::optional<std::set<std::string>> ReadManifest(const fs::path& folder) {
  std::error_code error;
  fs::path file = folder / kWebManifest;
  if (!fs::is_regular_file(fs::symlink_status(file, error))) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kWebManifestHead) return std::nullopt;
  // A manifest of the head line alone gives an empty set, not nothing: the folder is then still
  // ours, and everything in it foreign.
  std::set<std::string> files;
  while (std::getline(in, line))
    if (!line.empty()) files.insert(line);
  return files;
}

// The names an export of before the manifest wrote.
bool EarlierExportName(const std::string& name) {
  static const std::regex kNames(
      R"((index|bestellen|suche)\.html|stil\.css|suche\.js|suchindex(-[0-9]+)?\.js|)"
      R"(rubrik-[0-9]+\.html|text-[0-9]+\.html)");
  return std::regex_match(name, kNames);
}

}  // namespace

// ForeignFiles makes no exception for the manifest itself, so `files` has to name it too.
std::string ManifestText(const std::vector<std::string>& files) {
  std::string out = std::string(kWebManifestHead) + "\n";
  for (const std::string& file : files) out += file + "\n";
  return out;
}

bool HoldsWrittenSite(const fs::path& folder, const std::string& generatorMark) {
  return ReadManifest(folder).has_value() ||
         Head(folder / "index.html", 4096).find(generatorMark) != std::string::npos;
}

std::vector<std::string> ForeignFiles(const fs::path& target, const std::string& generatorMark) {
  std::error_code error;
  if (!fs::is_directory(target, error) || fs::is_empty(target, error)) return {};
  std::optional<std::set<std::string>> listed = ReadManifest(target);
  bool earlier = !listed && Head(target / "index.html", 4096).find(generatorMark) !=
                                std::string::npos;
  if (!listed && !earlier) return {};
  std::vector<std::string> foreign;
  // Folders that hold something of ours, so that only a folder of nothing but others' is named.
  std::set<std::string> ourFolders;
  // Every folder above a listed file counts as ours: "fotos/alt/laden.jpg" gives "fotos" and
  // "fotos/alt".
  if (listed)
    for (const std::string& name : *listed)
      for (std::size_t slash = name.find('/'); slash != std::string::npos;
           slash = name.find('/', slash + 1))
        ourFolders.insert(name.substr(0, slash));
  fs::recursive_directory_iterator walk(target, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    std::string name = fs::relative(walk->path(), target, error).generic_string();
    // A link to a folder is treated as a file: it is looked up by its own name, and the walk does
    // not go below it.
    bool folder = walk->is_directory(error) && !walk->is_symlink(error);
    bool ours = listed ? (folder ? ourFolders.count(name) > 0 : listed->count(name) > 0)
                       : (!folder && EarlierExportName(name));
    if (ours) continue;
    foreign.push_back(folder ? name + "/" : name);
    if (folder) walk.disable_recursion_pending();  // the folder is named, not each of its files
  }
  // A walk that broke off must not look like a site without foreign files, so the folder itself is
  // put on the list.
  if (error) foreign.push_back(target.filename().string() + " (nicht ganz lesbar)");
  std::sort(foreign.begin(), foreign.end());
  return foreign;
}

std::vector<std::string> DealerFiles(const fs::path& folder, const std::string& generatorMark) {
  std::error_code error;
  if (!fs::is_directory(folder, error) || HoldsWrittenSite(folder, generatorMark)) return {};
  std::vector<std::string> files;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    // A link could lead anywhere on the host; only the dealer's own files are published.
    if (walk->is_symlink(error) || !walk->is_regular_file(error)) continue;
    files.push_back(fs::relative(walk->path(), folder, error).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}
