#pragma once
// Keys from fuzz bytes: a byte below the size of the screens' key list picks one of its keys
// (RETURN, ESC, the function and cursor keys, J and N, ...), any other byte is typed as it stands
// (code page 437).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/console/keyboard.h"
#include "screen_keys.h"

inline ScriptedKeys FuzzKeys(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  static const std::vector<Key> kKeys = ScreenKeys(true);
  ScriptedKeys script;
  for (std::size_t i = 0; i < size && i < limit; ++i)
    script.Add(data[i] < kKeys.size() ? kKeys[data[i]] : keys::Char(data[i]));
  return script;
}
