#pragma once
// velkora-setup run as a command (--build) in a catalogue folder of its own, its standard output
// and error kept: the session tests of the command and of the CD drive share these.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "diskette_images.h"

namespace build_command_run {
inline std::atomic<int> folderCounter{0};
}  // namespace build_command_run

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A catalogue folder of its own for the command, removed at the end.
class CommandFolder {
 public:
  CommandFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("velkora-build-command-" + std::to_string(getpid()) + "-" +
             std::to_string(++build_command_run::folderCounter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~CommandFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    std::filesystem::remove(Output(), error);
    std::filesystem::remove(Errors(), error);
  }
  CommandFolder(const CommandFolder&) = delete;
  CommandFolder& operator=(const CommandFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Output() const { return path_.string() + ".out"; }
  std::filesystem::path Errors() const { return path_.string() + ".err"; }

 private:
  std::filesystem::path path_;
};

struct CommandRun {
  int code = -1;
  std::string out;
  std::string err;
};

// velkora-setup with the arguments in folder, standard input and output no terminal; environment
// is put before the program ("PATH=...").
inline CommandRun RunCommand(const CommandFolder& folder, const std::string& arguments,
                             const std::string& environment = {}) {
  const std::filesystem::path program = std::filesystem::path(VELKORA_BINARY_DIR) / "velkora-setup";
  std::string line = "cd " + Quoted(folder.Path()) + " && " + environment + " " +
                     Quoted(program) + " " + arguments + " </dev/null >" +
                     Quoted(folder.Output()) + " 2>" + Quoted(folder.Errors());
  int status = std::system(line.c_str());
  CommandRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(folder.Output());
  run.err = ReadAll(folder.Errors());
  return run;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
