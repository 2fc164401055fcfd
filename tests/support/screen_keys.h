#pragma once
// The keys the screens act on (RETURN, ESC, the function and cursor keys, J and N), keys they
// ignore, and characters code page 437 has and lacks: one list for the random-key session tests
// and the fuzz targets that drive whole screens.
#include <vector>

#include "platform/console/keyboard.h"

// withF6: F6 starts the host editor, which a session test must never run.
inline std::vector<Key> ScreenKeys(bool withF6) {
  using namespace keys;
  std::vector<Key> list = {
      // What the screens act on, RETURN and ESC the most.
      kEnter, kEnter, kEnter, kEscape, kEscape, kBackspace, kTab, Char('J'), Char('N'), Char('j'),
      Char('n'), Char('y'), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10),
      Extended(kHome), Extended(kUp), Extended(kPageUp), Extended(kLeft), Extended(kRight),
      Extended(kEnd), Extended(kDown), Extended(kPageDown), Extended(kInsert), Extended(kDelete),
      Extended(kCtrlLeft), Extended(kCtrlRight), Extended(kCtrlPageDown), Extended(kCtrlPageUp),
      // Digits, blanks, umlauts and the characters of paths and of the parameter file's fields.
      Char('1'), Char('0'), Char('2'), Char(' '), Char(0x81), Char(0x94), Char(0x84), Char(0xE1),
      Char('@'), Char(':'), Char('\\'), Char('|'), Char('A'),
      // What no screen acts on: a NUL, Ctrl-Z, byte 255 and scan codes no key has.
      Char(0), Char(26), Char(255), Extended(1), Extended(255)};
  if (!withF6) std::erase(list, F(6));
  return list;
}
