#pragma once
// The list of the files an export wrote, kept in the site (velkora-dateien.txt): the next export
// replaces a site only when every file in it is on that list, so that a file the dealer put there
// by hand is never deleted. And the dealer's own files for the site, from the folder web/ of the
// catalogue folder.
#include <filesystem>
#include <string>
#include <vector>

extern const char* const kWebManifest;      // velkora-dateien.txt
extern const char* const kWebManifestHead;  // its first line, which marks it as ours

// The manifest's bytes for the files written (names relative to the site, with "/").
std::string ManifestText(const std::vector<std::string>& files);

// Files in an existing site folder that no export wrote: not on its manifest, or for a site of
// before the manifest (index.html with `generatorMark`), not named as the export names its files.
// Empty for a missing or empty folder and for a folder that holds no site at all (which the site
// folder refuses as such). Sorted; a folder holding nothing of ours is named with a final "/".
std::vector<std::string> ForeignFiles(const std::filesystem::path& target,
                                      const std::string& generatorMark);

// Whether a folder holds a site an export wrote (its manifest, or index.html with the mark).
bool HoldsWrittenSite(const std::filesystem::path& folder, const std::string& generatorMark);

// The regular files below the dealer's folder (relative names, sorted), none when the folder is
// missing or holds a written site (a site on a medium, an earlier export put there).
std::vector<std::string> DealerFiles(const std::filesystem::path& folder,
                                     const std::string& generatorMark);
