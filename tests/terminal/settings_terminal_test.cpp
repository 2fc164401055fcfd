// F2 in a real terminal: the program in tmux at 80x25, keys sent as a user types them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "screen_texts.h"
#include "tmux_harness.h"

namespace {

const std::string kDriveLabel = "  Ziel-Diskettenlaufwerk (A/B) : ";

std::string MenuRow10(const std::string& editor) {
  return MainMenuRowsWith(editor)[9];
}

TEST(SettingsInTerminal, RefusesCTakesBAndStoresTheEditorCommandInCapitals) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal program;
  program.WriteFile("VA004D17.DAT", "A:\r\nEDIT\r\n");
  program.Start();
  ASSERT_TRUE(program.WaitFor([&] { return program.Row(22).find("(J/N)") != std::string::npos; }));
  program.Keys("j");
  ASSERT_TRUE(program.WaitForRow(10, MenuRow10("EDIT")));

  program.Keys("F2");
  ASSERT_TRUE(program.WaitForRow(5, kDriveLabel + "A"));
  program.Keys("c Enter");
  // A beep, and the C stays in the field, which is edited again.
  ASSERT_TRUE(program.WaitFor([&] { return program.Bells() == 1; }));
  EXPECT_EQ(program.Row(5), kDriveLabel + "C");
  EXPECT_EQ(program.Cursor(), std::make_pair(5, 34));
  program.Keys("b Enter");
  ASSERT_TRUE(program.WaitForCursor(7, 38));
  program.Keys("n a n o Enter");
  ASSERT_TRUE(program.WaitForRow(10, MenuRow10("NANO"))) << program.Row(10);

  // Second pass: B: shows as B; the word moves arrive; Left and a letter insert before the
  // command's last character.
  program.Keys("F2");
  ASSERT_TRUE(program.WaitForRow(5, kDriveLabel + "B"));
  program.Keys("Enter");
  ASSERT_TRUE(program.WaitForCursor(7, 38));
  program.Keys("C-Left");
  ASSERT_TRUE(program.WaitForCursor(7, 34));
  program.Keys("C-Right");
  ASSERT_TRUE(program.WaitForCursor(7, 38));
  program.Keys("Left s");
  ASSERT_TRUE(program.WaitFor([&] { return program.Row(7).ends_with(": NANsO"); }))
      << program.Row(7);
  program.Keys("Enter");
  ASSERT_TRUE(program.WaitForRow(10, MenuRow10("NANSO")));

  program.Keys("Escape");
  ASSERT_TRUE(program.WaitForEnd());
  std::string saved = program.ReadFile("VA004D17.DAT");
  EXPECT_EQ(saved.substr(0, 11), "B:\r\nNANSO\r\n");
  EXPECT_EQ(program.Bells(), 1);
}

}  // namespace
