#include "viewer/print.h"

#include <algorithm>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/command/devices.h"
#include "platform/text/runtime.h"
#include "viewer/view_screen.h"

void PrintText(const std::string& title, KatText& text) {
  text.ScanAll();
  if (text.Count() == 0) {
    ShowMessage({"Der Text ist leer; es gibt nichts zu drucken."_cp});
    return;
  }
  DeviceChannel printer;
  if (!printer.Open("LPT1:")) {
    ShowMessage({"Der Drucker (LPT1:) ist nicht bereit."_cp});
    return;
  }
  printer.Write(title);
  printer.EndLine();
  printer.EndLine();
  // The printer channel holds the whole print until it is closed: a file with more records than
  // a build writes is printed up to that many.
  std::size_t count = std::min(text.Count(), kKatMostRecords);
  for (std::size_t i = 0; i < count; ++i) {
    printer.Write(text.Line(i));
    printer.EndLine();
  }
  // Each print ends with a form feed, so that the next one begins on a page of its own.
  printer.Write("\f");
  std::string destination = PrinterDestination();
  if (printer.Close()) {
    std::vector<std::string> lines{"Der Text ist gedruckt: "_cp + destination};
    if (count < text.Count())
      lines.push_back("Nur die ersten"_cp + NumberText(static_cast<long long>(count)) + " von"_cp +
                      NumberText(static_cast<long long>(text.Count())) + " Sätzen."_cp);
    ShowMessage(lines);
  } else {
    // The cause, as the set-up's printed comparison table gives it: a dealer whose print command
    // is missing or whose printer file cannot be written learns what to mend.
    std::vector<std::string> lines{"Der Drucker (LPT1:) hat den Text nicht angenommen."_cp};
    if (const std::string cause = DosCauseText(printer.Failure()); !cause.empty())
      lines.push_back("Ursache: "_cp + cause);
    ShowMessage(lines);
  }
}
