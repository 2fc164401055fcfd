// The built-in DIR: the MS-DOS listing layout. Heading and summary lines begin with a blank and
// every file line begins in column 1 with its name, so that a program reading the listing can
// tell them apart; files come sorted by name, so that the listing is the same on every machine.
#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/command/command.h"
#include "platform/dos/drives.h"

namespace {

struct DirRequest {
  char drive = kProgramDrive;
  std::string directory;  // DOS name relative to the root, empty for the root
  std::string pattern;    // 11 characters: base and extension, '?' matches anything
};

std::string NameFields(std::string_view name) {
  auto dot = name.find('.');
  std::string base(name.substr(0, dot));
  std::string extension(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

bool IsWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool IsDirectory(Drive& drive, const std::string& name) {
  auto slash = name.rfind('\\');
  std::string parent = slash == std::string::npos ? "" : name.substr(0, slash);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  for (const DirEntry& entry : drive.List(parent))
    if (entry.directory && entry.name == last) return true;
  return false;
}

// Takes "C:\SUB\*.TXT" apart; the drive must be mounted, the folder part a valid DOS path.
std::optional<DirRequest> ParseRequest(std::string pattern, std::string& output) {
  pattern = UpperDosName(pattern);
  DirRequest request;
  request.drive = CurrentDrive();
  if (pattern.size() >= 2 && pattern[1] == ':') {
    request.drive = pattern[0];
    pattern.erase(0, 2);
  }
  Drive* drive = DriveFor(request.drive);
  if (!drive) {
    output += "Invalid drive\r\n";
    return std::nullopt;
  }
  auto slash = pattern.rfind('\\');
  std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash);
  std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  auto path = SplitDosPath(std::string(1, request.drive) + ":" + folder);
  if (!path) {
    output += "Path not found\r\n";
    return std::nullopt;
  }
  request.directory = path->name;
  if (!last.empty() && !IsWildcard(last)) {
    std::string whole = request.directory.empty() ? last : request.directory + "\\" + last;
    if (IsValidDosName(last) && IsDirectory(*drive, whole)) {
      request.directory = whole;
      last.clear();
    }
  }
  request.pattern = DosPatternFields(last.empty() ? "*.*" : last);
  return request;
}

std::string EntryLine(const DirEntry& entry) {
  std::string fields = NameFields(entry.name);
  char size[16];
  if (entry.directory) {
    std::snprintf(size, sizeof size, "%-10s", "<DIR>");
  } else {
    std::snprintf(size, sizeof size, "%10llu", static_cast<unsigned long long>(entry.sizeBytes));
  }
  std::time_t time = static_cast<std::time_t>(entry.modifiedUnix);
  std::tm local{};
  localtime_r(&time, &local);
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char line[80];
  std::snprintf(line, sizeof line, "%s %s %s %02d-%02d-%02d  %2d:%02d%c\r\n",
                fields.substr(0, 8).c_str(), fields.substr(8).c_str(), size, local.tm_mon + 1,
                local.tm_mday, local.tm_year % 100, hour, local.tm_min,
                local.tm_hour < 12 ? 'a' : 'p');
  return line;
}

}  // namespace

int ShellDir(const ShellCommand& command, std::string& output) {
  std::string pattern;
  for (const std::string& argument : command.arguments) {
    if (argument.empty() || argument[0] == '/') continue;  // switches change nothing here
    pattern = argument;
    break;
  }
  auto request = ParseRequest(pattern, output);
  if (!request) return 1;
  Drive& drive = *DriveFor(request->drive);

  output += "\r\n";
  std::string label = drive.Label();
  if (label.empty()) {
    output += std::string(" Volume in drive ") + request->drive + " has no label\r\n";
  } else {
    output += std::string(" Volume in drive ") + request->drive + " is " + label + "\r\n";
  }
  output += std::string(" Directory of ") + request->drive + ":\\" + request->directory + "\r\n";
  output += "\r\n";

  // A folder that cannot be read (no read permission, no file handle left) is no empty folder:
  // a listing without its summary lines, which no reader takes for a whole one.
  DosClearLastError();
  const std::vector<DirEntry> entries = drive.ListMatching(request->directory, request->pattern);
  if (DosFailedSinceCleared()) {
    output += "Path not found\r\n";
    return 1;
  }
  int count = 0;
  unsigned long long totalBytes = 0;
  for (const DirEntry& entry : entries) {
    if (!DosNameMatches(request->pattern, entry.name)) continue;
    output += EntryLine(entry);
    ++count;
    totalBytes += entry.sizeBytes;
  }
  if (count == 0) {
    output += "File not found\r\n";
    return 1;
  }
  char summary[96];
  std::snprintf(summary, sizeof summary, "%9d file(s)%15llu bytes\r\n", count, totalBytes);
  output += summary;
  std::snprintf(summary, sizeof summary, "%32llu bytes free\r\n",
                static_cast<unsigned long long>(drive.FreeBytes()));
  output += summary;
  return 0;
}
