#pragma once
// Small calls on the terminal beside ncurses: its size, its terminfo strings, raw output.
#include <sys/ioctl.h>

#include <optional>
#include <string>
#include <string_view>

// The most rows and columns ncurses is told of. It keeps several copies of the whole window at
// some 80 bytes a cell: a window set to thousands of rows and columns (stty rows 3000 cols 3000)
// took 744 MB, ten thousand would take gigabytes, while every screen uses the top left 80x25.
constexpr unsigned short kMaxTerminalRows = 512, kMaxTerminalColumns = 1024;

// The window's size as ncurses is to keep it; nothing when the terminal does not say.
std::optional<winsize> TrackedSize();

// A terminfo string capability of the current terminal; empty when it has none.
std::string TerminalString(const char* capability);
// The same for writing straight to the terminal (WriteToTerminal, a signal handler), past tputs:
// without its padding ("$<50>" in vt100's clear), which only tputs understands and a terminal
// shows as text.
std::string RawTerminalString(const char* capability);
// A terminfo string without its padding codes ($<5>, $<2*/>); a "$<" that starts none
// stays.
std::string WithoutPadding(std::string_view terminfoString);

// Straight to the terminal, past ncurses and stdio, which may hold output back while ncurses is
// out of curses mode.
void WriteToTerminal(const std::string& bytes);
