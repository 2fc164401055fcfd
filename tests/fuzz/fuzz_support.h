/*
 * Lazy set-up of the process-wide drive state, and a writer that puts each input where the code
 * under test reads it.
 */
#pragma once
// A scratch program folder mounted as C:, shared by the iterations of one fuzz run.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/display.h"
#include "platform/dos/drives.h"
#include "platform/console/machine.h"
#include "parameter_set/parameters.h"

inline std::filesystem::path FuzzFolder() {
  // The lambda runs on the first call only, so drive or global changes made by one input carry
  // over to the next.
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("velkora-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    MountDrive('C', std::make_unique<FolderDrive>(path));
    SelectDrive("C:");
    ProgramDir = "C:\\";
    Currency = "DM";
    // Static, since the installed pointer outlives this lambda.
    static NullDisplay display;
    InstallDisplay(&display);
    return path;
  }();
  return folder;
}

inline void WriteFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  // Truncation keeps a longer earlier input from leaving its tail.
  std::ofstream out(FuzzFolder() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
