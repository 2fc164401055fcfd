/*
 * Shows all twenty colour names in two columns, then edits the left column from top to bottom and
 * the right one after it, directly in DiskColors.
 */
#include "editors/disk_colours.h"

#include <string>

#include "editors/editor_steps.h"
#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/fields.h"
#include "ui/screen.h"

namespace {

constexpr int kColoursPerSize = 10;
constexpr int kWidth = 20;
// Elements 1 to 10 are the 5¼-inch list in the left column, 11 to 20 the 3½-inch list.
constexpr int kLeftColumn = 4;
constexpr int kRightColumn = 38;

}  // namespace

void EditDiskColours() {
  SetColour(14, 6);
  DrawFrame();
  WriteRow(5, "  DISKETTENFARBEN");
  WriteRow(7, "  Farben für 5¼ Zoll Disketten      Farben für 3½ Zoll Disketten"_cp);
  // Rows 9 to 18. The row text goes first, as its blanks would wipe the fields; its ">" marks
  // stand in columns 3 and 37, just before the fields.
  for (int n = 1; n <= kColoursPerSize; ++n) {
    WriteRow(8 + n, "  >                    <            >                    <");
    ShowField(8 + n, kLeftColumn, kWidth, DiskColors[n]);
    ShowField(8 + n, kRightColumn, kWidth, DiskColors[10 + n]);
  }
  for (int n = 1; n <= kColoursPerSize; ++n) EditField(8 + n, kLeftColumn, kWidth, DiskColors[n]);
  for (int n = 1; n <= kColoursPerSize; ++n)
    EditField(8 + n, kRightColumn, kWidth, DiskColors[10 + n]);
}
