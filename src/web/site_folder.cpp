#include "web/site_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/host/temporary_folder.h"
#include "platform/text/error_texts.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferBytes = 1 << 18;

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool SyncPath(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace

SiteFolder::~SiteFolder() {
  Abandon();
}

bool SiteFolder::Fail(const std::string& what, int error) {
  if (problem_.empty()) problem_ = what + ": " + HostErrorText(error);
  return false;
}

bool SiteFolder::Begin(const std::string& target, std::string_view markerFile,
                       std::string_view marker) {
  Abandon();
  problem_.clear();
  bytes_ = 0;
  files_ = 0;
  std::error_code error;
  if (target.empty()) {
    problem_ = "kein Zielordner angegeben";
    return false;
  }
  // "site/", "site/." and "x/../site" all name the folder "site", whose new version is made
  // beside it, never inside it.
  fs::path path = fs::absolute(fs::path(target), error);
  if (error) path = fs::path(target);
  path = path.lexically_normal();
  if (path.filename().empty()) path = path.parent_path();
  fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_symlink(status) && fs::is_directory(fs::status(path, error))) {
    // A link to a folder stays a link: the site is replaced where the link leads.
    fs::path real = fs::canonical(path, error);
    if (error) return Fail(path.string(), error.value());
    path = real;
    status = fs::symlink_status(path, error);
  }
  target_ = path.string();
  // The top of a mounted medium (a USB stick at /media/stick) cannot be renamed, so it cannot be
  // replaced as a whole; the site goes into a folder on it.
  struct stat own {
  }, above{};
  if (stat(path.c_str(), &own) == 0 && S_ISDIR(own.st_mode) &&
      stat(path.parent_path().c_str(), &above) == 0 && own.st_dev != above.st_dev) {
    problem_ = target_ +
               " ist die oberste Ebene eines eingeh\u00e4ngten Datentr\u00e4gers und l\u00e4sst "
               "sich nicht als Ganzes ersetzen; bitte einen Ordner darauf nennen, z. B. " +
               (path / "katalog").string();
    return false;
  }
  if (fs::exists(status)) {
    if (!fs::is_directory(fs::status(path, error))) {
      problem_ = target_ + " ist kein Ordner";
      return false;
    }
    bool empty = fs::is_empty(path, error);
    if (error) return Fail(target_, error.value());
    if (!empty) {
      std::ifstream in(path / std::string(markerFile), std::ios::binary);
      std::string head(4096, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<std::size_t>(in.gcount()));
      if (head.find(marker) == std::string::npos) {
        problem_ =
            "der Ordner " + target_ +
            " ist nicht leer und enth\u00e4lt keine fr\u00fchere Katalog-Website; er bleibt, "
            "wie er ist";
        return false;
      }
    }
  }
  MadeFolder made =
      MakePrivateFolder((path.parent_path() / ("." + path.filename().string() + ".neu-")).string());
  if (made.path.empty()) {
    int cause = made.error;
    // The target itself may be writable: say where the new version was to go, and why there.
    problem_ = "die neue Fassung kann nicht neben " + target_ + " in " +
               path.parent_path().string() + " angelegt werden (sie ersetzt den Ordner erst, " +
               "wenn sie ganz geschrieben ist): " + HostErrorText(cause);
    return false;
  }
  // The folder stays its owner's alone (as mkdtemp made it) until it is whole: where the umask
  // lets a group or others write, they could otherwise put a link under a name of the site
  // meanwhile, and the export would write through it into a file of the dealer's elsewhere.
  temporary_ = made.path.string();
  return true;
}

bool SiteFolder::Create(std::string_view name, SiteFile& file) {
  if (temporary_.empty()) return false;
  file.Close();
  file.folder_ = this;
  file.path_ = temporary_ + "/" + std::string(name);
  // Each file is new in a new folder: one already there under its name was not made here.
  file.file_ = open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file.file_ < 0) return Fail(file.path_, errno);
  file.buffer_.clear();
  file.buffer_.reserve(kBufferBytes);
  return true;
}

bool SiteFolder::CreateFolder(std::string_view name) {
  if (temporary_.empty()) return false;
  std::string path = temporary_ + "/" + std::string(name);
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return Fail(path, errno);
  return true;
}

bool SiteFolder::WriteFile(std::string_view name, std::string_view bytes) {
  SiteFile file;
  return Create(name, file) && file.Write(bytes) && file.Close();
}

SiteFile::~SiteFile() {
  if (file_ >= 0) close(file_);
}

bool SiteFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t wrote = write(file_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      int cause = wrote < 0 ? errno : ENOSPC;
      buffer_.clear();
      return folder_->Fail(path_, cause);
    }
    done += static_cast<std::size_t>(wrote);
  }
  folder_->bytes_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool SiteFile::Write(std::string_view bytes) {
  if (file_ < 0) return false;
  buffer_.append(bytes);
  return buffer_.size() < kBufferBytes || Flush();
}

bool SiteFile::Close() {
  if (file_ < 0) return false;
  bool flushed = Flush();
  int closed = close(file_);
  file_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (!flushed) return false;
  if (closed != 0) return folder_->Fail(path_, errno);
  ++folder_->files_;
  return true;
}

bool SiteFolder::Commit() {
  if (temporary_.empty()) return false;
  // The site gets a folder's usual rights when it takes the target's place.
  if (chmod(temporary_.c_str(), 0777 & ~CurrentUmask()) != 0) return Fail(temporary_, errno);
  std::error_code error;
  if (fs::exists(fs::symlink_status(target_, error))) {
    // Swap in one step where the file system can; otherwise move the old site aside first.
    if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return Fail(target_, errno);
      std::string aside = temporary_ + ".alt";
      if (rename(target_.c_str(), aside.c_str()) != 0) return Fail(target_, errno);
      if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        int cause = errno;
        rename(aside.c_str(), target_.c_str());
        return Fail(target_, cause);
      }
      temporary_ = aside;
    }
    fs::remove_all(temporary_, error);  // the old site, now under the temporary name
  } else if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    return Fail(target_, errno);
  }
  temporary_.clear();
  SyncPath(fs::path(target_).parent_path().string(), O_RDONLY | O_DIRECTORY);
  return true;
}

void SiteFolder::Abandon() {
  if (temporary_.empty()) return;
  std::error_code error;
  fs::remove_all(temporary_, error);
  temporary_.clear();
}
