#include "catalogue_build/menu_section.h"

#include <algorithm>

#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file_warnings.h"
#include "catalogue_build/text_conversion.h"
#include "catalogue_format/record_format.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"

int MenuCount = 0;
std::string RubricList;
std::array<int, kMaxMenus + 1> MenuSizes{};
std::array<std::string, kMaxMenus + 1> MenuTexts;
std::array<std::array<std::string, kMaxMenuEntries + 1>, kMaxMenus + 1> MenuLinks;

void ResetMenuSection() {
  MenuCount = 0;
  RubricList.clear();
  MenuSizes.fill(0);
  MenuTexts.fill({});
  for (auto& links : MenuLinks) links.fill({});
}

namespace {

constexpr char kRuleLine = static_cast<char>(196);   // ─
constexpr char kMenuStart = static_cast<char>(205);  // ═
// Only the name field, the hotkey column and the first 67 characters of the text count.
constexpr std::size_t kMaxLineBytes = 1024;
// A link byte must stay below the record terminator.
constexpr int kMaxLinkedFile = 254;

std::string Head(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, count));
}

// Turns one menu source line into entry n of menu m.
void AddMenuLine(int m, int n, const std::string& line) {
  static const std::string separators = "-=─═≡∙·■"_cp;
  std::string link = Trim(Head(line, 8));
  std::string text;
  if (line.size() >= 10)
    text = line.substr(9, 1) + (line.size() > 11 ? line.substr(11) : std::string());
  if (text.empty() || separators.find(text[0]) != std::string::npos) {
    text = Head(text, 1);
    link.clear();
  } else if (text[0] == '@') {
    link.clear();
  }
  text = ListEntryText(text);
  if (n == 0) {
    RubricList += Head(text, 41) + "|";
  } else if (n <= kMaxMenuEntries) {
    MenuTexts[m] += Head(text, 67) + "|";
    MenuSizes[m] = n;
  } else {
    return;  // beyond the twentieth entry: no trace
  }
  if (!link.empty()) {
    int f = 1;
    while (f <= FileCount && FileTable[f][0] != link) ++f;
    if (f > FileCount) {
      // The catalogue program would tell the customer; the dealer learns it now.
      AddControlFileWarning("  WARNUNG: [" + link +
                            "] in [VELKORA.MEN] ist keine umgeformte Datei!");
    } else if (f > kMaxLinkedFile) {
      AddControlFileWarning("  WARNUNG: [" + link + "] ist Datei" +
                            NumberText(static_cast<long long>(f)) +
                            " - Menüverweise gehen nur bis Datei 254!"_cp);
    } else {
      link = std::string(1, static_cast<char>(f));
    }
  }
  MenuLinks[m][n] = link;
}

// Whether line holds an umlaut or ß in UTF-8 ("ü" is C3 BC), which in code page 437 would be
// "├╝": no menu written the DOS way has that.
bool HoldsUtf8Umlaut(std::string_view line) {
  static const std::string_view kSecondBytes = "\x84\x96\x9C\x9F\xA4\xB6\xBC";
  for (std::size_t at = line.find('\xC3'); at != std::string_view::npos && at + 1 < line.size();
       at = line.find('\xC3', at + 1))
    if (kSecondBytes.find(line[at + 1]) != std::string_view::npos) return true;
  return false;
}

// A menu source written by a Linux editor outside F6 keeps its lines and menus only in part: a
// LF alone ends no line (the lines around it are one), and a rule or menu start typed in UTF-8
// is no ─ or ═ of code page 437, its umlauts none of code page 437. The file is read as ever;
// the dealer is told.
void WarnOfLinuxLines(std::string_view line) {
  static const std::string kUtf8MenuStart = "\xE2\x95\x90";  // ═ in UTF-8
  static const std::string kUtf8RuleLine = "\xE2\x94\x80";   // ─ in UTF-8
  if (line.find('\n') != std::string_view::npos) {
    AddControlFileWarning("  WARNUNG: [VELKORA.MEN] hat Zeilen, die nur mit LF enden (ohne CR)!",
                          "           Sie gelten mit der folgenden Zeile als eine Zeile."_cp);
  }
  if (line.starts_with(kUtf8MenuStart) || line.starts_with(kUtf8RuleLine) ||
      HoldsUtf8Umlaut(line)) {
    AddControlFileWarning(
        "  WARNUNG: [VELKORA.MEN] ist UTF-8: Umlaute, ═- und ─-Zeilen stimmen nicht!"_cp,
        "           Mit F6 bearbeitet, wird sie in Codepage 437 gespeichert."_cp);
  }
}

// A converted text that no written menu links to is on the diskettes, but no customer reaches
// it: each is named in the build's report. A text beyond file 254 that a menu names has had its
// own warning.
void NameTextsInNoMenu() {
  std::vector<bool> linked(static_cast<std::size_t>(FileCount) + 1, false);
  std::vector<std::string> namedBeyondLinks;
  for (int m = 1; m <= MenuCount; ++m) {
    for (int n = 0; n <= MenuSizes[m]; ++n) {
      const std::string& link = MenuLinks[m][n];
      const int f = link.size() == 1 ? static_cast<unsigned char>(link[0]) : 0;
      if (f >= 1 && f <= FileCount)
        linked[static_cast<std::size_t>(f)] = true;
      else if (!link.empty())
        namedBeyondLinks.push_back(link);
    }
  }
  for (int f = 1; f <= FileCount; ++f)
    if (!linked[static_cast<std::size_t>(f)] &&
        std::find(namedBeyondLinks.begin(), namedBeyondLinks.end(), FileTable[f][0]) ==
            namedBeyondLinks.end())
      AddBuildNotice(FileTable[f][0] + ".TXT (" + FileTable[f][1] + ".KAT) steht in keinem Menü"_cp);
}

}  // namespace

bool WriteMenuSection(std::string& file) {
  WriteLine("  Rubriken- und Dateimenüs..."_cp);
  MenuSizes.fill(0);
  MenuTexts.fill({});
  for (auto& links : MenuLinks) links.fill({});
  MenuCount = 0;
  RubricList.clear();

  DosTextReader menuSource;
  // A menu source that is missing or cannot be read leaves zero menus, which the dealer must know.
  const std::string path = ProgramDir + "VELKORA.MEN";
  if (!menuSource.Open(path)) {
    std::string cause = DosLastErrorText();
    if (cause == "Datei nicht gefunden") {
      AddControlFileWarning("  WARNUNG: [VELKORA.MEN] fehlt - der Katalog hat keine Menüs!"_cp);
    } else {
      AddControlFileWarning(
          "  WARNUNG: [VELKORA.MEN] ist nicht lesbar - der Katalog hat keine Menüs!"_cp,
          "           Ursache: " + cause + ".");
    }
  }
  bool dropping = false;  // past the last menu that fits
  int n = 0;
  std::string line;
  while (menuSource.IsOpen() && menuSource.ReadLine(line, kMaxLineBytes)) {
    WarnOfLinuxLines(line);
    if (line.empty() || line[0] == kRuleLine) continue;
    if (line[0] == kMenuStart) {
      if (MenuCount == kMaxMenus) {
        if (!dropping)
          AddControlFileWarning(
              "  WARNUNG: mehr als 15 Menüs in [VELKORA.MEN] - die weiteren entfallen!"_cp);
        dropping = true;
        continue;
      }
      ++MenuCount;
      n = 0;
      continue;
    }
    // Lines before the first menu start belong to no menu that is written.
    if (MenuCount == 0 || dropping) continue;
    AddMenuLine(MenuCount, n, line);
    if (n <= kMaxMenuEntries) ++n;
  }
  // A read that fails part-way is no end of the menus: the control file would lack the rest.
  const bool readFailed = menuSource.ReadFailed();
  menuSource.Close();
  if (readFailed) return false;
  NameTextsInNoMenu();

  AppendRecord(file, std::string(1, NumberByte(MenuCount)));
  AppendRecord(file, RubricList);
  for (int m = 1; m <= MenuCount; ++m) {
    AppendRecord(file, std::string(1, NumberByte(MenuSizes[m])));
    AppendRecord(file, MenuTexts[m]);
    for (int entry = 0; entry <= MenuSizes[m]; ++entry) AppendRecord(file, MenuLinks[m][entry]);
  }
  return true;
}
