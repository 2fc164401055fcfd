#pragma once
// Folders of the program's own that nobody else may enter while they are filled: the one way
// the program makes a temporary folder (mkdtemp), for a diskette copy's sources, the host
// editor's copy and a web site's new version.
#include <filesystem>
#include <string>
#include <string_view>

// A new folder of mode 0700 named prefix + six random characters; prefix is a host path whose
// folder exists. Its path, or the errno why none was made.
struct MadeFolder {
  std::filesystem::path path;  // empty when none
  int error = 0;
};
MadeFolder MakePrivateFolder(std::string_view prefix);

// A private folder "name-XXXXXX" in HostTemporaryFolder(), registered so that every way out
// removes it, and removed with its files when it goes out of scope. One that cannot be removed
// then stays registered for the end of the program.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view name);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  // Empty when the folder could not be made; Failure() says why (an errno value).
  const std::filesystem::path& Path() const { return made_.path; }
  int Failure() const { return made_.error; }

 private:
  MadeFolder made_;
  int slot_ = -1;
};
