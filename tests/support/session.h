#pragma once
// Session tests: the whole program on NullDisplay with ScriptedKeys in a temporary program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/display.h"
#include "platform/console/keyboard.h"

// A fresh machine for one test: temporary program folder as C:, default settings (A: and B: as
// diskette boxes inside the folder), every global of the system reset, NullDisplay and a key
// script.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // Files in the program folder, as bytes.
  void WriteFile(const std::string& name, std::string_view bytes);
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  // Keys: Type("Jn") types ordinary keys (the text is UTF-8, converted to code page 437);
  // Press adds one key.
  Session& Type(std::string_view utf8Text);
  Session& Press(Key key);
  Session& Press(Key key, int times);

  // Runs the whole program until it ends or the keys are used up. Returns true when it ended
  // through ExitSequence, false when the script ran out first.
  bool Run();
  // Runs a single operation of the system with the keys given so far (the script ending inside
  // it throws ScriptEnded out of here).
  template <typename F>
  void Call(F operation) {
    operation();
  }

  // What the screen shows: row (1 to 25) as UTF-8, with or without trailing blanks.
  std::string Row(int row) const;
  std::string RowTrimmed(int row) const;
  std::string Screen() const;  // all rows, trimmed, joined by '\n'
  int Attribute(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;

  int Beeps() const { return display_.beeps; }
  NullDisplay& Display() { return display_; }
  ScriptedKeys& Keys() { return keys_; }

 private:
  std::filesystem::path folder_;
  NullDisplay display_;
  ScriptedKeys keys_;
};

// The keys that start a build: J at the introduction, F3, J to both questions; the conversion
// runs next.
inline void TypeBuildStart(Session& session) {
  session.Type("J").Press(keys::F(3)).Type("JJ");
}

// Bytes from a list of numbers, for byte-exact expectations.
std::string Bytes(std::initializer_list<int> values);
// Code page 437 bytes from UTF-8 text.
std::string Cp(std::string_view utf8);
// Code page 437 bytes shown as UTF-8 with control bytes as <n>, for readable failure messages.
std::string Show(std::string_view bytes);
