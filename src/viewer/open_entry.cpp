/*
 * Takes a menu entry to its text on the screen. OpenEntry resolves the link to a file name and a
 * diskette number, and OpenTextAt runs ReadOneText for it and for each jump the reader hands back.
 * ReadOneText first makes sure of the diskette, then opens the file, scans a first part and gives
 * it to the reader. Viewer.insertedDisk remembers which diskette was last found in the drive, so
 * that the customer is asked only on a change.
 */
#include "viewer/open_entry.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/host/settings.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"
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

namespace fs = std::filesystem;

namespace {

// Declared ahead because OpenTextAt calls it before its definition below.
std::optional<TextJump> ReadOneText(const TextJump& at);

std::string DriveName() {
  return std::string(1, Viewer.drive) + ":";
}
std::string PathOnDrive(const std::string& name) {
  return DriveName() + "\\" + name;
}

// Asks for diskette `disk` until the customer has put it in or gives up with ESC.
bool EnsureDiskette(int disk) {
  if (DisketteAtHand(disk)) return true;
  for (;;) {
    std::string number = NumberText(static_cast<long long>(disk));
    DrawBox(9, 8, 7, 66, 2, kMessageAttribute, kMessageAttribute);
    WriteTextAttr(11, 11,
                  "Bitte die "_cp + number + ". Diskette ins Laufwerk ("_cp + DriveName() +
                      ") einlegen !!!"_cp,
                  kMessageAttribute);
    WriteTextAttr(12, 11, DisketteName(disk).substr(0, 62), kMessageAttribute);
    WriteTextAttr(13, 11, "RETURN = weiter      ESC = zurück"_cp, kMessageAttribute);
    WaitKey("\r\x1b");
    if (KeyResult == "\x1b") return false;
    // RETURN alone proves nothing: the diskette is checked, and only a ready one is recorded.
    // Otherwise the message names the one wanted and the question comes again.
    DisketteState state = CheckInsertedDiskette(Viewer.drive, disk).state;
    if (state == DisketteState::kReady) {
      Viewer.insertedDisk = disk;
      return true;
    }
    ShowMessage({state == DisketteState::kNoDiskette || state == DisketteState::kNothingMounted
                     ? "Im Laufwerk ("_cp + DriveName() + ") liegt keine Diskette."_cp
                     : "Die Diskette im Laufwerk ("_cp + DriveName() + ") ist nicht lesbar."_cp,
                 "Gesucht: "_cp + DisketteName(disk) + "."});
  }
}

}  // namespace

bool DriveHoldsWholeSet() {
  return Viewer.drive == kProgramDrive;
}

bool DisketteAtHand(int disk) {
  // No question is needed when the drive holds the whole set, when the set has one diskette at
  // most, or when the right one was the last found.
  return DriveHoldsWholeSet() || Viewer.catalogue.diskCount <= 1 || disk == Viewer.insertedDisk;
}

std::string DisketteName(int disk) {
  std::string name = "Diskette "_cp + std::to_string(disk) + " des Satzes"_cp;
  std::string box = DisketteBox(Viewer.drive);
  if (box.empty()) return name;
  char image[16];
  std::snprintf(image, sizeof image, "disk%02d.img", disk);
  fs::path path = fs::path(box) / image;
  fs::path relative = path.lexically_normal().lexically_relative(ProgramFolder().lexically_normal());
  // A path inside the program folder is shown relative to it; one that leads out through ".." or
  // has no relative form stays as it was.
  if (!relative.empty() && *relative.begin() != "..") path = relative;
  return name + " (" + Utf8ToCp437(path.string()) + ")";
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
  OpenTextAt(entry.text, name, DiskOfLink(Viewer.catalogue, entry.link), 0);
}

void OpenTextAt(const std::string& title, const std::string& name, int disk, long long line) {
  std::optional<TextJump> next = TextJump{title, name, disk, line};
  // A loop rather than a call from the reader: the text just read is closed before the next opens,
  // however many texts a search passes through.
  while (next) {
    TextJump at = *next;
    next = ReadOneText(at);
  }
}

namespace {

std::optional<TextJump> ReadOneText(const TextJump& at) {
  const std::string& name = at.name;
  if (!EnsureDiskette(at.disk)) return std::nullopt;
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
      // With 0 recorded, DisketteAtHand fails for diskettes numbered from 1, so the next attempt
      // asks for the diskette again.
      Viewer.insertedDisk = 0;  // which diskette is in the drive is no longer known
    }
    ShowMessage(lines);
    return std::nullopt;
  }
  // A text of any size shows at once: what the opening has not scanned, the reader scans on.
  text.Scan(OpeningScanMs);
  // Opening can succeed and reading still fail, so this is asked after the first scan, before the
  // reader gets the text.
  if (text.ReadFailed()) {
    // A read error is told as such: the text is not shown cut short as if it ended there.
    ShowMessage({"Die Datei "_cp + name + " auf Laufwerk "_cp + DriveName() +
                     " kann nicht gelesen werden:"_cp,
                 DosErrorText(text.ReadError()) + "."_cp});
    return std::nullopt;
  }
  return ReadText(at.title, text, name, at.line);
}

}  // namespace
