#pragma once
// Keys from fuzz bytes: a byte below 48 picks one of the keys the screens act on (RETURN, ESC, the
// function and cursor keys, J and N), any other byte is typed as it stands (code page 437).
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/console/keyboard.h"

inline ScriptedKeys FuzzKeys(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  using namespace keys;
  static constexpr std::array<Key, 48> kKeys = {kEnter,
                                                kEnter,
                                                kEnter,
                                                kEscape,
                                                kEscape,
                                                kBackspace,
                                                kTab,
                                                Char('J'),
                                                Char('N'),
                                                Char('j'),
                                                F(1),
                                                F(2),
                                                F(3),
                                                F(4),
                                                F(5),
                                                F(6),
                                                F(7),
                                                F(8),
                                                F(9),
                                                F(10),
                                                Extended(kHome),
                                                Extended(kUp),
                                                Extended(kPageUp),
                                                Extended(kLeft),
                                                Extended(kRight),
                                                Extended(kEnd),
                                                Extended(kDown),
                                                Extended(kPageDown),
                                                Extended(kInsert),
                                                Extended(kDelete),
                                                Extended(kCtrlLeft),
                                                Extended(kCtrlRight),
                                                Extended(kCtrlPageDown),
                                                Extended(kCtrlPageUp),
                                                Char('1'),
                                                Char('0'),
                                                Char(' '),
                                                Char(0x81),
                                                Char(0x94),
                                                Char(0x84),
                                                Char('@'),
                                                Char(':'),
                                                Char('\\'),
                                                Char('y'),
                                                Char('n'),
                                                Key{0, 0},
                                                Key{0, 1},
                                                Key{0, 255}};
  ScriptedKeys script;
  for (std::size_t i = 0; i < size && i < limit; ++i)
    script.Add(data[i] < kKeys.size() ? kKeys[data[i]] : Char(data[i]));
  return script;
}
