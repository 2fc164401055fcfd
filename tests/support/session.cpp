/*
 * Runs the program in a throwaway folder, feeds it scripted keys and reads the result back from
 * video memory. Type and Press only queue keys, so they come before the Run or Call that uses
 * them; the screen readers afterwards show what video memory holds at that moment. The display and
 * key source are installed globally and withdrawn by the destructor, so two sessions must not
 * overlap.
 */
#include "session.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "platform/text/cp437.h"
#include "platform/media/drive_setup.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "program/program.h"
#include "test_reset.h"

namespace fs = std::filesystem;

Session::Session() {
  // A name of its own, never one that a killed earlier run left behind (with a file system
  // still mounted in it) under a process number used again.
  std::string pattern = (fs::temp_directory_path() / "velkora-session-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no session folder: " + pattern);
  folder_ = pattern;
  StartSystemIn(folder_);
  InstallDisplay(&display_);
  InstallKeySource(&keys_);
}

Session::~Session() {
  // Display and key source are members of this object, so their pointers are withdrawn before the
  // members are destroyed.
  InstallDisplay(nullptr);
  InstallKeySource(nullptr);
  // Unmounting comes before remove_all, which would otherwise descend into a medium still mounted
  // below the folder.
  UnmountAllDrives();
  // With an error_code, a failed deletion is not thrown out of the destructor.
  std::error_code error;
  fs::remove_all(folder_, error);
}

void Session::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Session::ReadFile(const std::string& name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Session::FileExists(const std::string& name) const {
  return fs::exists(folder_ / name);
}

Session& Session::Type(std::string_view utf8Text) {
  keys_.Type(Utf8ToCp437(utf8Text));
  return *this;
}

Session& Session::Press(Key key) {
  keys_.Add(key);
  return *this;
}

Session& Session::Press(Key key, int times) {
  for (int i = 0; i < times; ++i) keys_.Add(key);
  return *this;
}

bool Session::Run() {
  try {
    RunProgram();
    return true;
  } catch (const ScriptEnded&) {
    return false;
  }
}

std::string Session::Row(int row) const {
  std::string bytes;
  for (int column = 1; column <= kScreenColumns; ++column)
    bytes += static_cast<char>(Video().At(row, column).character);
  return Cp437ToUtf8(bytes);
}

std::string Session::RowTrimmed(int row) const {
  std::string text = Row(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Session::Screen() const {
  std::string text;
  // Blank rows stay as empty lines: 25 rows give 24 line breaks, and line n is row n.
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row > 1) text += '\n';
    text += RowTrimmed(row);
  }
  return text;
}

int Session::Attribute(int row, int column) const {
  return Video().At(row, column).attribute;
}
int Session::CursorRow() const {
  return Video().cursorRow;
}
int Session::CursorColumn() const {
  return Video().cursorColumn;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

std::string Cp(std::string_view utf8) {
  return Utf8ToCp437(utf8);
}

std::string Show(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, 0x81 (ü) would be negative and pass for a control byte below 32.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 255) {
      out += "<" + std::to_string(byte) + ">";
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}
