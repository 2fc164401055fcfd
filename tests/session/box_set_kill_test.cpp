// A box build killed at any of its mtools calls leaves the box's set whole: every image fsck.fat
// accepts, and the images are all the old set's or all the new one's. The next build removes
// what the killed one left under its images' new names and puts its own set in place.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "build_command_run.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "host_tools.h"

namespace fs = std::filesystem;

namespace {

const char* const kIni = "[drive A]\ntype = diskette\npath = diskettes/a\nformat = 360\n";

// A menu rubric of the archive texts 1..count, each about 200 KB: one 360 KB diskette each.
std::string Rubric(int count) {
  std::string rubric = "\xCD\xCD Rubrik 4\r\n         X Archiv\r\n";
  for (int n = 1; n <= count; ++n)
    rubric += "ARCHIV" + std::to_string(n) + "  1 Archiv " + std::to_string(n) + "\r\n";
  return rubric;
}

// The catalogue with count archive texts; edition changes their bytes.
void Catalogue(const fs::path& folder, const std::string& menu, int count, int edition) {
  for (int n = 1; n <= 3; ++n) fs::remove(folder / ("ARCHIV" + std::to_string(n) + ".TXT"));
  for (int n = 1; n <= count; ++n)
    WriteAll(folder / ("ARCHIV" + std::to_string(n) + ".TXT"), ArchiveText(n + edition, 2600));
  WriteAll(folder / "VELKORA.MEN", menu + Rubric(count));
  WriteAll(folder / "platform.ini", kIni);
}

// The images of the box by name, each as its label and files; the box's other files apart.
using Set = std::map<std::string, std::map<std::string, std::string>>;
Set Images(const fs::path& folder) {
  Set images;
  const fs::path box = folder / "diskettes" / "a";
  for (int number = 1; number <= 9; ++number) {
    fs::path image = BoxImage(folder, number);
    if (!fs::exists(image)) continue;
    std::map<std::string, std::string>& content = images[image.filename().string()];
    content["(label)"] = ImageLabel(image);
    for (const std::string& line :
         Lines(RunOnHost("mdir -b -i " + Quoted(image) + " ::/").output)) {
      std::string name = line.substr(line.rfind('/') + 1);
      if (!name.empty()) content[name] = ImageFile(image, name);
    }
  }
  return images;
}

// mtools on PATH through wrappers that count their calls in a file and, at the call named in
// another, kill the program that called them, as a power cut or kill -9 would.
class KillingTools {
 public:
  explicit KillingTools(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    for (const char* tool : {"mformat", "mcopy", "mdir", "mtype", "mdel", "mlabel"}) {
      const std::string real = Trim(RunOnHost(std::string("command -v ") + tool).output);
      const fs::path wrapper = folder_ / tool;
      WriteAll(wrapper, "#!/bin/sh\n"
                        "n=$(($(cat " + Quoted(Count()) + " 2>/dev/null || echo 0) + 1))\n"
                        "echo $n > " + Quoted(Count()) + "\n"
                        "echo \"$*\" >> " + Quoted(folder_ / "calls") + "\n"
                        "if [ \"$n\" = \"$(cat " + Quoted(folder_ / "kill-at") + ")\" ]; then\n"
                        "  kill -KILL $PPID; exit 1\n"
                        "fi\n"
                        "exec " + Quoted(real) + " \"$@\"\n");
      fs::permissions(wrapper, fs::perms::owner_all);
    }
    KillAt(0);
  }
  void KillAt(int call) {
    WriteAll(folder_ / "kill-at", std::to_string(call) + "\n");
    fs::remove(Count());
    fs::remove(folder_ / "calls");
  }
  // The arguments of each call since KillAt, one line each.
  std::vector<std::string> CallLines() const {
    return fs::exists(folder_ / "calls") ? Lines(ReadAll(folder_ / "calls"))
                                         : std::vector<std::string>{};
  }
  int Calls() const {
    std::string text = fs::exists(Count()) ? ReadAll(Count()) : "0";
    return std::stoi(text);
  }
  // The tools first on the PATH; the killed program's temporary folders, which a SIGKILL leaves,
  // in the tools' folder, which the test removes.
  std::string Path() const {
    const char* path = std::getenv("PATH");
    return "PATH=" + Quoted(folder_.string() + ":" + (path ? path : "")) +
           " TMPDIR=" + Quoted(folder_.string());
  }

 private:
  static std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  fs::path Count() const { return folder_ / "count"; }
  fs::path folder_;
};

std::vector<std::string> Leftovers(const fs::path& folder) {
  return BoxLeftovers(folder);
}

}  // namespace

TEST(BoxSetKill, AKillAtAnyToolCallLeavesTheOldSetOrTheNewOneWholeAndTheNextBuildTidiesUp) {
  SKIP_WITHOUT_MTOOLS();
  CommandFolder work;
  const fs::path folder = work.Path();
  CopyDemo(folder, "A:");
  const std::string menu = ReadAll(folder / "VELKORA.MEN");
  KillingTools tools(folder.parent_path() / (folder.filename().string() + "-tools"));
  struct RemoveTools {
    fs::path path;
    ~RemoveTools() {
      std::error_code error;
      fs::remove_all(path, error);
    }
  } removeTools{folder.parent_path() / (folder.filename().string() + "-tools")};

  // The old set: three diskettes; the new one: two, with other bytes.
  Catalogue(folder, menu, 3, 0);
  ASSERT_EQ(RunCommand(work, "--build").code, 0) << ReadAll(work.Errors());
  const Set oldSet = Images(folder);
  Catalogue(folder, menu, 2, 5);
  // The state before the new build, kept to start each killed one from.
  const fs::path start = folder.string() + "-start";
  fs::remove_all(start);
  fs::copy(folder, start, fs::copy_options::recursive);
  struct RemoveStart {
    fs::path path;
    ~RemoveStart() {
      std::error_code error;
      fs::remove_all(path, error);
    }
  } removeStart{start};

  tools.KillAt(0);
  ASSERT_EQ(RunCommand(work, "--build", tools.Path()).code, 0) << ReadAll(work.Errors());
  const int calls = tools.Calls();
  const Set newSet = Images(folder);
  ASSERT_GT(oldSet.size(), newSet.size()) << "the old set has images the new one has not";
  ASSERT_GE(newSet.size(), 2u);
  ASSERT_NE(newSet, oldSet);
  RecordProperty("tool_calls", calls);
  ASSERT_GT(calls, 5);
  // mtools is given each image as a descriptor the program opened beneath the box, never by a
  // name it would look up anew.
  for (const std::string& line : tools.CallLines())
    EXPECT_NE(line.find("-i /dev/fd/"), std::string::npos) << line;
  EXPECT_EQ(tools.CallLines().size(), static_cast<std::size_t>(calls));
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});

  int oldOnes = 0, newOnes = 0;
  for (int call = 1; call <= calls; ++call) {
    SCOPED_TRACE("killed at tool call " + std::to_string(call) + " of " + std::to_string(calls));
    fs::remove_all(folder);
    fs::copy(start, folder, fs::copy_options::recursive);
    tools.KillAt(call);
    CommandRun killed = RunCommand(work, "--build", tools.Path());
    EXPECT_NE(killed.code, 0);
    for (const auto& [name, content] : Images(folder))
      EXPECT_TRUE(ImageIsSound(folder / "diskettes" / "a" / name)) << name;
    const Set left = Images(folder);
    EXPECT_TRUE(left == oldSet || left == newSet) << "a mixed set";
    oldOnes += left == oldSet;
    newOnes += left == newSet;

    tools.KillAt(0);
    CommandRun next = RunCommand(work, "--build", tools.Path());
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(Images(folder), newSet);
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>{}) << "left by the killed build";
  }
  // Every call comes before the renames, so each kill leaves the old set.
  EXPECT_EQ(oldOnes, calls);
  EXPECT_EQ(newOnes, 0);
}
