#include "editors/settings_screen.h"

#include <algorithm>
#include <string>

#include "platform/text/cp437.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/fields.h"
#include "ui/screen.h"

namespace {

constexpr int kDriveRow = 5;
constexpr int kEditorRow = 7;
constexpr int kFieldColumn = 34;
constexpr std::size_t kEditorWidth = 8;

void EditTargetDrive() {
  for (;;) {
    TargetDrive = TargetDrive.empty() ? std::string(" ") : TargetDrive.substr(0, 1);
    Locate(kDriveRow, kFieldColumn);
    WriteLine(TargetDrive);
    LineEdit(kDriveRow, kFieldColumn, TargetDrive);
    TargetDrive = ToUpper(TargetDrive);
    if (TargetDrive == "A" || TargetDrive == "B") break;
    Beep();
  }
  TargetDrive += ':';
}

// The command is edited without the field filter, so control characters are kept out here as
// EditField keeps them out of its fields: a beep and a new edit of the cleaned text. A character
// 26 would otherwise end the parameter file early when it is read at the next start.
void EditEditorCommand() {
  for (;;) {
    EditorCommand.resize(kEditorWidth, ' ');
    Locate(kEditorRow, kFieldColumn);
    WriteLine(EditorCommand);
    LineEdit(kEditorRow, kFieldColumn, EditorCommand);
    if (std::erase_if(EditorCommand, [](char c) { return static_cast<unsigned char>(c) < 32; }) ==
        0)
      break;
    Beep();
  }
  EditorCommand = ToUpper(EditorCommand);
  EditorCommand.erase(EditorCommand.find_last_not_of(' ') + 1);
}

}  // namespace

void EditSettings() {
  SetColour(14, 6);
  DrawFrame();
  Locate(5, 1);
  WriteLine("  Ziel-Diskettenlaufwerk (A/B) :");
  EndLine();
  WriteLine("  Editor für Parameter-Dateien :"_cp);
  SetColour(15, 7);
  EditTargetDrive();
  EditEditorCommand();
}
