#include "viewer/viewer.h"

#include <optional>
#include <string>

#include "platform/text/cp437.h"
#include "platform/media/diskette.h"
#include "platform/dos/dos.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "viewer/catalogue_model.h"
#include "viewer/menus.h"
#include "viewer/view_screen.h"
#include "viewer/viewer_state.h"

namespace {

// While the viewer runs: the mouse reports on, and keys typed while the screen cannot be seen
// dropped (Esc, q and Ctrl-C then end the viewer); both as before on every way out.
class ViewerKeys {
 public:
  ViewerKeys() : source_(CurrentKeySource()) {
    if (!source_) return;
    rule_ = source_->HiddenKeysRule();
    source_->SetHiddenKeys(HiddenKeys::kDropped);
    source_->WantMouse(true);
  }
  ~ViewerKeys() {
    if (!source_) return;
    source_->WantMouse(false);
    source_->SetHiddenKeys(rule_);
  }
  ViewerKeys(const ViewerKeys&) = delete;
  ViewerKeys& operator=(const ViewerKeys&) = delete;

 private:
  KeySource* source_;
  HiddenKeys rule_ = HiddenKeys::kKept;
};

bool ShowCatalogue(const std::string& driveName);

}  // namespace

bool RunViewer(char drive) {
  ViewerKeys viewerKeys;
  std::string driveName = std::string(1, drive) + ":";
  try {
    return ShowCatalogue(driveName);
  } catch (const EndWhileHidden&) {
    // Esc, q or Ctrl-C while the window was too small: the viewer ends as by its own exit.
    SetColour(7, 0);
    ClearScreen();
    SetCursorShape(CursorShape::kLine);
    return true;
  }
}

namespace {

bool ShowCatalogue(const std::string& driveName) {
  char drive = driveName[0];
  ReadDiskettesOnly();  // the customer's diskettes are only read: a missing one is never made
  ResetViewer();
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

}  // namespace
