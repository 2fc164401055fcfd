#pragma once
// A fresh machine for one fuzz input, as the session tests have it: the demo catalogue copied into
// a program folder of its own as C:, A: and B: diskette boxes inside it, every global reset. The
// folder is removed with the session. Host programs are looked up only among the diskette tools,
// so that no typed editor or catalogue command can start anything else.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/console/display.h"
#include "platform/media/drive_setup.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "test_reset.h"

class FuzzSession {
 public:
  explicit FuzzSession(KeySource* keys) {
    namespace fs = std::filesystem;
    static const fs::path tools = OnlyTheDisketteTools();
    static int counter = 0;
    folder_ = fs::temp_directory_path() /
              ("velkora-fuzz-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& entry : fs::directory_iterator(fs::path(VELKORA_SOURCE_DIR) / "demo")) {
      std::string name = entry.path().filename().string();
      if (name.front() != '.' && name != "README.md") fs::copy_file(entry.path(), folder_ / name);
    }
    StartSystemIn(folder_);
    static NullDisplay display;
    InstallDisplay(&display);
    InstallKeySource(keys);
  }
  ~FuzzSession() {
    InstallKeySource(nullptr);
    UnmountAllDrives();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  // A folder of links to the diskette tools, made the whole PATH.
  static std::filesystem::path OnlyTheDisketteTools() {
    namespace fs = std::filesystem;
    fs::path bin = fs::temp_directory_path() / ("velkora-fuzz-bin-" + std::to_string(getpid()));
    fs::create_directories(bin);
    for (const char* tool :
         {"mtools", "mcopy", "mdel", "mdir", "mformat", "mlabel", "mtype", "fatlabel"})
      for (const char* dir : {"/usr/bin", "/usr/sbin", "/sbin", "/bin"}) {
        std::error_code error;
        if (fs::exists(fs::path(dir) / tool, error)) {
          fs::create_symlink(fs::path(dir) / tool, bin / tool, error);
          break;
        }
      }
    setenv("PATH", bin.c_str(), 1);
    return bin;
  }

  std::filesystem::path folder_;
};
