#pragma once
// The dealer's text editor (F6), started on the host with the terminal handed to it.
#include <filesystem>
#include <string>
#include <string_view>

// Whether the editor works in UTF-8: the character set of the locale the program was started in.
// The terminal sets it when it opens; without a terminal it stays false.
bool EditorCharsetIsUtf8();
// Whether the editor is started in the locale C.UTF-8 (see ChooseEditorCharset).
bool EditorLocaleIsCUtf8();
// editorInCUtf8: the editor is started in the locale C.UTF-8, which every system has, since the
// dealer's locale is C or is not installed.
void SetEditorCharsetUtf8(bool utf8, bool editorInCUtf8 = false);
// Whether the locale variables (LC_ALL, else LC_CTYPE, else LANG) name a UTF-8 locale, such as
// de_DE.UTF-8 or en_US.utf8, installed or not.
bool LocaleNamedUtf8();
// Sets the editor's character set from the locale just taken from the environment (localeSet:
// setlocale found it). UTF-8 is a UTF-8 locale; the locale C or POSIX (or none set) and a UTF-8
// locale that is named but not installed say nothing of the terminal, which the screen takes to
// be UTF-8 as terminals of today are, so they are UTF-8 too, with the editor in C.UTF-8. Any
// other character set (ISO-8859-1 ...) is not.
void ChooseEditorCharset(bool localeSet);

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
