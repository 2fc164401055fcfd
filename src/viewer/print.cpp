#include "viewer/print.h"

#include "platform/cp437.h"
#include "platform/devices.h"
#include "viewer/view_screen.h"

void PrintText(const std::string& title, KatText& text) {
  DeviceChannel printer;
  if (!printer.Open("LPT1:")) {
    ShowMessage({"Der Drucker (LPT1:) ist nicht bereit."_cp});
    return;
  }
  printer.Write(title);
  printer.EndLine();
  printer.EndLine();
  text.ScanAll();
  for (std::size_t i = 0; i < text.Count(); ++i) {
    printer.Write(text.Line(i));
    printer.EndLine();
  }
  if (printer.Close()) {
    ShowMessage({"Der Text ist gedruckt (LPT1:)."_cp});
  } else {
    ShowMessage({"Der Drucker (LPT1:) hat den Text nicht angenommen."_cp});
  }
}
