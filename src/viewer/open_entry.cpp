#include "viewer/open_entry.h"

#include "platform/text/cp437.h"
#include "platform/media/diskette.h"
#include "platform/dos/dos.h"
#include "platform/dos/paged_file.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "ui/screen.h"
#include "viewer/kat_text.h"
#include "viewer/text_reader.h"
#include "viewer/view_screen.h"
#include "viewer/viewer_state.h"

double OpeningScanMs = 250;

namespace {

std::string DriveName() {
  return std::string(1, Viewer.drive) + ":";
}
std::string PathOnDrive(const std::string& name) {
  return DriveName() + "\\" + name;
}

// The program folder holds every KAT file of the set; a diskette drive holds one diskette's.
bool DriveHoldsWholeSet() {
  return Viewer.drive == 'C';
}

// Asks for diskette `disk` until the customer has put it in or gives up with ESC.
bool EnsureDiskette(int disk) {
  if (DriveHoldsWholeSet() || Viewer.catalogue.diskCount <= 1 || disk == Viewer.insertedDisk)
    return true;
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
    DisketteState state = CheckInsertedDiskette(Viewer.drive, disk).state;
    if (state == DisketteState::kReady) {
      Viewer.insertedDisk = disk;
      return true;
    }
    ShowMessage({state == DisketteState::kNoDiskette || state == DisketteState::kNothingMounted
                     ? "Im Laufwerk ("_cp + DriveName() + ") liegt keine Diskette."_cp
                     : "Die Diskette im Laufwerk ("_cp + DriveName() + ") ist nicht lesbar."_cp});
  }
}

}  // namespace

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
  if (!EnsureDiskette(DiskOfLink(Viewer.catalogue, entry.link))) return;
  KatText text;
  if (!text.Open(PathOnDrive(name))) {
    std::vector<std::string> lines;
    if (PagedFileMissing()) {
      lines.push_back("Die Datei "_cp + name + " fehlt auf Laufwerk "_cp + DriveName() + "."_cp);
    } else {
      lines.push_back("Die Datei "_cp + name + " auf Laufwerk "_cp + DriveName() +
                      " ist nicht lesbar:"_cp);
      lines.push_back(DosLastErrorText() + "."_cp);
    }
    if (!DriveHoldsWholeSet() && Viewer.catalogue.diskCount > 1) {
      lines.push_back("Liegt die richtige Diskette im Laufwerk?"_cp);
      Viewer.insertedDisk = 0;  // which diskette is in the drive is no longer known
    }
    ShowMessage(lines);
    return;
  }
  // A text of any size shows at once: what the opening has not scanned, the reader scans on.
  text.Scan(OpeningScanMs);
  ReadText(entry.text, text, name);
}
