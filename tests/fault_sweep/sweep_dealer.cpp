/*
 * Rebuilds the screen from the video cells, one row at a time, converting from code page 437.
 */
#include "sweep_dealer.h"

#include "platform/console/video.h"
#include "platform/text/cp437.h"

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string bytes;
    for (int column = 1; column <= kScreenColumns; ++column)
      bytes += static_cast<char>(Video().At(row, column).character);
    std::string line = Cp437ToUtf8(bytes);
    // On a blank row npos + 1 wraps to 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

