#include "editors/menu_editor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editors/menu_template.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/session/editor_copy.h"
#include "platform/text/error_texts.h"
#include "platform/session/host_editor.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

namespace {

const char* const kMenuFileName = "VELKORA.MEN";
constexpr std::size_t kLinesShown = 10;
// The largest menu source F6 hands to the editor: far beyond any menu (15 menus of 20 entries
// with comments are some kilobytes). Its copy and the comparison afterwards take several times
// the file's size in memory.
constexpr std::uint64_t kMaxEditedBytes = 16 << 20;

// A message screen in the colours of the program's other error screens; keys typed before it
// appeared must not answer it.
void ProblemFrame() {
  KeyWaiting();
  ClearTypeAhead();
  Beep();
  SetColour(15, 4);
  DrawFrame();
}

void ShowEditorNotFound(const EditorRun& run) {
  ProblemFrame();
  if (!run.command.empty() && run.command[0] == '$') {
    WriteLine("  FEHLER: Kein Editor gefunden (gesucht: " + run.command + ")."_cp);
  } else {
    WriteLine("  FEHLER: Befehl oder Dateiname nicht gefunden: " + run.command);
  }
  EndLine();
  WriteLine("  " + kSetInF2);
  EndLine();
  WriteLine("  Weiter mit einer Taste ..."_cp);
  WaitKey("");
}

// The changes could not be taken over: the reason, then back into the editor on the same copy
// (true) or drop the changes (false).
bool AskBackIntoEditor(const std::vector<std::string>& reason) {
  ProblemFrame();
  for (const std::string& line : reason) WriteLine(line);
  EndLine();
  WriteLine("  " + std::string(kMenuFileName) + " ist unverändert."_cp);
  EndLine();
  WriteLine("  J = zurück in den Editor, Ihre Änderungen stehen dort noch"_cp);
  WriteLine("  N = Änderungen verwerfen"_cp);
  EndLine();
  WriteLine("  Ihre Wahl ? (J/N)"_cp);
  WaitKey("JNjn");
  return AnswerKey == "J";
}

std::vector<std::string> LackingReason(const std::vector<LackingLine>& lacking) {
  std::vector<std::string> reason = {
      "  FEHLER: Diese Zeilen enthalten Zeichen, die der DOS-Zeichensatz (Codepage 437)"_cp,
      "  nicht kennt (hier als ? gezeigt):"_cp,
      "",
  };
  for (std::size_t i = 0; i < lacking.size() && i < kLinesShown; ++i) {
    std::string line = "  Zeile " + std::to_string(lacking[i].number) + ": " + lacking[i].text;
    reason.push_back(line.substr(0, 79));
  }
  if (lacking.size() > kLinesShown)
    reason.push_back("  ... und " + std::to_string(lacking.size() - kLinesShown) +
                     " weitere Zeilen"_cp);
  return reason;
}

void ShowCannotEdit(const std::string& what, const std::string& cause) {
  ProblemFrame();
  WriteLine("  FEHLER: " + what);
  if (!cause.empty()) WriteLine("  Ursache: " + cause);
  EndLine();
  WriteLine("  Weiter mit einer Taste ..."_cp);
  WaitKey("");
}

}  // namespace

namespace {

// Runs the editor on the copy until its text is taken over or dropped. A copy of a template
// counts only once the editor has saved it; a copy of the file once it differs from the file.
void EditCopy(EditorCopy& copy, const std::string& menuPath,
              const std::optional<std::string>& original, bool templateCopy) {
  for (;;) {
    EditorRun run = RunHostEditor(EditorCommand, menuPath, &copy.Path());
    if (run.outcome == EditorRun::Outcome::kNotFound) {
      ShowEditorNotFound(run);
      return;
    }
    EditedCopy edited = copy.ReadBack();
    if (!edited.readable || !(templateCopy ? edited.saved : edited.changed)) return;
    if (edited.lacking.empty()) {
      if (original && edited.text == *original) return;
      if (DosReplaceFile(menuPath, edited.text)) return;
      if (!AskBackIntoEditor(
              {"  FEHLER: " + std::string(kMenuFileName) + " konnte nicht gespeichert werden.",
               "  Ursache: " + DosLastErrorText()}))
        return;
    } else if (!AskBackIntoEditor(LackingReason(edited.lacking))) {
      return;
    }
  }
}

// No menu source yet: the editor gets the template on a copy, in any terminal, and
// VELKORA.MEN is written only when the dealer saves it.
void EditTemplate(const std::string& menuPath) {
  EditorCopy copy;
  const std::string text = MenuTemplate();
  if (!(EditorCharsetIsUtf8() ? copy.Make(kMenuFileName, text)
                              : copy.MakeAsIs(kMenuFileName, text))) {
    ShowCannotEdit("Die Kopie für den Editor kann nicht angelegt werden."_cp,
                   DosErrorText(copy.Failure()));
    return;
  }
  EditCopy(copy, menuPath, std::nullopt, true);
}

}  // namespace

void RunMenuEditor() {
  const std::string menuPath = ProgramDir + kMenuFileName;
  if (!DosFileExists(menuPath) && DosLastErrorIsNotFound()) {
    EditTemplate(menuPath);
    return;
  }
  if (!EditorCharsetIsUtf8()) {
    EditorRun run = RunHostEditor(EditorCommand, menuPath);
    if (run.outcome == EditorRun::Outcome::kNotFound) ShowEditorNotFound(run);
    return;
  }

  // The editor reads and writes UTF-8; the file stays code page 437.
  if (std::optional<std::uint64_t> length = DosFileLength(menuPath);
      length && *length > kMaxEditedBytes) {
    ShowCannotEdit(std::string(kMenuFileName) + " kann nicht bearbeitet werden.",
                   "zu groß ("_cp + std::to_string(*length) + " Bytes, höchstens 16 MB)"_cp);
    return;
  }
  std::optional<std::string> original = DosReadFile(menuPath);
  if (!original && DosFileExists(menuPath)) {
    ShowCannotEdit(std::string(kMenuFileName) + " kann nicht gelesen werden.", DosLastErrorText());
    return;
  }
  // A menu source written in UTF-8 outside F6 goes to the editor as it is, not as the glyphs of
  // its bytes, and comes back in code page 437.
  EditorCopy copy;
  const bool writtenInUtf8 = original && IsWrittenInUtf8(*original);
  if (!(writtenInUtf8 ? copy.MakeFromUtf8(kMenuFileName, *original)
                      : copy.Make(kMenuFileName, original.value_or("")))) {
    ShowCannotEdit("Die Kopie für den Editor kann nicht angelegt werden."_cp,
                   DosErrorText(copy.Failure()));
    return;
  }
  EditCopy(copy, menuPath, original, false);
}
