/*
 * Builds the text of VELKORA.LOG from the notices and start time kept by the build report, then
 * replaces the file with it. BuildLogText only puts the text together, and WriteBuildLog stores
 * it. Notices, label and drive are held in code page 437 and pass through Cp437ToUtf8 on the way;
 * a new line made from such text needs the same.
 */
#include "catalogue_build/build_log.h"

#include <cstdio>

#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file.h"
#include "platform/dos/dos.h"
#include "platform/text/cp437.h"
#include "parameter_set/parameters.h"
#include "version.h"

namespace {

// Pads to two places, so 7 gives "07".
std::string TwoDigits(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", number % 100);
  return text;
}

// "02.01.2027, 20:15:03 Uhr"
std::string DateAndTime(const DosDateTime& at) {
  return TwoDigits(at.day) + "." + TwoDigits(at.month) + "." + std::to_string(at.year) + ", " +
         TwoDigits(at.hour) + ":" + TwoDigits(at.minute) + ":" + TwoDigits(at.second) + " Uhr";
}

// "2 Disketten (VELKORA-01 bis VELKORA-02) in Laufwerk (A:)"
std::string SetLine(int diskettes) {
  if (diskettes <= 0) return "Diskettensatz: keiner (der Aufbau wurde abgebrochen)";
  // LabelPrefix is filled by WriteControlFile; a build that ended before that passes 0 and has
  // already returned above.
  std::string labels = LabelPrefix + "-01";
  if (diskettes > 1) labels += " bis " + LabelPrefix + "-" + TwoDigits(diskettes);
  return "Diskettensatz: " + std::to_string(diskettes) +
         (diskettes == 1 ? " Diskette (" : " Disketten (") + Cp437ToUtf8(labels) +
         ") in Laufwerk (" + Cp437ToUtf8(TargetDrive) + ")";
}

}  // namespace

std::string BuildLogText(int diskettes) {
  const std::vector<std::string>& notices = BuildNotices();
  std::string text = "VELKORA-SETUP " VELKORA_VERSION ": Aufbau vom " +
                     DateAndTime(BuildStartTime()) + "\n" + SetLine(diskettes) + "\n";
  text += notices.empty() ? std::string("Keine Hinweise.\n")
                          : std::to_string(notices.size()) +
                                (notices.size() == 1 ? " Hinweis:\n" : " Hinweise:\n");
  for (const std::string& notice : notices) text += Cp437ToUtf8(notice) + "\n";
  return text;
}

void WriteBuildLog(int diskettes) {
  const std::string path = ProgramDir + "VELKORA.LOG";
  // The text is finished before this notice is added, so the notice reaches the list and the
  // listener but not the file itself.
  if (!DosReplaceFile(path, BuildLogText(diskettes)))
    AddBuildNotice(path + " konnte nicht geschrieben werden (" + DosLastErrorText() + ")");
}
