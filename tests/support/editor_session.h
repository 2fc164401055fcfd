#pragma once
// Key scripts and screen reads for the editor screens' session tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "session.h"

// Attributes the editor screens use.
constexpr int kText = 6 * 16 + 14;   // 14 on 6
constexpr int kField = 7 * 16 + 15;  // 15 on 7
constexpr int kMarked = 6 * 16 + 0;  // 0 on 6: the arrows and a medium's name

// "\x19" in a try is Ctrl+Y, which blanks a field: "\x19" alone leaves it empty.
constexpr std::string_view kClear = "\x19";

// One edit of a field: the text typed (UTF-8, empty for none), then RETURN.
inline void Edit(Session& s, std::string_view typed) {
  s.Type(typed);
  s.Press(keys::kEnter);
}
inline void Edits(Session& s, const std::vector<std::string>& tries) {
  for (const std::string& typed : tries) Edit(s, typed);
}
inline void Returns(Session& s, int times) {
  s.Press(keys::kEnter, times);
}

// Runs a screen whose key script ends inside it, so the screen stands as the last key left it.
template <typename F>
void RunUntilKeysEnd(Session& s, F screen) {
  EXPECT_THROW(s.Call(screen), ScriptEnded);
}

// count cells from (row, column) as UTF-8.
inline std::string Cells(int row, int column, int count) {
  return Cp437ToUtf8(ReadScreenText(row, column, count));
}

inline std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// Lines of a parameter file as written: line n of the file (1 to 191) without CR LF.
inline std::string ParameterFileLine(const std::string& bytes, int line) {
  std::size_t start = 0;
  for (int i = 1; i < line; ++i) {
    start = bytes.find("\r\n", start);
    if (start == std::string::npos) return "<missing>";
    start += 2;
  }
  std::size_t end = bytes.find("\r\n", start);
  return bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
