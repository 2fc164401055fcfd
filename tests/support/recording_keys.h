#pragma once
// A key script that keeps a copy of video memory each time a key is asked for, so that tests can
// see the screen and the cursor as the user saw them while a field was being edited.
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"

class RecordingKeys : public ScriptedKeys {
 public:
  // Takes over from the session's own script for the rest of the test.
  RecordingKeys() { InstallKeySource(this); }
  ~RecordingKeys() override { InstallKeySource(nullptr); }
  RecordingKeys(const RecordingKeys&) = delete;
  RecordingKeys& operator=(const RecordingKeys&) = delete;

  RecordingKeys& Text(std::string_view utf8) {
    Type(Utf8ToCp437(utf8));
    return *this;
  }
  RecordingKeys& Press(Key key, int times = 1) {
    for (int i = 0; i < times; ++i) Add(key);
    return *this;
  }

  Key WaitForKey() override {
    if (Remaining() > 0) seen.push_back(Video());
    return ScriptedKeys::WaitForKey();
  }

  // The screens before each key, in order.
  std::vector<VideoMemory> seen;
};

// One row of a recorded screen as UTF-8, cells from..to (1-based, inclusive).
inline std::string Cells(const VideoMemory& video, int row, int from = 1, int to = kScreenColumns) {
  std::string bytes;
  for (int column = from; column <= to; ++column)
    bytes += static_cast<char>(video.At(row, column).character);
  return Cp437ToUtf8(bytes);
}

inline std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The same cells as code page 437 bytes.
inline std::string RawCells(const VideoMemory& video, int row, int from, int to) {
  std::string bytes;
  for (int column = from; column <= to; ++column)
    bytes += static_cast<char>(video.At(row, column).character);
  return bytes;
}
