#pragma once
// What F6 hands the editor on a catalogue without VELKORA.MEN: a few rule lines (which every build
// passes over) that explain the menu source, then one example menu. Code page 437, CR LF.
#include <string>

std::string MenuTemplate();
