#include <string>

#include "platform/command/command.h"
#include "platform/text/cp437.h"
#include "platform/media/diskette.h"
#include "platform/dos/drives.h"

// LABEL drive label: sets the volume label through the drive's own volume operation. The label
// may hold blanks ("LABEL A: MEIN LABEL") and may follow the colon directly ("LABEL A:NAME").
int ShellLabel(const ShellCommand& command, std::string& output) {
  std::string words;
  for (const auto& argument : command.arguments) {
    if (!words.empty()) words += ' ';
    words += argument;
  }
  char drive = CurrentDrive();
  if (words.size() >= 2 && words[1] == ':') {
    drive = static_cast<char>(words[0] & ~0x20);
    words.erase(0, 2);
    while (!words.empty() && words.front() == ' ') words.erase(0, 1);
  }
  if (!DriveFor(drive)) {
    output += "Ungültige Laufwerksangabe\r\n"_cp;
    return 1;
  }
  if (words.empty()) {
    std::string label = VolumeLabel(drive);
    output += " Datenträger in Laufwerk "_cp + std::string(1, drive) +
              (label.empty() ? " hat keine Bezeichnung\r\n"_cp : " ist " + label + "\r\n");
    output += "Gebrauch: LABEL Laufwerk: Bezeichnung\r\n"_cp;
    return 1;
  }
  std::string label = UpperDosName(words);  // DOS keeps labels in capitals
  if (!IsValidVolumeLabel(label)) {
    output += "Ungültige Zeichen in der Datenträgerbezeichnung oder mehr als 11 Zeichen\r\n"_cp;
    return 1;
  }
  if (!SetVolumeLabel(drive, label)) {
    output += "Datenträgerbezeichnung konnte nicht geschrieben werden\r\n"_cp;
    return 1;
  }
  return 0;
}
