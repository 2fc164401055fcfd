#pragma once
// The dealer's text editor (F6), started on the host with the terminal handed to it.
#include <filesystem>
#include <string>
#include <string_view>

// Whether the editor works in UTF-8: the character set of the locale the program was started in.
// The terminal sets it when it opens; without a terminal it stays false.
bool EditorCharsetIsUtf8();
// localeMissing: the locale variables name a UTF-8 locale that is not installed (as often over
// ssh); the editor then gets the locale C.UTF-8, which always is.
void SetEditorCharsetUtf8(bool utf8, bool localeMissing = false);
// Whether the locale variables (LC_ALL, else LC_CTYPE, else LANG) name a UTF-8 locale, such as
// de_DE.UTF-8 or en_US.utf8, installed or not.
bool LocaleNamedUtf8();

struct EditorRun {
  enum class Outcome { kEnded, kFailed, kNotFound };
  Outcome outcome = Outcome::kEnded;
  int code = 0;         // the exit status for kFailed
  std::string command;  // code page 437: the program that was asked for, for messages
};

// Runs the command line editorCommand + " " + dosPath as the command processor parses it (every
// word one argument, no host shell), the program found by the command processor's rule. An empty
// editorCommand takes the dealer's usual editor: $VISUAL, $EDITOR, Debian's editor, nano, vi.
// When hostFile is given, it stands in for dosPath. A command that ends with an error keeps its
// own message on the screen until a key, with a hint that F2 sets the editor.
// The hint every editor message ends with (code page 437).
extern const std::string kSetInF2;

EditorRun RunHostEditor(std::string_view editorCommand, std::string_view dosPath,
                        const std::filesystem::path* hostFile = nullptr);
