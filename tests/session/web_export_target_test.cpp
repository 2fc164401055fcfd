// velkora-view --html and its target folder: replaced only as a whole, kept as it was when the
// export stops, fails, finds the disk full or cannot read the catalogue, and the site being
// written is the dealer's alone.
#include "web_export_fixture.h"

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace web_export_test;

TEST_F(WebExport, TargetFolderIsReplacedOnlyAsAWhole) {
  BuildDemo(session_);
  fs::path web = SiteFolder();
  ASSERT_EQ(Export('C', web), kWebExportWritten) << errors_;
  ASSERT_EQ(Export('C', web), kWebExportWritten) << errors_;
  EXPECT_TRUE(fs::exists(web / "index.html"));

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a folder of other files",
       [](const fs::path& p) {
         fs::create_directories(p);
         std::ofstream(p / "wichtig.txt") << "bleibt";
       },
       "ist nicht leer und enthält keine frühere Katalog-Website; er bleibt, wie er ist"},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "bleibt"; }, "ist kein Ordner"},
      {"a folder below a missing one", [](const fs::path&) {}, "Ordner nicht gefunden"},
  };
  for (const Case& test : cases) {
    fs::path target = session_.Folder() / test.name;
    if (std::string(test.name) == "a folder below a missing one") target = target / "web";
    test.prepare(target);
    Site before = fs::is_directory(target) ? ReadSite(target) : Site{};
    EXPECT_EQ(Export('C', target), kWebExportUnwritable) << test.name;
    EXPECT_NE(errors_.find(test.message), std::string::npos) << test.name << ": " << errors_;
    if (fs::is_directory(target)) {
      EXPECT_EQ(ReadSite(target), before) << test.name;
    }
  }
  // The folder named with a trailing "/." or "/" or through ".." is the folder itself: the new
  // site is made beside it, not inside it. A link to a site stays a link, and the site where it
  // leads is replaced.
  fs::path real = session_.Folder() / "echt";
  ASSERT_EQ(Export('C', real), kWebExportWritten) << errors_;
  fs::create_directory_symlink(real, session_.Folder() / "verweis");
  for (std::string name : {"web/.", "web/", "kat/../web", "verweis", "verweis/."}) {
    fs::create_directories(session_.Folder() / "kat");
    fs::path where = session_.Folder() / name;
    fs::path site = name.starts_with("verweis") ? real : web;
    std::ofstream(site / "alt.txt") << "von gestern";
    EXPECT_EQ(Export('C', where), kWebExportUnwritable) << name << ": " << errors_;
    EXPECT_NE(errors_.find(": alt.txt;"), std::string::npos) << name << ": " << errors_;
    fs::remove(site / "alt.txt");
    EXPECT_EQ(Export('C', where), kWebExportWritten) << name << ": " << errors_;
    EXPECT_TRUE(fs::exists(site / "index.html")) << name;
    for (const auto& entry : fs::directory_iterator(site))
      EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos)
          << name << ": " << entry.path();
  }
  EXPECT_TRUE(fs::is_symlink(session_.Folder() / "verweis"));
  EXPECT_EQ(Export('C', ""), kWebExportUnwritable);
  EXPECT_NE(errors_.find("kein Zielordner angegeben"), std::string::npos) << errors_;
  // Nothing of the exports is left beside the sites.
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
}

// A signal (SIGINT, SIGTERM, SIGHUP set WebExportStop) stops the export at the next file: the
// site of before stays as it was and nothing of the new one is left.
TEST_F(WebExport, AStoppedExportKeepsTheEarlierSite) {
  BuildDemo(session_);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site before = ReadSite(SiteFolder());
  WebExportStop = 1;
  int status = Export('C', SiteFolder());
  WebExportStop = 0;
  EXPECT_EQ(status, kWebExportCancelled);
  EXPECT_NE(errors_.find("abgebrochen; der Zielordner ist unverändert."), std::string::npos)
      << errors_;
  EXPECT_EQ(output_.find("Fertig"), std::string::npos) << output_;
  EXPECT_EQ(ReadSite(SiteFolder()), before);
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
}

// A small tmpfs mounted at a folder (needs root).
class SmallTmpfs {
 public:
  SmallTmpfs(const fs::path& folder, std::size_t sizeBytes) : folder_(folder) {
    fs::create_directories(folder);
    std::string options = "size=" + std::to_string(sizeBytes);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// The top of a mounted medium (a USB stick) cannot be renamed: the export says to name a folder
// on it, before it writes anything, and writes the site into such a folder.
TEST_F(WebExport, TheTopOfAMountedMediumIsNamedAsSuch) {
  BuildDemo(session_);
  fs::path stick = session_.Folder() / "stick";
  SmallTmpfs medium(stick, 1024 * 1024);
  REQUIRE_OR_SKIP(medium.Mounted(), "a small tmpfs (needs root)");
  EXPECT_EQ(Export('C', stick), kWebExportUnwritable);
  EXPECT_NE(errors_.find(stick.string() +
                         " ist die oberste Ebene eines eingehängten Datenträgers "
                         "und lässt sich nicht als Ganzes ersetzen; bitte einen "
                         "Ordner darauf nennen, z. B. " +
                         (stick / "katalog").string() + "."),
            std::string::npos)
      << errors_;
  EXPECT_TRUE(fs::is_empty(stick));
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
  EXPECT_EQ(Export('C', stick / "katalog"), kWebExportWritten) << errors_;
  EXPECT_TRUE(fs::exists(stick / "katalog" / "index.html"));
}

// A target in a folder where nothing can be made: the new version, which goes beside the target,
// is named with the folder it needed and why.
TEST_F(WebExport, AFolderWhereTheNewVersionCannotGoIsNamed) {
  BuildDemo(session_);
  fs::path disk = session_.Folder() / "nurlesen";
  SmallTmpfs medium(disk, 1024 * 1024);
  REQUIRE_OR_SKIP(medium.Mounted(), "a small tmpfs (needs root)");
  fs::create_directory(disk / "web");
  ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(Export('C', disk / "web"), kWebExportUnwritable);
  EXPECT_NE(errors_.find("die neue Fassung kann nicht neben " + (disk / "web").string() + " in " +
                         disk.string() +
                         " angelegt werden (sie ersetzt den Ordner erst, wenn sie "
                         "ganz geschrieben ist): schreibgeschütztes Dateisystem."),
            std::string::npos)
      << errors_;
}

TEST_F(WebExport, AFullDiskKeepsTheEarlierSiteAndLeavesNothingBehind) {
  BuildDemo(session_);
  SmallTmpfs disk(session_.Folder() / "klein", 512 * 1024);
  REQUIRE_OR_SKIP(disk.Mounted(), "a small tmpfs (needs root)");
  fs::path web = session_.Folder() / "klein" / "web";
  ASSERT_EQ(Export('C', web), kWebExportWritten) << errors_;
  Site before = ReadSite(web);
  // A text that no longer fits beside the earlier site.
  session_.WriteFile("GROSS.TXT", ArchiveText(7, 5000));
  session_.WriteFile("VELKORA.MEN", session_.ReadFile("VELKORA.MEN") +
                                        Cp("═\r\n         G Groß\r\nGROSS    G Großer Text\r\n"));
  Build();
  EXPECT_EQ(Export('C', web), kWebExportUnwritable);
  EXPECT_NE(errors_.find("Datenträger voll"), std::string::npos) << errors_;
  EXPECT_EQ(ReadSite(web), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(session_.Folder() / "klein"))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"web"});
}

TEST_F(WebExport, AnUnreadableCatalogueIsToldAndWritesNothing) {
  EXPECT_EQ(Export('C', SiteFolder()), kWebExportUnreadable);
  EXPECT_NE(errors_.find("Die Steuerdatei VELKORA.ASS fehlt auf Laufwerk C:"), std::string::npos)
      << errors_;
  // A control file of 64 MB (a hole): not read into memory, told as damaged.
  session_.WriteFile("VELKORA.ASS", "");
  fs::resize_file(session_.Folder() / "VELKORA.ASS", 64 << 20);
  EXPECT_EQ(Export('C', SiteFolder()), kWebExportUnreadable);
  EXPECT_NE(errors_.find("Die Steuerdatei VELKORA.ASS ist beschädigt: sie ist viel zu groß."),
            std::string::npos)
      << errors_;
  fs::remove(session_.Folder() / "VELKORA.ASS");
  BuildDemo(session_);
  // A KAT file that is not there, or there but no file to read: each told with its cause.
  fs::path kat = session_.Folder() / "002.KAT";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [] {}, "Die Datei 002.KAT fehlt auf Laufwerk C:.\n"},
      {"a folder", [&] { fs::create_directory(kat); },
       "Die Datei 002.KAT auf Laufwerk C: ist nicht lesbar: keine Datei (ein Verzeichnis oder "
       "Gerät).\n"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(kat.c_str(), 0644), 0); },
       "Die Datei 002.KAT auf Laufwerk C: ist nicht lesbar: keine Datei (ein Verzeichnis oder "
       "Gerät).\n"},
      {"a link out of the drive", [&] { fs::create_symlink("/etc/hostname", kat); },
       "Die Datei 002.KAT auf Laufwerk C: ist nicht lesbar: Verweis führt aus dem Laufwerk "
       "hinaus.\n"},
  };
  for (const Case& test : cases) {
    fs::remove_all(kat);
    test.make();
    EXPECT_EQ(Export('C', SiteFolder()), kWebExportUnreadable) << test.what;
    EXPECT_NE(errors_.find(test.message), std::string::npos) << test.what << ": " << errors_;
    EXPECT_FALSE(fs::exists(SiteFolder())) << test.what;
  }
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
}

}  // namespace

// The new site is the dealer's alone until it takes the target's place, whatever the umask lets
// a group write: no one can put a link under one of its names meanwhile, and a name already
// there is never written through.
TEST_F(WebExport, TheSiteBeingWrittenIsTheDealersAloneAndNoLinkInItIsWrittenThrough) {
  struct RestoreMask {
    mode_t mask;
    ~RestoreMask() { umask(mask); }
  } restore{umask(0002)};
  const fs::path outside = session_.Folder() / "authorized_keys";
  std::ofstream(outside) << "ssh-ed25519 AAAA dealer";
  ::SiteFolder site;
  ASSERT_TRUE(site.Begin(SiteFolder().string(), "index.html", kWebGeneratorMark));
  fs::path fresh;
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    if (entry.path().filename().string().starts_with(".web.neu-")) fresh = entry.path();
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(fs::status(fresh).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);

  fs::create_symlink(outside, fresh / "index.html");
  EXPECT_FALSE(site.WriteFile("index.html", "<!DOCTYPE html>"));
  EXPECT_EQ(Contents(outside), "ssh-ed25519 AAAA dealer");
  EXPECT_NE(site.Problem().find("index.html"), std::string::npos) << site.Problem();

  fs::remove(fresh / "index.html");
  ASSERT_TRUE(site.WriteFile("index.html", "<!DOCTYPE html>"));
  ASSERT_TRUE(site.Commit()) << site.Problem();
  EXPECT_EQ(fs::status(SiteFolder()).permissions(), fs::perms(0775));
  EXPECT_EQ(Contents(SiteFolder() / "index.html"), "<!DOCTYPE html>");
}
