#include "platform/host/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

fs::path Resolve(const fs::path& folder, const std::string& value) {
  fs::path path(value);
  return path.is_absolute() ? path : folder / path;
}

std::string* WebSetting(WebSettings& web, const std::string& section, const std::string& key) {
  if (section != "web") return nullptr;
  if (key == "owner") return &web.owner;
  if (key == "email") return &web.email;
  if (key == "phone") return &web.phone;
  if (key == "vat_id") return &web.vatId;
  if (key == "text") return &web.text;
  if (key == "address") return &web.address;
  if (key == "currency") return &web.currency;
  return nullptr;
}

// Read line by line: the file is never held whole, so that a large file given this name costs
// no more memory than its longest line.
PlatformSettings ParseSettingsLines(std::istream& in, const fs::path& folder) {
  PlatformSettings settings;
  settings.drives['A'].path = folder / "diskettes" / "a";
  settings.drives['B'].path = folder / "diskettes" / "b";
  settings.printerFile = folder / "LPT1.PRN";

  // An editor on Windows may put a byte-order mark before the first line.
  const std::string_view bom = "\xEF\xBB\xBF";
  std::string line, section;
  long long number = 0;
  std::size_t named = 0;
  bool sectionKnown = true;
  // The settings this section has set, with their line: a second line for one of them is a
  // mistake (an edit that left the old line in place), not a silent change of the first.
  std::map<std::string, long long> setInSection;
  auto problem = [&](const std::string& what) {
    if (named == kNamedPlatformProblems) {
      ++settings.problemsLeftOut;
      return;
    }
    ++named;
    settings.problems += "platform.ini Zeile " + std::to_string(number) + ": " + what + "\n";
  };
  while (std::getline(in, line)) {
    if (++number == 1 && line.starts_with(bom)) line.erase(0, bom.size());
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      setInSection.clear();
      // An unknown section is named once; its settings are not each named again.
      sectionKnown = (section.rfind("drive ", 0) == 0 && section.size() == 7) ||
                     section == "printer" || section == "catalogue" || section == "web";
      if (!sectionKnown) problem("unbekannter Abschnitt [" + section + "]");
      continue;
    }
    if (!sectionKnown) continue;
    auto equals = line.find('=');
    if (equals == std::string::npos) {
      problem("kein '='");
      continue;
    }
    std::string key = Lower(Trim(line.substr(0, equals)));
    std::string value = Trim(line.substr(equals + 1));
    // A path without a value would name the catalogue folder itself.
    if (value.empty() && (key == "path" || (section == "printer" && key == "file"))) {
      problem("'" + key + "' ohne Wert");
      continue;
    }
    if (auto earlier = setInSection.find(key); earlier != setInSection.end()) {
      problem("'" + key + "' steht in diesem Abschnitt schon in Zeile " +
              std::to_string(earlier->second));
      continue;
    }
    bool used = true;
    if (section.rfind("drive ", 0) == 0 && section.size() == 7) {
      char letter = static_cast<char>(section[6] & ~0x20);
      // C: is the program folder's (the DOS layer's kProgramDrive, one floor above the host's).
      if (letter < 'A' || letter > 'Z' || letter == 'C') {
        problem("Laufwerksbuchstabe muss A bis Z sein, nicht C");
        continue;
      }
      DriveSettings& drive = settings.drives[letter];
      if (drive.path.empty())
        drive.path = folder / "diskettes" / std::string(1, Lower(std::string(1, letter))[0]);
      const std::string kind = Lower(value);
      if (key == "type" &&
          (kind == "diskette" || kind == "folder" || kind == "device" || kind == "cd")) {
        drive.type = kind == "folder"   ? DriveSettings::Type::kFolder
                     : kind == "device" ? DriveSettings::Type::kDevice
                     : kind == "cd"     ? DriveSettings::Type::kCd
                                        : DriveSettings::Type::kDiskette;
        if (drive.file.empty()) drive.file = folder / "katalog.iso";
      } else if (key == "file" && !value.empty()) {
        drive.file = Resolve(folder, value);
      } else if (key == "size" && !value.empty() && value.size() < 7 &&
                 value.find_first_not_of("0123456789") == std::string::npos &&
                 std::stoi(value) > 0) {
        drive.sizeMb = std::stoi(value);
      } else if (key == "web" && (kind == "yes" || kind == "no" || kind == "ja" || kind == "nein")) {
        drive.web = kind == "yes" || kind == "ja";
      } else if (key == "path") {
        drive.path = Resolve(folder, value);
      } else if (key == "format" && (value == "360" || value == "720" || value == "1200" ||
                                     value == "1440" || value == "2880")) {
        drive.formatKb = std::stoi(value);
      } else if (key == "capacity" && !value.empty() &&
                 value.find_first_not_of("0123456789") == std::string::npos && value.size() < 16) {
        drive.capacityBytes = std::stoull(value);
      } else {
        problem("unbekannte oder ung\u00fcltige Einstellung '" + key + "'");
        used = false;
      }
    } else if (section == "printer" && key == "file") {
      settings.printerFile = Resolve(folder, value);
      settings.printerCommand.clear();
    } else if (section == "printer" && key == "command") {
      settings.printerCommand = value;
    } else if (section == "catalogue" && key == "command") {
      settings.catalogueCommand = value;
    } else if (std::string* web = WebSetting(settings.web, section, key)) {
      *web = value;
    } else {
      problem("unbekannte Einstellung '" + key + "'");
      used = false;
    }
    if (used) setInSection[key] = number;
  }
  return settings;
}

}  // namespace

PlatformSettings ParsePlatformSettings(const std::string& text, const fs::path& folder) {
  std::istringstream in(text);
  return ParseSettingsLines(in, folder);
}

PlatformSettings LoadPlatformSettings(const fs::path& folder) {
  const fs::path file = folder / "platform.ini";
  std::error_code error;
  PlatformSettings settings = ParsePlatformSettings("", folder);
  // The file names the programs this one starts (printer, catalogue) and where it writes: one
  // that another user made or may have put in its place would run them under this user's name.
  // Such a file is taken only from this user or root, as git takes a repository's settings.
  std::string owner;
  struct stat info {};
  if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid != geteuid() &&
      info.st_uid != 0) {
    const passwd* user = getpwuid(info.st_uid);
    owner = user ? user->pw_name : std::to_string(info.st_uid);
  }
  bool unreadable = false;
  if (!owner.empty()) {
    // The defaults hold; the start names the owner.
  } else if (fs::is_regular_file(file, error)) {
    std::ifstream in(file, std::ios::binary);
    try {
      unreadable = !in;
      if (in) settings = ParseSettingsLines(in, folder);
      unreadable = unreadable || in.bad();
    } catch (const std::ios_base::failure&) {
      unreadable = true;
    }
  } else {
    // A folder or a pipe of that name is no settings file; the defaults hold.
    unreadable = fs::exists(file, error);
  }
  // What a file that could not be read whole said counts for nothing.
  if (unreadable) settings = ParsePlatformSettings("", folder);
  if (unreadable)
    settings.problems += "platform.ini kann nicht gelesen werden: es gelten die Vorgaben\n";
  if (!owner.empty())
    settings.problems +=
        "platform.ini geh\u00f6rt nicht Ihnen: es gelten die Vorgaben (Besitzer: " + owner + ")\n";
  return settings;
}

PlatformSettings& PlatformIni() {
  static PlatformSettings settings;
  return settings;
}

fs::path& ProgramFolder() {
  static fs::path folder;
  return folder;
}
