#pragma once
// The catalogue viewer on the headless display: the fixture of the viewer's session tests, which
// replays the keys given so far from the viewer's start at every View, and the source lines as
// the reader shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "parameter_set/parameters.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/media/diskette.h"
#include "platform/text/cp437.h"
#include "session.h"
#include "viewer/viewer.h"

namespace viewer_test {

namespace fs = std::filesystem;

// The text of a source line after the conversion's cleaning: control bytes out, TABs to stops
// every 8 columns, 80 columns, no trailing blanks.
inline std::string Cleaned(std::string_view line) {
  std::string kept;
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 9 || (byte >= 32 && byte != 255)) kept += c;
  }
  kept = kept.substr(0, 80);
  std::string out;
  for (char c : kept) {
    if (c == '\t') {
      do out += ' ';
      while (out.size() % 8 != 0);
    } else {
      out += c;
    }
  }
  out = out.substr(0, 80);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// The lines of a CR LF source file, cleaned, as UTF-8.
inline std::vector<std::string> CleanedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(Cp437ToUtf8(Cleaned(bytes.substr(start, end - start))));
    start = end + 2;
  }
  return lines;
}

inline std::string Rtrim(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class ViewerSession : public ::testing::Test {
 public:
  // Keys for the viewer; every View replays all keys given so far from the viewer's start.
  ViewerSession& Type(std::string_view utf8) {
    for (char c : Cp(utf8)) script_.push_back(keys::Char(static_cast<std::uint8_t>(c)));
    return *this;
  }
  ViewerSession& Press(Key key, int times = 1) {
    script_.insert(script_.end(), static_cast<std::size_t>(times), key);
    return *this;
  }
  // Runs the viewer until it ends or the keys are used up; the screen stays as the last key wait
  // left it. True when the viewer ended by itself.
  bool View(char drive = 'C') {
    session_.Keys() = ScriptedKeys(script_);
    ResetVideo();
    if (drive != 'C') InsertDiskette(drive, 1);  // every replay starts from the first diskette
    try {
      viewerReturned_ = RunViewer(drive);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
  // The KAT file the build made of a source file.
  static std::string KatOf(const std::string& name) {
    for (int n = 1; n <= FileCount; ++n)
      if (FileTable[static_cast<std::size_t>(n)][0] == name)
        return FileTable[static_cast<std::size_t>(n)][1] + ".KAT";
    return "?";
  }
  bool OnScreen(const std::string& utf8) const {
    return session_.Screen().find(utf8) != std::string::npos;
  }
  // The row that shows text, 0 when none does.
  int RowOf(const std::string& utf8) const {
    for (int row = 1; row <= kScreenRows; ++row)
      if (session_.Row(row).find(utf8) != std::string::npos) return row;
    return 0;
  }
  bool OnScreen(const char* utf8) const { return OnScreen(std::string(utf8)); }
  // Opens the first entry of the first rubric (INFO: "Informationen zum Versand ...").
  void OpenInfo() { Type("a").Press(keys::kEnter).Press(keys::kEnter); }

  Session session_;
  std::vector<Key> script_;
  bool viewerReturned_ = false;
};

}  // namespace viewer_test
