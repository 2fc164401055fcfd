// terminfo strings written past tputs lose their padding, which a terminal would show as text.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/terminal_io.h"

namespace {

TEST(TerminalPadding, PaddingIsTakenOutAndEverythingElseStays) {
  struct Case {
    const char* given;
    const char* written;
  };
  const Case kCases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},           // vt100's clear
      {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},                // vt100's sgr0
      {"$<5>\x1b[%i%p1%d;%p2%dH", "\x1b[%i%p1%d;%p2%dH"},  // padding first
      {"a$<2.5*/>b$<3/*>c", "abc"},                    // tenths, per line, mandatory
      {"\x1b[?1049l", "\x1b[?1049l"},                  // none
      {"$<>", "$<>"},                                  // no number: no padding
      {"$<x>", "$<x>"},
      {"$<12", "$<12"},                                // not closed
      {"$$<1>", "$"},
      {"", ""},
  };
  for (const Case& test : kCases)
    EXPECT_EQ(WithoutPadding(test.given), std::string(test.written)) << test.given;
}

}  // namespace
