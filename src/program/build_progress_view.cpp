/*
 * Turns the build's progress events into German lines on standard output. StartBuildProgressView
 * resets the one shared state and registers OnProgress, which moves it from phase to phase and
 * prints either a line rewritten in place or plain full lines. Text goes out through Count or
 * Line, and Line first ends a counting line still open. EndBuildProgressView closes the last phase
 * and unregisters, but the state stays, so Reached still answers until the next start.
 */
#include "program/build_progress_view.h"

#include <algorithm>
#include <cstdio>

#include "catalogue_build/build_progress.h"
#include "catalogue_build/control_file.h"
#include "platform/text/cp437.h"

namespace {

enum class Phase { kNone, kTexts, kDiskettes };

struct View {
  bool terminal = false;
  std::string drive;
  Phase phase = Phase::kNone;
  bool lineOpen = false;  // a counting line stands without its line end
  int converted = 0;
  int listed = 0;
  int diskettes = 0;
  BuildReached reached;
};
View view;

std::string TextsLine() {
  return "Texte umgeformt: " + std::to_string(view.converted) + " von " +
         std::to_string(view.listed);
}

std::string DisketteLine(int number) {
  return "Diskette " + std::to_string(number) + " im Laufwerk " + view.drive + " (" +
         Cp437ToUtf8(LabelPrefix) + "-" + (number < 10 ? "0" : "") + std::to_string(number) + ")";
}

// On a terminal the line of the phase is written anew in place.
void Count(const std::string& text) {
  // The carriage return and erase sequence clear the old text first, so that a shorter new one
  // leaves no remnant; with no open line there is nothing to clear.
  std::fputs(view.lineOpen ? "\r\x1b[K" : "", stdout);
  std::fputs(text.c_str(), stdout);
  view.lineOpen = true;
  std::fflush(stdout);
}

void Line(const std::string& text) {
  BreakProgressLine();
  std::fputs(text.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

// A phase ends: without a terminal its one line now, on a terminal its counting line stays.
void EndPhase() {
  if (view.phase == Phase::kTexts && !view.terminal) Line(TextsLine());
  if (view.phase == Phase::kDiskettes && view.terminal) BreakProgressLine();
  BreakProgressLine();
  view.phase = Phase::kNone;
}

void OnProgress(BuildStep step, int number, int total) {
  switch (step) {
    case BuildStep::kTextsListed:
      // The phase before is ended while the counters still hold its numbers, since TextsLine reads
      // them.
      EndPhase();
      view.reached.textsListed = true;
      view.phase = Phase::kTexts;
      view.listed = total;
      view.converted = 0;
      if (view.terminal) Count(TextsLine());
      break;
    case BuildStep::kTextConverted:
      view.converted = number;
      view.listed = total;
      if (view.terminal) Count(TextsLine());
      break;
    case BuildStep::kControlFileWritten:
      EndPhase();
      view.reached.controlFileWritten = true;
      Line("Steuerdatei VELKORA.ASS geschrieben");
      break;
    case BuildStep::kDisketteStarted:
      // Only the first diskette ends the phase before; later ones stay in the phase and, on a
      // terminal, replace the counting line if it is still open.
      if (view.phase != Phase::kDiskettes) EndPhase();
      view.phase = Phase::kDiskettes;
      view.diskettes = number;
      // A lower number reported later does not take back the furthest diskette reached.
      view.reached.diskettes = std::max(view.reached.diskettes, number);
      if (view.terminal) {
        Count(DisketteLine(number));
      } else {
        Line(DisketteLine(number));
      }
      break;
  }
}

}  // namespace

void StartBuildProgressView(bool terminal, const std::string& driveName) {
  view = View{};
  view.terminal = terminal;
  view.drive = driveName;
  SetBuildProgressListener(OnProgress);
}

void EndBuildProgressView() {
  EndPhase();
  SetBuildProgressListener(nullptr);
}

void BreakProgressLine() {
  if (!view.lineOpen) return;
  std::fputs("\n", stdout);
  std::fflush(stdout);
  view.lineOpen = false;
}

void ProgressLine(const std::string& text) {
  Line(text);
}

BuildReached Reached() {
  return view.reached;
}
