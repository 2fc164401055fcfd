/*
 * Paints the help page over the whole screen and returns after a key; it does not put the former
 * screen back, so the caller has to draw that again.
 */
#include "viewer/help.h"

#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "ui/screen.h"
#include "viewer/view_screen.h"

void ShowReaderHelp(const std::vector<std::string>& helpLines) {
  FillBox(1, 1, kScreenRows, kScreenColumns, ' ', kReaderTextAttribute);
  FillBox(1, 1, 1, kScreenColumns, ' ', kReaderHeadAttribute);
  WriteTextAttr(1, 2, "INFO: der Textleser"_cp, kReaderHeadAttribute);
  // The first line goes to row 3, so 21 lines end at row 23.
  for (std::size_t i = 0; i < helpLines.size() && i < 21; ++i)
    WriteTextAttr(3 + static_cast<int>(i), 3, helpLines[i], kReaderTextAttribute);
  // The reader's Linux keys below the control file's page, where it leaves room.
  static const char* const kMoreKeys[] = {
      "Außerdem: LEER/b Seite weiter/zurück, g/G Textanfang/-ende, q zurück,",
      "/ in allen Texten suchen, n/N nächster/voriger Treffer, auch über Textgrenzen,",
      "^L neu zeichnen, ^Z anhalten (weiter mit fg), Mausrad blättert.",
  };
  // With 19 lines the page ends at row 21, which leaves rows 22 to 24 for these three.
  if (helpLines.size() <= 19)
    for (int i = 0; i < 3; ++i)
      WriteTextAttr(22 + i, 1, "  "_cp + Utf8ToCp437(kMoreKeys[i]), kReaderTextAttribute);
  FillBox(kScreenRows, 1, 1, kScreenColumns, ' ', kReaderHeadAttribute);
  WriteTextAttr(kScreenRows, 3, "Weiter mit beliebiger Taste"_cp, kReaderHeadAttribute);
  WaitKey("");
}
