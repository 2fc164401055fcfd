/*
 * Gives no terminal on any call, so callers must check for null.
 */
#include "platform/terminal.h"

std::unique_ptr<TerminalDisplay> OpenTerminal() { return nullptr; }
