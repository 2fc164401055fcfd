/*
 * Turns a typed path into a drive letter and a normalized name: capitals, single backslashes
 * between components, none in front. SplitDosPath capitalizes first, then splits, then checks each
 * component, and one bad component refuses the whole path.
 */
#include <algorithm>
#include <cstring>

#include "platform/drives.h"

// DOS names: 8.3 components in capitals, paths with a drive letter and backslashes.

namespace {

bool IsDosNameCharacter(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  // strchr also finds the string's terminator, so a zero byte has to be ruled out separately.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

}  // namespace

std::vector<std::string> SplitDosComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsValidDosName(std::string_view component) {
  std::string name = UpperAscii(component);
  auto dot = name.find('.');
  std::string_view base = std::string_view(name).substr(0, dot);
  std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  // The empty base refuses ".." and ".TXT", so no accepted path climbs upwards. "README." passes
  // with an empty extension and keeps its dot.
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.find('.') != std::string_view::npos) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameCharacter) &&
         std::all_of(extension.begin(), extension.end(), IsDosNameCharacter);
}

std::optional<DosPath> SplitDosPath(std::string_view path) {
  DosPath result;
  result.drive = CurrentDrive();
  if (path.size() >= 2 && path[1] == ':') {
    // Clearing bit 0x20 capitalizes a letter: 'c' (0x63) becomes 'C' (0x43), while '{' becomes '['
    // and is refused below.
    char letter = static_cast<char>(path[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    result.drive = letter;
    path.remove_prefix(2);
  }
  std::string name;
  for (const std::string& part : SplitDosComponents(UpperAscii(path))) {
    if (part == ".") continue;
    if (!IsValidDosName(part)) return std::nullopt;
    if (!name.empty()) name += '\\';
    name += part;
  }
  // Empty for the root: "C:\" and "C:" both give drive C with no name.
  result.name = name;
  return result;
}
