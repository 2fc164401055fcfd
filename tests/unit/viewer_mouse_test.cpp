// Which key of a key line a click hits: the label between its "@" marks and the word after it.
#include "viewer/mouse.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewerMouse, ClickOnAKeyLineHitsTheLabelOrItsWord) {
  const std::string line = "  [@F1@]INFO [@/@]ALLE [@\x18@@\x19@]-[@ESC@]ENDE";
  struct Case {
    int column;
    std::optional<std::string> label;
  };
  const Case kCases[] = {
      {1, std::nullopt}, {3, std::nullopt},                       // blanks and the bracket
      {4, "F1"},         {5, "F1"},          {6, "F1"}, {10, "F1"},  // [F1]INFO
      {11, std::nullopt}, {12, std::nullopt},                     // the blank, the bracket
      {13, "/"},         {18, "/"},                               // [/]ALLE
      {21, "\x18"},      {22, "\x19"},                            // [↑↓]
      {24, std::nullopt},                                         // the dash
      {26, "ESC"},       {33, "ESC"},        {34, std::nullopt},  // past the end
  };

  for (const Case& test : kCases)
    EXPECT_EQ(LabelAt(line, test.column), test.label) << "column " << test.column;
}

}  // namespace
