/*
 * Settles which character set the host editor works in and runs that editor as a child process
 * with the terminal lent to it. ChooseEditorCharset leaves its verdict in two file-wide flags, and
 * RunHostEditor reads them when it builds the child's environment, so the choice has to come
 * before the run. The program comes from the given command line or, when that is blank, from the
 * usual editors; the outcome goes back as an EditorRun.
 */
#include "platform/session/host_editor.h"

#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/command/command.h"
#include "platform/text/cp437.h"
#include "platform/host/host_process.h"
#include "platform/console/machine.h"

namespace {

bool editorCharsetUtf8 = false;
bool editorInCUtf8 = false;

// The host's environment with LC_ALL set to C.UTF-8.
std::vector<std::string> EnvironmentWithUtf8Locale() {
  // LC_ALL outranks LC_CTYPE and LANG, so those may stay as they are. An old LC_ALL is left out,
  // since with two entries of one name it is open which one the child finds.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string_view(*entry).substr(0, 7) != "LC_ALL=") environment.emplace_back(*entry);
  environment.emplace_back("LC_ALL=C.UTF-8");
  return environment;
}
constexpr std::size_t kMaxCommandLine = 124;

struct Editor {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // host words after the program
};

// $VISUAL and $EDITOR may hold options ("emacs -nw"): split at blanks, as a line with no quotes.
std::optional<Editor> EditorFromVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::istringstream words{std::string(value)};
  std::string word;
  // A value that is empty or all blanks yields no word and counts like an unset variable.
  if (!(words >> word)) return std::nullopt;
  auto program = FindHostProgram(word);
  if (!program) return std::nullopt;
  Editor editor{*program, {}};
  while (words >> word) editor.arguments.push_back(word);
  return editor;
}

std::optional<Editor> UsualEditor() {
  // A variable whose program is not found is passed over: with VISUAL naming a missing program,
  // EDITOR still gets its turn.
  for (const char* variable : {"VISUAL", "EDITOR"})
    if (auto editor = EditorFromVariable(variable)) return editor;
  for (const char* name : {"editor", "nano", "vi"})
    if (auto program = FindHostProgram(name)) return Editor{*program, {}};
  return std::nullopt;
}

}  // namespace

const std::string kSetInF2 = "Den Editor stellen Sie mit F2 (Einstellungen) ein."_cp;

bool EditorCharsetIsUtf8() {
  return editorCharsetUtf8;
}

bool EditorLocaleIsCUtf8() {
  return editorCharsetUtf8 && editorInCUtf8;
}

void SetEditorCharsetUtf8(bool utf8, bool inCUtf8) {
  editorCharsetUtf8 = utf8;
  editorInCUtf8 = inCUtf8;
}

void ChooseEditorCharset(bool localeSet) {
  // Both calls ask for the locale in force, so setlocale must have run before; with nullptr it
  // changes nothing.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  // In the locale C, an editor takes the terminal's UTF-8 as bytes and writes typed umlauts into
  // the file as UTF-8.
  const bool plain =
      localeSet && ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0);
  // A failed setlocale leaves the old locale in force, so the variables themselves are asked. With
  // LANG=de_DE.UTF-8 not installed, missing is true and both flags are set.
  const bool missing = !localeSet && LocaleNamedUtf8();
  SetEditorCharsetUtf8(utf8 || plain || missing, plain || missing);
}

bool LocaleNamedUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable that is not empty decides alone; an empty LC_ALL lets LC_CTYPE speak.
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto dot = name.find('.');
    if (dot == std::string::npos) return false;
    // For "de_de.utf-8@euro" the dot is at 5 and the '@' at 11, so 5 characters are taken:
    // "utf-8". Without an '@' the length is huge and substr stops at the end of the name.
    std::string codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    return codeset == "utf-8" || codeset == "utf8";
  }
  return false;
}

EditorRun RunHostEditor(std::string_view editorCommand, std::string_view dosPath,
                        const std::filesystem::path* hostFile) {
  EditorRun run;
  const std::string fileArgument =
      hostFile ? hostFile->string() : HostArgument(std::string(dosPath));
  std::optional<Editor> editor;
  if (editorCommand.find_first_not_of(' ') == std::string_view::npos) {
    run.command = "$VISUAL, $EDITOR, editor, nano, vi";
    editor = UsualEditor();
    if (editor) editor->arguments.push_back(fileArgument);
  } else {
    std::string line = std::string(editorCommand) + " " + std::string(dosPath);
    if (line.size() > kMaxCommandLine) line.resize(kMaxCommandLine);
    ShellCommand command = ParseCommandLine(line);
    run.command = command.name;
    if (auto program = FindHostProgram(Cp437ToUtf8(command.name))) {
      editor = Editor{*program, {}};
      // Only a whole word equal to dosPath is replaced by the host file.
      for (const std::string& word : command.arguments)
        editor->arguments.push_back(word == dosPath ? fileArgument : HostArgument(word));
    }
  }
  if (!editor) {
    run.outcome = EditorRun::Outcome::kNotFound;
    return run;
  }

  HostProcess process;
  // The editor must read and write the copy as UTF-8, also where the dealer's locale is missing.
  if (EditorLocaleIsCUtf8()) process.environment = EnvironmentWithUtf8Locale();
  process.arguments.push_back(editor->program.string());
  for (std::string& word : editor->arguments) process.arguments.push_back(std::move(word));
  Display* display = CurrentDisplay();
  // The display is suspended before the child starts and resumed after the error message has been
  // held, whatever the result.
  if (display) display->Suspend();
  HostResult result = RunHostProcess(process);
  if (result.started && result.code != 0 && display) {
    // Whatever the editor said stays where it said it, until the dealer has read it.
    std::string name = run.command;
    // After a search among the usual editors, command holds the list of candidates, so the message
    // names the program that was really run.
    if (!name.empty() && name[0] == '$') name = Utf8ToCp437(editor->program.filename().string());
    display->HoldHostScreen("Der Editor " + name + " endete mit Fehler " +
                            std::to_string(result.code) + ".\r\n" + kSetInF2 + "\r\n" +
                            "Weiter mit einer Taste ..."_cp);
  }
  if (display) display->Resume();
  if (!result.started) {
    run.outcome = EditorRun::Outcome::kNotFound;
  } else if (result.code != 0) {
    run.outcome = EditorRun::Outcome::kFailed;
    run.code = result.code;
  }
  return run;
}
