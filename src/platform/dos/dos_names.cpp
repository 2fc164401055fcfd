#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text/cp437.h"
#include "platform/dos/drives.h"

// DOS names: 8.3 components in capitals, paths with a drive letter and backslashes. Names are
// code page 437: besides the ASCII letters, digits and marks, the bytes 128 to 254 are name
// characters (as in DOS), except 229 (which a FAT directory takes for a deleted entry); 255 is
// left out too, since it ends a record of the catalogue. Host names are UTF-8: a host name is
// a DOS name when it converts to code page 437 without loss and is then a valid 8.3 name.

namespace {

bool IsDosNameCharacter(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 128) return byte != 229 && byte != 255;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// The capitals of code page 437 bytes 128 to 165, as DOS folds names: the letters that have a
// capital take it (ä Ä, é É, ñ Ñ ...), the accented ones without one their plain letter.
constexpr std::array<unsigned char, 38> kUpperHigh{
    0x80, 0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80, 'E', 'E', 'E',  'I', 'I',
    'I',  0x8E, 0x8F, 0x90, 0x92, 0x92, 'O',  0x99, 'O', 'U', 'U',  'Y', 0x99,
    0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 'A',  'I',  'O', 'U', 0xA5, 0xA5};

// Splits a name at its last point into base and extension (the extension empty without one).
std::pair<std::string_view, std::string_view> BaseAndExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// '*' any run, '?' any one character; text and pattern already in capitals.
bool GlobMatches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip)
      if (GlobMatches(pattern.substr(1), text.substr(skip))) return true;
    return false;
  }
  if (text.empty()) return false;
  if (pattern.front() != '?' && pattern.front() != text.front()) return false;
  return GlobMatches(pattern.substr(1), text.substr(1));
}

// A pattern part for GlobMatches: runs of '*' become one, so the match stays quick.
std::string GlobPart(std::string_view part) {
  std::string out;
  for (char c : part)
    if (c != '*' || out.empty() || out.back() != '*') out += c;
  return out;
}

// The 11 characters of a DOS name's base and extension, padded with blanks.
std::string NameFields(std::string_view name) {
  auto [base, extension] = BaseAndExtension(name);
  std::string fields(base.substr(0, 8));
  fields.resize(8, ' ');
  fields += extension.substr(0, 3);
  fields.resize(11, ' ');
  return fields;
}

}  // namespace

std::string UpperDosName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto byte = static_cast<unsigned char>(c);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (byte >= 0x80 && byte < 0x80 + kUpperHigh.size())
      c = static_cast<char>(kUpperHigh[byte - 0x80]);
  }
  return out;
}

std::optional<std::string> DosNameOfHostName(std::string_view host) {
  bool ascii = std::all_of(host.begin(), host.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 128; });
  std::string name(host);
  if (!ascii) {
    bool lossy = false;
    name = Utf8ToCp437(host, &lossy);
    if (lossy) return std::nullopt;
  }
  name = UpperDosName(name);
  if (!IsValidDosName(name)) return std::nullopt;
  return name;
}

std::string HostNameOfDosName(std::string_view name) {
  return Cp437ToUtf8(name);
}

std::string DosPatternFields(std::string_view pattern) {
  auto fill = [](std::string_view part, std::size_t width) {
    std::string field;
    for (char c : part) {
      if (field.size() == width) break;
      if (c == '*') {
        field.resize(width, '?');
        break;
      }
      field += c;
    }
    field.resize(width, ' ');
    return field;
  };
  std::string upper = UpperDosName(pattern);
  auto dot = upper.find('.');
  std::string_view whole(upper);
  std::string_view base = whole.substr(0, dot);
  std::string_view extension = dot == std::string::npos ? "*" : whole.substr(dot + 1);
  return fill(base, 8) + fill(extension, 3);
}

bool DosNameMatches(std::string_view patternFields, std::string_view name) {
  std::string fields = NameFields(name);
  for (std::size_t i = 0; i < fields.size() && i < patternFields.size(); ++i)
    if (patternFields[i] != '?' && patternFields[i] != fields[i]) return false;
  return true;
}

bool HostNameMatches(std::string_view pattern, std::string_view host) {
  std::string upperPattern = UpperAscii(pattern);
  auto dot = upperPattern.find('.');
  std::string_view whole(upperPattern);
  std::string basePattern = GlobPart(whole.substr(0, dot));
  std::string extensionPattern =
      dot == std::string::npos ? std::string("*") : GlobPart(whole.substr(dot + 1));
  std::string upperHost = UpperAscii(host);
  auto [base, extension] = BaseAndExtension(upperHost);
  return GlobMatches(basePattern, base) && GlobMatches(extensionPattern, extension);
}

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
  std::string name = UpperDosName(component);
  auto dot = name.find('.');
  std::string_view base = std::string_view(name).substr(0, dot);
  std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.find('.') != std::string_view::npos) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameCharacter) &&
         std::all_of(extension.begin(), extension.end(), IsDosNameCharacter);
}

std::optional<DosPath> SplitDosPath(std::string_view path) {
  DosPath result;
  result.drive = CurrentDrive();
  if (path.size() >= 2 && path[1] == ':') {
    char letter = static_cast<char>(path[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    result.drive = letter;
    path.remove_prefix(2);
  }
  std::string name;
  for (const std::string& part : SplitDosComponents(UpperDosName(path))) {
    if (part == ".") continue;
    if (!IsValidDosName(part)) return std::nullopt;
    if (!name.empty()) name += '\\';
    name += part;
  }
  result.name = name;
  return result;
}
