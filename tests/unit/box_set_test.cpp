// The box's set put in place whole: a build ended among the renames is finished by the next one
// (the mark says the new set was complete), one ended before the mark leaves the old set, and
// nothing is left under the new names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/media/box_set.h"

namespace fs = std::filesystem;

namespace {

class BoxSet : public ::testing::Test {
 protected:
  void SetUp() override {
    box_ = fs::temp_directory_path() / ("velkora-box-set-" + std::to_string(getpid()));
    fs::remove_all(box_);
    fs::create_directories(box_);
  }
  void TearDown() override { fs::remove_all(box_); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(box_ / name, std::ios::binary) << bytes;
  }
  // Every file of the box by name.
  std::map<std::string, std::string> Box() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(box_)) {
      std::ostringstream bytes;
      bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      files[entry.path().filename().string()] = bytes.str();
    }
    return files;
  }

  fs::path box_;
};

}  // namespace

TEST_F(BoxSet, ANewNameKeepsTheImagePatternOff) {
  EXPECT_EQ(BoxImageName(1), "disk01.img");
  EXPECT_EQ(BoxImageName(12), "disk12.img");
  EXPECT_EQ(FreshImageName(3), ".disk03.img.neu");
}

TEST_F(BoxSet, ACompleteSetGoesInPlaceAndTheOldImagesAboveItGo) {
  for (int n = 1; n <= 3; ++n) Put(BoxImageName(n), "old" + std::to_string(n));
  for (int n = 1; n <= 2; ++n) Put(FreshImageName(n), "new" + std::to_string(n));
  Put("notiz.txt", "the dealer's");
  RootFolder box(box_);
  SetInPlace set = PutSetInPlace(box, 2);
  EXPECT_TRUE(set.placed);
  EXPECT_TRUE(set.kept.empty());
  const std::map<std::string, std::string> expected{
      {"disk01.img", "new1"}, {"disk02.img", "new2"}, {"notiz.txt", "the dealer's"}};
  EXPECT_EQ(Box(), expected);
}

TEST_F(BoxSet, TheNextBuildFinishesASetEndedAmongItsRenamesOrDropsOneNeverMarkedWhole) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
  };
  const Case cases[] = {
      // Ended after image 2 was renamed, before image 1 and the removal of image 3.
      {"marked, half renamed",
       {{"disk01.img", "old1"}, {"disk02.img", "new2"}, {"disk03.img", "old3"},
        {".disk01.img.neu", "new1"}, {".neuer-satz", "2\n"}},
       {{"disk01.img", "new1"}, {"disk02.img", "new2"}}},
      // Ended while the new set was made: the old set stays, the new images go.
      {"not marked",
       {{"disk01.img", "old1"}, {"disk02.img", "old2"}, {".disk01.img.neu", "new1"},
        {".disk02.img.neu", "half"}, {".neuer-satz.tmp", "2"}},
       {{"disk01.img", "old1"}, {"disk02.img", "old2"}}},
      // A mark cut short counts as none.
      {"mark cut short",
       {{"disk01.img", "old1"}, {".disk01.img.neu", "new1"}, {".neuer-satz", "1"}},
       {{"disk01.img", "old1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(box_)) fs::remove(entry.path());
    for (const auto& [name, bytes] : c.before) Put(name, bytes);
    RootFolder box(box_);
    TidyBox(box);
    EXPECT_EQ(Box(), c.after);
  }
}
