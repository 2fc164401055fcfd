#include "viewer/print.h"

#include "platform/cp437.h"
#include "platform/devices.h"
#include "viewer/view_screen.h"

void PrintText(const std::string& title, const std::vector<std::string>& lines) {
  DeviceChannel printer;
  if (!printer.Open("LPT1:")) {
    ShowMessage({"Der Drucker (LPT1:) ist nicht bereit."_cp});
    return;
  }
  printer.Write(title);
  printer.EndLine();
  printer.EndLine();
  for (const std::string& line : lines) {
    printer.Write(line);
    printer.EndLine();
  }
  if (printer.Close()) {
    ShowMessage({"Der Text ist gedruckt (LPT1:)."_cp});
  } else {
    ShowMessage({"Der Drucker (LPT1:) hat den Text nicht angenommen."_cp});
  }
}
