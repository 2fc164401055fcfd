#include "viewer/viewer.h"

#include "platform/cp437.h"
#include "platform/diskette.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "ui/screen.h"
#include "viewer/menus.h"
#include "viewer/text_reader.h"
#include "viewer/view_screen.h"

Catalogue ViewerCatalogue;
char CatalogueDrive = 'C';
int InsertedDisk = 1;
bool ViewerEnded = false;

namespace {

std::string DriveName() {
  return std::string(1, CatalogueDrive) + ":";
}
std::string PathOnDrive(const std::string& name) {
  return DriveName() + "\\" + name;
}

// The program folder holds every KAT file of the set; a diskette drive holds one diskette's.
bool DriveHoldsWholeSet() {
  return CatalogueDrive == 'C';
}

// Asks for diskette `disk` until the customer has put it in or gives up with ESC.
bool EnsureDiskette(int disk) {
  if (DriveHoldsWholeSet() || ViewerCatalogue.diskCount <= 1 || disk == InsertedDisk) return true;
  for (;;) {
    std::string number = NumberText(static_cast<long long>(disk));
    DrawBox(9, 8, 7, 66, 2, kMessageAttribute, kMessageAttribute);
    WriteTextAttr(11, 11,
                  "Bitte die "_cp + number + ". Diskette ins Laufwerk ("_cp + DriveName() +
                      ") einlegen !!!"_cp,
                  kMessageAttribute);
    WriteTextAttr(13, 11, "RETURN = weiter      ESC = zurück"_cp, kMessageAttribute);
    WaitKey("\r\x1b");
    if (KeyResult == "\x1b") return false;
    if (InsertDiskette(CatalogueDrive, disk)) {
      InsertedDisk = disk;
      return true;
    }
    ShowMessage({"Die Diskette im Laufwerk ("_cp + DriveName() + ") ist nicht lesbar."_cp});
  }
}

}  // namespace

void ResetViewer() {
  ViewerCatalogue = Catalogue{};
  CatalogueDrive = 'C';
  InsertedDisk = 1;
  ViewerEnded = false;
}

void OpenEntry(const MenuEntry& entry) {
  if (entry.kind != MenuEntry::Kind::kChoice) return;
  if (entry.link.empty()) {
    ShowMessage({"Zu diesem Eintrag gibt es keinen Text."_cp});
    return;
  }
  std::string name = KatFileName(entry.link);
  if (name.empty()) {
    ShowMessage({"Zu \""_cp + entry.link + "\" gibt es keine Datei im Katalog."_cp});
    return;
  }
  if (!EnsureDiskette(DiskOfLink(ViewerCatalogue, entry.link))) return;
  std::optional<std::string> bytes = DosReadFile(PathOnDrive(name));
  if (!bytes) {
    std::vector<std::string> lines{"Die Datei "_cp + name + " fehlt auf Laufwerk "_cp +
                                   DriveName() + "."_cp};
    if (!DriveHoldsWholeSet() && ViewerCatalogue.diskCount > 1) {
      lines.push_back("Liegt die richtige Diskette im Laufwerk?"_cp);
      InsertedDisk = 0;  // which diskette is in the drive is no longer known
    }
    ShowMessage(lines);
    return;
  }
  bool damaged = false;
  std::vector<std::string> lines = ReadKatFile(*bytes, &damaged);
  if (damaged)
    ShowMessage(
        {"Die Datei "_cp + name + " ist beschädigt;"_cp, "lesbare Teile werden angezeigt."_cp});
  ReadText(entry.text, std::move(lines));
}

bool RunViewer(char drive) {
  ResetViewer();
  CatalogueDrive = drive;
  SetCursorShape(CursorShape::kHidden);
  SetColour(7, 0);
  ClearScreen();
  std::optional<std::string> bytes = DosReadFile(PathOnDrive("VELKORA.ASS"));
  std::string problem =
      bytes ? ReadControlFile(*bytes, ViewerCatalogue)
            : "Die Steuerdatei VELKORA.ASS fehlt auf Laufwerk "_cp + DriveName() + "."_cp;
  if (!problem.empty()) {
    ShowMessage({problem, "Bitte den Katalog mit VELKORA-SETUP (F3) neu einrichten."_cp});
    SetColour(7, 0);
    ClearScreen();
    SetCursorShape(CursorShape::kLine);
    return false;
  }
  MainMenuBar();
  SetColour(7, 0);
  ClearScreen();
  SetCursorShape(CursorShape::kLine);
  return true;
}
