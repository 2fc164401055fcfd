// Why no terminal could be taken, for the message on standard error.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console/terminal.h"
#include "platform/text/error_texts.h"

namespace {

// Only the pointer is kept, so the text passed in must outlive the later WhyNoTerminal call.
const char* failedCall = nullptr;
int failedCause = 0;

}  // namespace

void NoteTerminalSetupFailure(const char* call, int cause) {
  failedCall = call;
  failedCause = cause;
}

std::string WhyNoTerminal() {
  // A noted failure goes before the guesses below, which start anew from the surroundings.
  if (failedCall)
    return std::string("Das Terminal kann nicht eingerichtet werden: ") + failedCall +
           " ist fehlgeschlagen (" + HostErrorText(failedCause) + ").";
  const std::string general =
      "Standardeingabe und -ausgabe m\u00fcssen ein Terminal sein, dessen Art TERM nennt.";
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return general;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "TERM ist nicht gesetzt, die Art des Terminals ist unbekannt (etwa TERM=xterm-256color).";
  // The name comes from outside: only its printable characters are shown, and not too many.
  std::string name;
  for (const char* c = term; *c != '\0' && name.size() < 40; ++c)
    name += (*c > ' ' && *c < 0x7f) ? *c : '?';
  int error = 0;
  // With a place for the error code, setupterm returns on failure; with a null pointer it would
  // print a message and end the program.
  if (setupterm(term, STDOUT_FILENO, &error) != OK)
    return "Die Terminalart TERM=" + name +
           " ist auf diesem Rechner unbekannt (keine terminfo-Beschreibung).\nAbhilfe: die "
           "Beschreibung installieren (Debian-Paket ncurses-term, f\u00fcr xterm-kitty "
           "kitty-terminfo)\noder mit TERM=xterm-256color starten.";
  // tigetstr gives null for a capability the terminal lacks and -1 for a name that is no string
  // capability.
  const bool addressable = tigetstr(const_cast<char*>("cup")) != nullptr &&
                           tigetstr(const_cast<char*>("cup")) != reinterpret_cast<char*>(-1);
  // Only now, as tigetstr reads the description that this frees.
  del_curterm(cur_term);
  if (!addressable)
    return "Die Terminalart TERM=" + name +
           " kann den Cursor nicht setzen\nund so keinen ganzen Bildschirm zeigen.";
  return general;
}
