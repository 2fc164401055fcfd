#pragma once
// The menu source handed to a host editor in a UTF-8 terminal: a UTF-8 copy under the file's own
// name in a private temporary folder, and the way back to code page 437 after the edit. Line ends
// and every other byte keep their place; a line whose characters code page 437 lacks is never
// guessed at, it is reported.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/temporary_folder.h"

struct LackingLine {
  int number = 0;    // from 1
  std::string text;  // code page 437, each character it lacks as "?"
};

struct EditedCopy {
  bool readable = true;  // false: the copy is gone or cannot be read
  bool changed = false;  // the copy differs from what was handed out
  bool saved = false;    // the editor wrote the copy (its modification time changed)
  std::string text;      // the copy in code page 437, when no line lacks a character
  std::vector<LackingLine> lacking;
};

// The UTF-8 form of a code page 437 text: every byte as its glyph, but TAB, LF, CR and NUL as they
// are, so that every byte has a character of its own.
std::string TextToEditorUtf8(std::string_view cp437Text);
// The way back. A line that reads as a line of the original (same UTF-8 text) gets the original's
// bytes, so untouched lines stay byte for byte whatever their glyphs; a byte-order mark is dropped.
// A copy that holds no CR at all gets CR LF for each LF, as the menu source needs.
EditedCopy TextFromEditorUtf8(std::string_view utf8, std::string_view originalCp437);
// Whether a menu source was written in UTF-8, outside F6: valid UTF-8 with a character beyond
// ASCII. One written in code page 437 never is, as its ═ lines (CD CD ...) are no UTF-8.
bool IsWrittenInUtf8(std::string_view text);

class EditorCopy {
 public:
  EditorCopy() = default;
  EditorCopy(const EditorCopy&) = delete;
  EditorCopy& operator=(const EditorCopy&) = delete;

  // Makes the folder (mode 0700) and writes the UTF-8 copy of cp437Text as name into it.
  bool Make(std::string_view name, std::string_view cp437Text);
  // The same for a text that is written in UTF-8 already (see IsWrittenInUtf8): the copy is the
  // text as it is, and it always comes back in code page 437, changed or not.
  bool MakeFromUtf8(std::string_view name, std::string_view utf8Text);
  // The same for a terminal that is not UTF-8: the copy is the code page 437 text as it is, and
  // comes back as it is (LF alone becomes CR LF, as in a UTF-8 copy).
  bool MakeAsIs(std::string_view name, std::string_view cp437Text);
  const std::filesystem::path& Path() const { return file_; }
  // Why Make or MakeFromUtf8 failed: an errno value.
  int Failure() const { return failure_; }
  EditedCopy ReadBack() const;

 private:
  bool Write(std::string_view name);
  EditedCopy ReadBackText() const;
  bool fromUtf8_ = false;
  bool asIs_ = false;
  std::filesystem::file_time_type written_{};
  int failure_ = 0;
  std::optional<TemporaryFolder> folder_;
  std::filesystem::path file_;
  std::string original_;
  std::string handedOut_;
};
