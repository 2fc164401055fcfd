#include "platform/host/temporary_folder.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/host/host_process.h"

namespace fs = std::filesystem;

MadeFolder MakePrivateFolder(std::string_view prefix) {
  std::vector<char> pattern(prefix.begin(), prefix.end());
  for (char c : std::string_view("XXXXXX")) pattern.push_back(c);
  pattern.push_back('\0');
  MadeFolder made;
  errno = 0;
  if (mkdtemp(pattern.data()))
    made.path = pattern.data();
  else
    made.error = errno ? errno : EIO;
  return made;
}

// Never temp_directory_path: it throws where $TMPDIR names no folder, and takes a relative one,
// whose paths a host program (mcopy) could read as options or drive names.
TemporaryFolder::TemporaryFolder(std::string_view name)
    : made_(MakePrivateFolder(HostTemporaryFolder() + "/" + std::string(name) + "-")) {
  if (!made_.path.empty()) slot_ = RegisterTemporaryPath(made_.path);
}

TemporaryFolder::~TemporaryFolder() {
  if (made_.path.empty()) return;
  std::error_code error;
  fs::remove_all(made_.path, error);
  // What could not be removed now (no file handle left to open the folder) stays registered,
  // so that the end of the program removes it.
  if (!error) ForgetTemporaryPath(slot_);
}
