/*
 * Shows the collected mistakes on one screen, splitting the text at line ends, skipping empty
 * lines and counting those beyond the limit.
 */
#include "program/platform_problems.h"

#include <string>

#include "platform/text/cp437.h"
#include "ui/screen.h"

void ShowPlatformProblems(std::string_view problems, std::size_t leftOut) {
  if (problems.empty()) return;
  SetColour(15, 4);
  DrawFrame();
  WriteLine("  Fehler in platform.ini (für diese Zeilen gelten die Vorgaben):"_cp);
  WriteLine("");
  // Rows 7 to 20 hold the mistakes, row 21 counts the rest; the prompt stays above row 25.
  constexpr std::size_t kShownLines = 14;
  // With 16 lines that are not empty and leftOut 3, total reaches 19 and shown 14, so the closing
  // line reports 5 more.
  std::size_t shown = 0, total = leftOut;
  std::size_t start = 0;
  while (start < problems.size()) {
    std::size_t end = problems.find('\n', start);
    if (end == std::string_view::npos) end = problems.size();
    std::string line = Utf8ToCp437(problems.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    ++total;
    if (shown < kShownLines) {
      // Cut after the conversion to CP437, where one byte is one character, so no UTF-8 sequence
      // is split.
      WriteLine("  " + line.substr(0, 76));
      ++shown;
    }
  }
  if (total > shown) WriteLine("  ... und " + std::to_string(total - shown) + " weitere");
  Beep();
  WriteLine("");
  WriteLine("  Weiter mit einer beliebigen Taste...");
  WaitKey("");
}
