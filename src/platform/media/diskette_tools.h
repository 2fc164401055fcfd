#pragma once
// The host programs behind the diskette drives (mtools, and dosfstools' fatlabel for a mounted
// FAT folder), found where Debian puts them and run without a shell.
#include <filesystem>
#include <string>
#include <vector>

struct ToolResult {
  int code = -1;       // exit code; -1 when the program could not be started
  int startError = 0;  // then why: ENOENT when it is not installed, else the errno of the start
  std::string output;  // standard output
  std::string errors;  // error output, when asked for
};

// The full path of a host program: the PATH first, then the system folders that a normal
// user's PATH lacks (/usr/sbin, /sbin: fatlabel and fsck.fat live there). Empty when none.
std::string FindDisketteTool(const std::string& name);
// The system folders looked in after the PATH (a test may empty them).
std::vector<std::filesystem::path>& SystemToolFolders();

// Runs one program with an argument vector, stdin from /dev/null so that no question can wait
// for an answer, and the settings that make mtools need no mtoolsrc and write plain 8.3 entries.
// medium, when not -1, is a descriptor the program inherits (the image it is named as /dev/fd/N).
ToolResult RunDisketteTool(const std::vector<std::string>& arguments, bool keepErrors = false,
                           int medium = -1);

// The mount table that tells which folder is the mount point of which FAT device (the process's
// own; a test may name another).
std::filesystem::path& MountTableFile();
