// Random and hostile key sequences on every screen of the set-up program and in the viewer, on the
// demo catalogue: whatever the keys, the run ends only through the exit sequence or the end of
// its keys, the cursor stays on the screen, the parameter file keeps its 191 lines and no
// temporary file is left behind. The seeds are fixed, so a failure can be run again.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "screen_keys.h"
#include "session.h"
#include "parameter_set/parameters.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

// The screens' keys without F6 (no host editor may start here), now and then any byte.
std::vector<Key> RandomKeys(unsigned seed, int count) {
  static const std::vector<Key> kKeys = ScreenKeys(false);
  std::mt19937 random(seed);
  std::vector<Key> script;
  for (int i = 0; i < count; ++i) {
    // Mostly keys of the list, now and then any byte typed as a character.
    script.push_back(random() % 8 == 0 ? keys::Char(static_cast<std::uint8_t>(random()))
                                       : kKeys[random() % kKeys.size()]);
  }
  return script;
}

// The demo catalogue set up for drive A:, with an editor that is not there (F6 must never start
// a real one here).
void SetUpDemo(Session& session) {
  CopyDemo(session.Folder(), "A:");
  std::string parameters = session.ReadFile("VA004D17.DAT");
  const std::size_t editor = parameters.find("\r\n") + 2;
  parameters.replace(editor, parameters.find("\r\n", editor) - editor, "FEHLTNIX");
  session.WriteFile("VA004D17.DAT", parameters);
}

::testing::AssertionResult LeftSound(const Session& session) {
  const VideoMemory& video = Video();
  if (video.cursorRow < 1 || video.cursorRow > kScreenRows || video.cursorColumn < 1 ||
      video.cursorColumn > kScreenColumns + 1)
    return ::testing::AssertionFailure()
           << "cursor at " << video.cursorRow << "," << video.cursorColumn;
  if (session.FileExists("VA004D17.DAT")) {
    const std::string parameters = session.ReadFile("VA004D17.DAT");
    std::size_t lines = 0;
    for (std::size_t at = parameters.find("\r\n"); at != std::string::npos;
         at = parameters.find("\r\n", at + 2))
      ++lines;
    if (lines < 191) return ::testing::AssertionFailure() << lines << " parameter lines";
  }
  for (const auto& entry : fs::directory_iterator(session.Folder())) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".$$$")) return ::testing::AssertionFailure() << name << " left behind";
  }
  return ::testing::AssertionSuccess();
}

TEST(RandomKeys, EveryScreenOfTheSetUpProgramTakesAnyKeys) {
  // J at the introduction, then the screen's key: F1 to F10 (F6 finds no editor), ESC.
  const std::vector<Key> openers = {keys::F(1), keys::F(2),  keys::F(3),   keys::F(4),
                                    keys::F(5), keys::F(6),  keys::F(7),   keys::F(8),
                                    keys::F(9), keys::F(10), keys::kEscape};
  unsigned seed = 0;
  for (const Key& opener : openers) {
    for (int round = 0; round < 20; ++round) {
      Session session;
      SetUpDemo(session);
      session.Type("J").Press(opener);
      for (const Key& key : RandomKeys(++seed, 400)) session.Press(key);
      EXPECT_NO_THROW(session.Run()) << "seed " << seed;
      EXPECT_TRUE(LeftSound(session)) << "seed " << seed;
    }
  }
}

TEST(RandomKeys, TheViewerTakesAnyKeys) {
  for (unsigned seed = 1000; seed < 1060; ++seed) {
    Session session;
    BuildDemo(session);
    session.Keys() = ScriptedKeys(RandomKeys(seed, 300));
    EXPECT_NO_THROW({
      try {
        RunViewer('C');
      } catch (const ScriptEnded&) {
      }
    }) << "seed "
       << seed;
    EXPECT_TRUE(LeftSound(session)) << "seed " << seed;
  }
}

}  // namespace
