#pragma once
// A host folder written whole, for the catalogue's web site: every file goes into a new folder
// beside the target, which takes the target's place only when all is written (an existing target
// is swapped out in one step, then removed). A failed or abandoned write leaves the target as it
// was and no temporary folder behind. Texts of problems are German, in UTF-8.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/root_folder.h"

class SiteFolder;

// One file of the site being written; buffered, so that many small writes cost few calls.
class SiteFile {
 public:
  SiteFile() = default;
  ~SiteFile();
  SiteFile(const SiteFile&) = delete;
  SiteFile& operator=(const SiteFile&) = delete;
  bool Write(std::string_view bytes);
  bool Close();

 private:
  friend class SiteFolder;
  bool Flush();
  SiteFolder* folder_ = nullptr;
  int file_ = -1;
  std::string path_;
  std::string buffer_;
};

class SiteFolder {
 public:
  SiteFolder();
  ~SiteFolder();  // abandons what is not committed
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  // Checks the target and makes the temporary folder. An existing target is replaced only when it
  // is an empty folder or its file `markerFile` holds `marker` (an earlier site of ours), so that
  // a mistyped folder name never costs other files.
  bool Begin(const std::string& target, std::string_view markerFile, std::string_view marker);
  // Starts a file of the site; several may be open at once, and files may be made and written
  // from several threads at once.
  bool Create(std::string_view name, SiteFile& file);
  // A folder of the site, for files below it ("fotos/laden.jpg"); one already made is no fault.
  bool CreateFolder(std::string_view name);
  // A whole file at once.
  bool WriteFile(std::string_view name, std::string_view bytes);
  // Puts the new folder in the target's place; every file must have been closed. The files are
  // not flushed to the disk first (a site is made again from its catalogue in a moment, and the
  // flush of a large site costs more than the whole export): the swap itself is what keeps a
  // failed export from leaving half a site.
  bool Commit();
  // Removes the temporary folder and all in it.
  void Abandon();

  const std::string& Problem() const { return problem_; }
  // What a clean-up could not remove (the old site after the swap, the abandoned new one), tried
  // twice, with its cause; empty when nothing is left.
  const std::string& LeftOver() const { return leftOver_; }
  std::uint64_t BytesWritten() const { return bytes_; }
  int FilesWritten() const { return files_; }

 private:
  friend class SiteFile;
  bool Fail(const std::string& what, int error);
  bool FailHeld(const std::string& what, int error);  // with mutex_ held

  bool RemoveTemporary(UniqueFd oldSite = UniqueFd());
  std::string target_;
  std::string temporary_;
  // The folder that holds the target, by its handle: the new site's folder is reached beneath
  // it, and the swap and the clean-up never take a path anew.
  std::unique_ptr<RootFolder> parent_;
  std::unique_ptr<RootFolder> site_;  // the new site's folder, beneath which its files are made
  std::string targetName_;
  std::string temporaryName_;
  std::string leftOver_;
  UniqueFd oldSite_;  // the site the new one replaces, held from the start
  std::vector<std::string> made_;  // the new site's files and folders, in the order made
  std::string problem_;
  std::uint64_t bytes_ = 0;
  int files_ = 0;
  std::mutex mutex_;  // guards made_, problem_, bytes_ and files_ while threads write files
};
