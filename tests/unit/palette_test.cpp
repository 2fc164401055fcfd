// The PC colours on terminals that cannot show them as they are: 8 or 16 fixed ANSI colours,
// no colours at all, and a TERM that promises fewer colours than the terminal draws.
#include "platform/console/palette.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(Palette, FixedColoursNeverPutTextOnItsOwnColour) {
  for (int colours : {8, 16}) {
    for (int attribute = 0; attribute < 256; ++attribute) {
      int foreground = attribute & 0x0F;
      int background = (attribute >> 4) & 0x0F;  // a bright ground too: grey on white is two
      FixedColours fixed = FixedColoursOf(static_cast<std::uint8_t>(attribute), colours);
      bool oneColourOnThePc = foreground == background;
      if (oneColourOnThePc) continue;
      EXPECT_NE(fixed.foreground & 7, fixed.background & 7)
          << colours << " colours, attribute " << attribute;
    }
  }
}

TEST(Palette, FixedColoursOfTheScreensColours) {
  struct Case {
    int attribute;
    int colours;
    FixedColours expected;
  };
  const Case kCases[] = {
      {0x6E, 8, {3, 1, true}},    // yellow on brown: brown stays dark, under bright yellow
      {0x6E, 16, {11, 1, false}},
      {0x7F, 8, {0, 7, false}},   // a field's white on light grey: black on the grey
      {0x7F, 16, {0, 7, false}},
      {0x1F, 8, {7, 4, true}},    // the reader's white on blue
      {0x30, 8, {0, 6, false}},   // black on cyan
      {0x4E, 8, {3, 1, true}},    // yellow on red
      {0x0F, 16, {15, 0, false}},
      {0x08, 8, {7, 0, false}},   // dark grey on black: dim white
      {0x00, 8, {0, 0, false}},   // black on black stays what the PC shows
      {0xE0, 16, {0, 11, false}}, // a bright ground on 16 colours
      {0xF7, 8, {0, 7, false}},   // grey on white: 8 colours lose the white, the text goes black
      {0x91, 8, {7, 4, true}},    // blue on light blue: white on the blue
      {0x77, 8, {7, 7, false}},   // grey on grey stays what the PC shows
  };
  for (const Case& test : kCases)
    EXPECT_EQ(FixedColoursOf(static_cast<std::uint8_t>(test.attribute), test.colours),
              test.expected)
        << "attribute " << test.attribute << ", " << test.colours << " colours";
}

TEST(Palette, MonochromeReversesALightGround) {
  const std::map<int, attr_t> kCases = {
      {0x30, A_REVERSE},           // the reader's current line
      {0x70, A_REVERSE},           // menu bar and boxes
      {0x74, A_REVERSE},           // a hotkey letter in them
      {0x1F, A_BOLD},              // the reader's text
      {0x07, A_NORMAL},
      {0x6E, A_BOLD},              // the set-up's yellow on brown
      {0x0F, A_BOLD},              // the chosen item
  };
  for (const auto& [attribute, expected] : kCases)
    EXPECT_EQ(MonochromeAttributes(static_cast<std::uint8_t>(attribute)), expected)
        << "attribute " << attribute;
}

const char* Environment(const char* name) {
  static const std::map<std::string, std::string> kSet = {{"XTERM_VERSION", "XTerm(388)"}};
  auto found = kSet.find(name);
  return found == kSet.end() ? nullptr : found->second.c_str();
}
const char* NoEnvironment(const char*) {
  return nullptr;
}

TEST(Palette, RicherTerminalTypeOnlyForTheFamiliesThatSayTheyDrawMore) {
  struct Case {
    const char* term;
    int colours;
    bool saysMore;
    const char* expected;  // nullptr: none
  };
  const Case kCases[] = {
      {"xterm", 8, true, "xterm-256color"},
      {"xterm-color", 8, true, "xterm-256color"},
      {"xterm-16color", 16, true, "xterm-256color"},
      {"screen", 8, true, "screen-256color"},
      {"screen.xterm-new", 8, true, "screen-256color"},
      {"tmux", 8, true, "tmux-256color"},
      {"xterm", 8, false, nullptr},           // nothing says the terminal draws more
      {"xterm-256color", 256, true, nullptr}, // it has them already
      {"linux", 8, true, nullptr},            // another family
      {"vt100", -1, true, nullptr},
      {"rxvt", 8, true, nullptr},
  };
  for (const Case& test : kCases) {
    auto richer = RicherTerminalType(test.term, test.colours,
                                     test.saysMore ? Environment : NoEnvironment);
    if (test.expected) {
      EXPECT_EQ(richer, std::optional<std::string>(test.expected)) << test.term;
    } else {
      EXPECT_EQ(richer, std::nullopt) << test.term;
    }
  }
}

}  // namespace
