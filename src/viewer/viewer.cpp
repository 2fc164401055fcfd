#include "viewer/viewer.h"

#include <optional>
#include <string>

#include "platform/text/cp437.h"
#include "platform/media/diskette.h"
#include "platform/dos/dos.h"
#include "platform/console/video.h"
#include "viewer/catalogue_model.h"
#include "viewer/menus.h"
#include "viewer/view_screen.h"
#include "viewer/viewer_state.h"

bool RunViewer(char drive) {
  ReadDiskettesOnly();  // the customer's diskettes are only read: a missing one is never made
  ResetViewer();
  std::string driveName = std::string(1, drive) + ":";
  Viewer.drive = drive;
  SetCursorShape(CursorShape::kHidden);
  SetColour(7, 0);
  ClearScreen();
  std::string problem = LoadControlFile(driveName, Viewer.catalogue);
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
