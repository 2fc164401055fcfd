/*
 * Turns the target drive setting into a usable drive letter and words the trouble a diskette check
 * reports. The letter is worked out anew from TargetDrive, ProgramDir and the mounted drives at
 * each call, so nothing here is cached between calls. A check's state picks the message line, its
 * cause text fills in the detail, and further lines follow where the dealer can act. Texts held as
 * UTF-8 are converted to code page 437 before they reach the screen.
 */
#include "catalogue_build/diskette_checks.h"

#include <vector>

#include "catalogue_build/diskettes.h"
#include "parameter_set/parameters.h"
#include "platform/dos/dos.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"
#include "platform/text/runtime.h"
#include "ui/screen.h"

std::string CheckCauseText(const DisketteCheck& check) {
  switch (check.state) {
    case DisketteState::kWrongKind:
      return WrongKindText(check.found, check.wanted);
    case DisketteState::kNoAccess:
      return Utf8ToCp437(check.group);
    case DisketteState::kFailed:
    case DisketteState::kHostFull:
      // Error 0 means no cause is known; the empty text lets the default message drop its
      // brackets.
      return check.error != 0 ? DisketteErrorText(check.error) : std::string();
    default:
      return {};
  }
}

namespace {

// The message line of a diskette that the drive could not take ("" when it could).
std::string CheckMessage(const DisketteCheck& check) {
  const std::string drive = "Laufwerk ("_cp + TargetDrive + ")"_cp;
  const std::string path = Utf8ToCp437(check.path);
  const std::string detail = CheckCauseText(check);
  switch (check.state) {
    case DisketteState::kReady:
      return {};
    case DisketteState::kNoDiskette:
      return "  ACHTUNG: Im "_cp + drive + " liegt keine Diskette."_cp;
    case DisketteState::kWriteProtected:
      return "  ACHTUNG: Die Diskette im "_cp + drive + " ist schreibgeschützt."_cp;
    case DisketteState::kNoDevice:
      return check.device
                 ? "  ACHTUNG: Das Gerät "_cp + path + " für "_cp + drive + " gibt es nicht."_cp
                 : "  ACHTUNG: Den Ordner "_cp + path + " für "_cp + drive + " gibt es nicht."_cp;
    case DisketteState::kNothingMounted:
      return "  ACHTUNG: Unter "_cp + path + " ist kein Datenträger eingehängt."_cp;
    case DisketteState::kWrongKind:
      return "  ACHTUNG: "_cp + path + " "_cp + detail + "."_cp;
    case DisketteState::kNoAccess:
      return "  ACHTUNG: Keine Zugriffsberechtigung für das Gerät "_cp + path + " ("_cp + drive +
             ")."_cp;
    case DisketteState::kUnreadable:
      return "  ACHTUNG: Die Diskette im "_cp + drive + " ist nicht lesbar."_cp;
    case DisketteState::kHostFull:
      // NumberText puts a blank before the number, which substr(1) removes because the text
      // already ends in one.
      return "  FEHLER: Kein Platz für die "_cp +
             NumberText(static_cast<long long>(DiskNumber)).substr(1) + ". Diskette ("_cp + path +
             "): "_cp + detail + "."_cp;
    default:
      return "  ACHTUNG: Die Diskette im "_cp + drive + " ist nicht brauchbar"_cp +
             (detail.empty() ? std::string() : " ("_cp + detail + ")"_cp) + "."_cp;
  }
}

}  // namespace

char TargetLetter() {
  if (TargetDrive.size() != 2 || TargetDrive[1] != ':') return 0;
  // Clearing bit 0x20 makes a small letter a capital: 'a' (0x61) becomes 'A' (0x41). Other
  // characters may change too, so the range test must follow.
  char letter = static_cast<char>(TargetDrive[0] & ~0x20);
  if (letter < 'A' || letter > 'Z' || !DosDriveMounted(letter)) return 0;
  if (ProgramDir.size() >= 2 && ProgramDir[1] == ':' &&
      static_cast<char>(ProgramDir[0] & ~0x20) == letter)
    return 0;
  return letter;
}

// Needs a valid target: with TargetLetter() at 0 the path would start with a null character.
std::string TargetPath(const std::string& name) {
  return std::string{TargetLetter(), ':', '\\'} + name;
}

// Meant for a check that is not kReady; a ready one would print an empty line.
void ShowCheck(const DisketteCheck& check) {
  WriteLine(CheckMessage(check));
  // Who may use the drive, and how the dealer's user becomes one of them.
  if (check.state == DisketteState::kNoAccess && !check.group.empty()) {
    const std::string group = Utf8ToCp437(check.group);
    // Without a known user name, BENUTZER stands in the command for the dealer to replace.
    const std::string user = check.user.empty() ? "BENUTZER"_cp : Utf8ToCp437(check.user);
    WriteLine("  Nur die Gruppe "_cp + group + " darf es benutzen: als Verwalter (root)"_cp);
    WriteLine("    adduser "_cp + user + " "_cp + group);
    WriteLine("  eingeben, dann neu anmelden."_cp);
  }
  // Only an image file gets this line: a device is excluded, and without a path there is nothing
  // to name.
  if (check.state == DisketteState::kUnreadable && !check.device && !check.path.empty())
    WriteLine("  ("_cp + Utf8ToCp437(check.path) + " ist kein Abbild einer Diskette mit"_cp +
              NumberText(static_cast<long long>(DisketteFormatKb(TargetLetter()))) + " KB)"_cp);
}

bool CheckDisketteTools() {
  char letter = TargetLetter();
  if (!letter) return true;  // the diskette phase names a missing target drive itself
  std::vector<MissingTool> missing = MissingDisketteTools(letter);
  if (missing.empty()) return true;
  std::string programs;
  // Joins the names with commas, none before the first: two tools give "a, b".
  for (const auto& tool : missing) programs += (programs.empty() ? "" : ", ") + tool.program;
  if (missing.size() == 1) {
    WriteLine("  Für die Disketten fehlt das Programm "_cp + programs + ".");
  } else {
    WriteLine("  Für die Disketten fehlen diese Programme:"_cp);
    WriteLine("    " + programs);
  }
  // The first tool's package speaks for the whole list, so this wording relies on all tools of a
  // drive sharing one package.
  WriteLine((missing.size() == 1 ? "  Es gehört zum Debian-Paket "_cp
                                 : "  Sie gehören zum Debian-Paket "_cp) +
            missing.front().package + "; als Verwalter (root) installieren mit:"_cp);
  WriteLine("    apt-get install "_cp + missing.front().package);
  return false;
}
