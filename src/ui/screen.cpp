/*
 * Draws the shared parts of the text screens and turns key presses into strings. WaitKey loops
 * until a key is accepted and leaves it in KeyResult and, through ToUpper, in AnswerKey, so
 * callers read these globals after it returns.
 */
#include "ui/screen.h"

#include <cstdio>

#include "platform/text/cp437.h"
#include "version.h"

std::string KeyResult;
std::string AnswerKey;

void ResetScreenKeys() {
  KeyResult.clear();
  AnswerKey.clear();
}

std::string KeyText(Key key) {
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  // The zero byte counts, so the string has length 2 and differs from any ordinary key's single
  // character.
  return std::string{'\0', static_cast<char>(key.scan)};
}

std::string ExtendedKeyText(int scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

void DrawFrame() {
  ClearScreen();
  Locate(2, 1);
  WriteText("  VELKORA-SETUP " VELKORA_VERSION "  (c) 2026 Nordwind Software, Kiel"_cp);
  Locate(3, 1);
  WriteText("  " + std::string(76, static_cast<char>(205)));
  Locate(5, 1);
}

void WaitKey(std::string_view allowed) {
  KeyResult.clear();
  while (KeyResult.empty()) {
    ExpectKeys(allowed);
    Key key = ReadKey();
    ExpectKeys(std::nullopt);
    KeyResult = KeyText(key);
    // A non-empty set takes only ordinary keys whose character it holds.
    if (!allowed.empty() &&
        (key.character == 0 || allowed.find(KeyResult) == std::string_view::npos)) {
      Beep();
      // Emptying the result is what keeps the loop running after a refused key.
      KeyResult.clear();
    }
  }
  AnswerKey = ToUpper(KeyResult);
}

void ClearRows(int row, int count) {
  SetColour(14, 6);
  Locate(row, 1);
  for (int i = 0; i < count; ++i) WriteText(std::string(80, ' '));
  Locate(row, 1);
}

void ShowColourChart(int row) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 16; ++j) {
      // Row 2, column 3 gives 35, written at screen column 16; the last cell ends at column 80.
      int attribute = 16 * i + j;
      char cell[8];
      std::snprintf(cell, sizeof cell, " %03d ", attribute);
      WriteTextAttr(row + i, 5 * j + 1, cell, attribute);
    }
  }
}

std::string ToUpper(std::string_view text) {
  // ä ö ü é ñ å ç and their capitals in code page 437.
  static const std::string small = "äöüéñåç"_cp;
  // Matched to the small letters by position, so both strings must keep the same order.
  static const std::string capital = "ÄÖÜÉÑÅÇ"_cp;
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (auto at = small.find(c); at != std::string::npos) {
      c = capital[at];
    }
  }
  return out;
}
