/*
 * Turns names into the form mtools takes, and its printed text back into values. ParseListing cuts
 * mdir output into lines and keeps those ParseListingLine accepts; lines that do not fit the
 * columns of an entry drop out. ParseFreeBytes and ParseShownLabel search the whole output for
 * fixed words instead.
 */
#include "platform/media/mtools_listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

std::string ImageName(std::string_view name) {
  // An empty name gives "::/", the root directory.
  std::string out = "::/";
  for (char c : name) out += c == '\\' ? '/' : c;
  return out;
}

std::optional<DirEntry> ParseListingLine(const std::string& line) {
  // An entry has its name in columns 0 to 7 and its extension in 9 to 11, with blanks at 8 and 12.
  // The length test comes first, so that the indexing and both substr calls stay inside the line.
  if (line.size() < 13 || line[0] == ' ' || line[8] != ' ' || line[12] != ' ') return std::nullopt;
  auto trim = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::string base = trim(line.substr(0, 8));
  std::string extension = trim(line.substr(9, 3));
  DirEntry entry;
  entry.name = extension.empty() ? base : base + "." + extension;
  if (!IsValidDosName(entry.name)) return std::nullopt;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  char size[32] = {};
  // Only the size must be there: without a date, year stays 0 and modifiedUnix keeps its default.
  if (std::sscanf(line.c_str() + 12, "%31s %d-%d-%d %d:%d", size, &year, &month, &day, &hour,
                  &minute) < 1)
    return std::nullopt;
  if (std::strcmp(size, "<DIR>") == 0) {
    entry.directory = true;
  } else {
    char* end = nullptr;
    entry.sizeBytes = std::strtoull(size, &end, 10);
    if (end == size || *end != '\0') return std::nullopt;
  }
  if (year > 1900) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    // -1 lets mktime find out whether summer time applied; the printed time is taken as local
    // time.
    time.tm_isdst = -1;
    entry.modifiedUnix = static_cast<std::int64_t>(std::mktime(&time));
  }
  return entry;
}

std::vector<DirEntry> ParseListing(const std::string& output) {
  std::vector<DirEntry> entries;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto entry = ParseListingLine(line);
    if (entry && entry->name != "." && entry->name != "..") entries.push_back(*entry);
  }
  return entries;
}

std::uint64_t ParseFreeBytes(const std::string& output) {
  auto at = output.rfind(" bytes free");
  if (at == std::string::npos) return 0;
  auto lineStart = output.rfind('\n', at);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::uint64_t free = 0;
  for (std::size_t i = lineStart; i < at; ++i) {
    char c = output[i];
    // Blanks between the groups are passed over: "1 457 664" gives 1457664.
    if (c >= '0' && c <= '9') free = free * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return free;
}

std::string ParseShownLabel(const std::string& output) {
  const std::string marker = "Volume label is ";
  auto at = output.find(marker);
  if (at == std::string::npos) return "";
  std::string label = output.substr(at + marker.size());
  label = label.substr(0, label.find_first_of("\r\n"));
  // "BACKUP (abbr=BACKUP )" is cut to "BACKUP".
  if (auto abbreviation = label.find(" (abbr="); abbreviation != std::string::npos)
    label.resize(abbreviation);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}
