// F6 in a UTF-8 terminal: the dealer's editor gets a UTF-8 copy of VELKORA.MEN and its changes
// come back in code page 437; characters code page 437 lacks are listed, never guessed; an editor
// that is missing or fails leaves its message until a key; an empty editor command takes the
// dealer's usual editor.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "catalogue_build/menu_section.h"
#include "editors/menu_template.h"
#include "child_run.h"
#include "host_tools.h"
#include "platform/text/cp437.h"
#include "platform/session/editor_copy.h"
#include "platform/session/host_editor.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

const std::string kDemoMenu = [] {
  std::ifstream in(fs::path(VELKORA_SOURCE_DIR) / "demo" / "VELKORA.MEN", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}();

// Lines the scripted editor appends, as UTF-8 (octal escapes for printf) and as code page 437.
const char* const kAppendedUtf8 =
    "\\342\\225\\220\\342\\225\\220\\342\\225\\220\\342\\225\\220\\r\\n"
    "         B B\\303\\274rohelfer f\\303\\274r \\303\\204rzte\\r\\n"
    "INFO     \\303\\234 \\303\\234bersicht \\303\\274ber R\\303\\244tselspa\\303\\237\\r\\n";
const std::string kAppendedCp437 =
    "\xCD\xCD\xCD\xCD\r\n"
    "         B B\x81rohelfer f\x81r \x8Erzte\r\n"
    "INFO     \x9A \x9A"
    "bersicht \x81"
    "ber R\x84tselspa\xE1\r\n";

// A session whose F6 editor is a shell script on the PATH, in a UTF-8 terminal; the settings of
// the process (PATH, the editor variables, the charset) come back at the end.
class MenuEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = s.Folder() / "bin";
    fs::create_directory(bin_);
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    for (const char* name : {"VISUAL", "EDITOR"}) {
      if (const char* value = getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
    SetEditorCharsetUtf8(true);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    SetEditorCharsetUtf8(false);
  }
  void Editor(const std::string& name, const std::string& body) {
    std::ofstream(bin_ / name) << "#!/bin/sh\n" << body;
    fs::permissions(bin_ / name, fs::perms::owner_all);
  }
  void Parameters(const std::string& editorCommand) {
    s.WriteFile("VA004D17.DAT", "A:\r\n" + editorCommand + "\r\n");
  }
  std::string Log() const { return s.ReadFile("editor.log"); }

  Session s;
  fs::path bin_;
  std::string oldPath_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(MenuEditor, TheEditorGetsUtf8AndItsAdditionsComeBackInCodePage437) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("UMLEDIT");
  // Checks its file as the dealer's editor would see it, then appends a rubric.
  Editor("umledit", "f=\"$1\"; log=" + (s.Folder() / "editor.log").string() +
                        "\n"
                        "echo \"$f\" > $log\n"
                        "iconv -f UTF-8 -t UTF-8 \"$f\" >/dev/null 2>&1 && echo valid >> $log\n"
                        "grep -q \"$(printf 'Rubriken- und Dateimen\\303\\274s')\" \"$f\" && "
                        "echo umlauts >> $log\n"
                        "grep -c \"$(printf '\\r')\\$\" \"$f\" >> $log\n"
                        "printf '" +
                        kAppendedUtf8 + "' >> \"$f\"\n");
  s.Type("j").Press(keys::F(6));
  s.Run();
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung");
  std::string log = Log();
  ASSERT_FALSE(log.empty()) << "the editor did not run";
  std::string copyPath = log.substr(0, log.find('\n'));
  EXPECT_EQ(fs::path(copyPath).filename(), "VELKORA.MEN");
  EXPECT_NE(fs::path(copyPath).parent_path(), s.Folder());
  EXPECT_FALSE(fs::exists(fs::path(copyPath).parent_path())) << "the private folder stays";
  EXPECT_NE(log.find("\nvalid\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\numlauts\n"), std::string::npos) << log;
  int lines = static_cast<int>(std::count(kDemoMenu.begin(), kDemoMenu.end(), '\n'));
  EXPECT_NE(log.find("\n" + std::to_string(lines) + "\n"), std::string::npos)
      << "every line handed out with its CR LF: " << log;
  // The untouched lines byte for byte, the new ones in code page 437.
  EXPECT_EQ(Show(s.ReadFile("VELKORA.MEN")), Show(kDemoMenu + kAppendedCp437));
}

// A new menu source, written as Linux editors write (LF only), becomes a DOS text that the build
// reads line by line: under the DOS line rules its LF lines would be a single line, no menu.
TEST_F(MenuEditor, ANewMenuSourceWrittenWithLinuxLineEndsGetsCrLf) {
  Parameters("NEUEDIT");
  Editor("neuedit",
         "printf '\\342\\225\\220\\342\\225\\220 Rubrik\\n         N "
         "Neuheiten f\\303\\274r Sie\\nINFO     I Info\\n' > \"$1\"\n");
  s.WriteFile("INFO.TXT", "x\r\n");
  s.Type("j").Press(keys::F(6));
  TypeBuildStart(s);
  s.Type("0");
  s.Run();
  EXPECT_EQ(Show(s.ReadFile("VELKORA.MEN")),
            Show("\xCD\xCD Rubrik\r\n         N Neuheiten f\x81r Sie\r\nINFO     I Info\r\n"));
  EXPECT_EQ(MenuCount, 1);
  EXPECT_EQ(Show(RubricList), Show("NNeuheiten f\x81r Sie|"));
  EXPECT_EQ(MenuSizes[1], 1);
}

// A menu source written in UTF-8 outside F6 reaches the editor as it is (not as the glyphs of
// its bytes, "├╝"), and comes back in code page 437 with CR LF even when nothing was changed.
TEST_F(MenuEditor, AMenuSourceWrittenInUtf8ReachesTheEditorAsItIsAndComesBackInCodePage437) {
  const std::string utf8 = "\xE2\x95\x90\xE2\x95\x90 Rubrik\nINFO     I F\xC3\xBCr K\xC3\xA4ufer\n";
  s.WriteFile("VELKORA.MEN", utf8);
  s.WriteFile("ORIGINAL.MEN", utf8);
  Parameters("SAMEEDIT");
  Editor("sameedit", "cmp -s \"$1\" " + (s.Folder() / "ORIGINAL.MEN").string() +
                         " && echo same > " + (s.Folder() / "editor.log").string() + "\n");
  s.WriteFile("INFO.TXT", "x\r\n");
  s.Type("j").Press(keys::F(6));
  TypeBuildStart(s);
  s.Type("0");
  s.Run();
  EXPECT_EQ(Log(), "same\n");
  EXPECT_EQ(Show(s.ReadFile("VELKORA.MEN")),
            Show("\xCD\xCD Rubrik\r\nINFO     I F\x81r K\x84ufer\r\n"));
  EXPECT_EQ(MenuCount, 1);
  EXPECT_EQ(Show(RubricList), Show("IF\x81r K\x84ufer|"));

  // One with a character code page 437 lacks is listed, and N leaves the file as it was.
  const std::string euro = "\xE2\x95\x90\xE2\x95\x90\n         P 5 \xE2\x82\xAC\n";
  s.WriteFile("VELKORA.MEN", euro);
  s.Type("j").Press(keys::F(6));
  s.Run();
  EXPECT_EQ(s.RowTrimmed(8), "  Zeile 2:          P 5 ?");
  s.Type("j").Press(keys::F(6)).Type("n");
  s.Run();
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung");
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), euro);
}

TEST_F(MenuEditor, CharactersCodePage437LacksAreListedAndTheDealerChooses) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("EUROEDIT");
  // First run: a price in euros; a second run on the same copy writes EUR instead.
  Editor("euroedit",
         "f=\"$1\"; euro=$(printf '\\342\\202\\254')\n"
         "if grep -q \"$euro\" \"$f\"; then\n"
         "  sed -i \"s/$euro/EUR/\" \"$f\"; echo second >> " +
             (s.Folder() / "editor.log").string() +
             "\n"
             "else\n"
             "  printf 'PREISE   E 5 \\342\\202\\254 je Diskette\\r\\n' >> \"$f\"\n"
             "fi\n");
  const int lastLine = static_cast<int>(std::count(kDemoMenu.begin(), kDemoMenu.end(), '\n')) + 1;
  // The keys end while the question waits: the message as the dealer reads it.
  s.Type("j").Press(keys::F(6));
  s.Run();
  EXPECT_EQ(s.RowTrimmed(5),
            "  FEHLER: Diese Zeilen enthalten Zeichen, die der DOS-Zeichensatz (Codepage 437)");
  EXPECT_EQ(s.RowTrimmed(8),
            "  Zeile " + std::to_string(lastLine) + ": PREISE   E 5 ? je Diskette");
  EXPECT_EQ(s.RowTrimmed(10), "  VELKORA.MEN ist unver\xC3\xA4ndert.");
  EXPECT_EQ(s.RowTrimmed(15), "  Ihre Wahl ? (J/N)");
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), kDemoMenu);

  // N drops the changes.
  s.Type("j").Press(keys::F(6)).Type("n");
  s.Run();
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), kDemoMenu);
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung");
  EXPECT_EQ(Log(), "");

  // J goes back into the editor on the same copy, which still holds the euro sign.
  s.Type("j").Press(keys::F(6)).Type("j");
  s.Run();
  EXPECT_EQ(Log(), "second\n");
  EXPECT_EQ(Show(s.ReadFile("VELKORA.MEN")), Show(kDemoMenu + "PREISE   E 5 EUR je Diskette\r\n"));
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung");
}

// A menu source that cannot be replaced (a folder without write rights) stays as it was, the
// dealer reads why, and N drops the changes.
TEST_F(MenuEditor, AMenuSourceThatCannotBeSavedIsToldAndStaysAsItWas) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("ANHANG");
  Editor("anhang", "printf 'TOOLS    T Tools\\r\\n' >> \"$1\"\n");
  fs::permissions(bin_ / "anhang", fs::perms(0755));
  fs::permissions(bin_, fs::perms(0755));
  s.Type("j").Press(keys::F(6));
  ChildRun run = RunInChild(s, [&] {
    if (geteuid() != 0) return false;
    fs::permissions(s.Folder(), fs::perms(0555));
    return setgid(65534) == 0 && setuid(65534) == 0;
  });
  fs::permissions(s.Folder(), fs::perms::owner_all);
  REQUIRE_OR_SKIP(run.code != 77, "root, to become a user without write rights");
  EXPECT_EQ(run.code, 1) << "the keys end at the question";
  EXPECT_NE(run.screen.find("  FEHLER: VELKORA.MEN konnte nicht gespeichert werden.\n"
                            "  Ursache: keine Schreibberechtigung\n"),
            std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find("  VELKORA.MEN ist unver\xC3\xA4ndert."), std::string::npos)
      << run.screen;
  EXPECT_NE(run.screen.find("  Ihre Wahl ? (J/N)"), std::string::npos) << run.screen;
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), kDemoMenu);
}

TEST_F(MenuEditor, ACopyThatCannotBeMadeIsToldWithItsCause) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("NIE");
  Editor("nie", "echo ran > " + (s.Folder() / "editor.log").string() + "\n");
  const char* tmp = getenv("TMPDIR");
  const std::string saved = tmp ? tmp : "";
  setenv("TMPDIR", (s.Folder() / "fehlt").c_str(), 1);
  s.Type("j").Press(keys::F(6));
  s.Run();
  if (tmp) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(s.RowTrimmed(5),
            "  FEHLER: Die Kopie f\xC3\xBCr den Editor kann nicht angelegt werden.");
  EXPECT_EQ(s.RowTrimmed(6), "  Ursache: Datei nicht gefunden");
  EXPECT_EQ(Log(), "") << "no editor without its copy";
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), kDemoMenu);
}

// A menu source of gigabytes (a hole, a wrong file of that name) once took four times its size in
// memory for the editor's copy: it is not copied, and the editor does not run.
TEST_F(MenuEditor, AMenuSourceTooLargeForAnyMenuIsNotCopied) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  fs::resize_file(s.Folder() / "VELKORA.MEN", 2u << 30);
  Parameters("NIE");
  Editor("nie", "echo ran > " + (s.Folder() / "editor.log").string() + "\n");
  s.Type("j").Press(keys::F(6));
  s.Run();
  EXPECT_EQ(s.RowTrimmed(5), "  FEHLER: VELKORA.MEN kann nicht bearbeitet werden.");
  EXPECT_EQ(s.RowTrimmed(6),
            "  Ursache: zu gro\xC3\x9F (2147483648 Bytes, h\xC3\xB6"
            "chstens 16 MB)");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(fs::file_size(s.Folder() / "VELKORA.MEN"), 2u << 30);
}

TEST_F(MenuEditor, AMissingEditorLeavesItsMessageUntilAKey) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("FEHLTNIX");
  s.Type("j").Press(keys::F(6));
  s.Run();  // the script ends while the message waits for its key
  EXPECT_EQ(s.RowTrimmed(5), "  FEHLER: Befehl oder Dateiname nicht gefunden: FEHLTNIX");
  EXPECT_EQ(s.RowTrimmed(7), "  Den Editor stellen Sie mit F2 (Einstellungen) ein.");
  EXPECT_EQ(s.RowTrimmed(9), "  Weiter mit einer Taste ...");
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), kDemoMenu);

  s.Type("j").Press(keys::F(6)).Press(keys::kEnter);
  s.Run();
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung") << "a key ends the message";
}

TEST_F(MenuEditor, AnEditorThatFailsKeepsItsWordsOnTheScreenWithTheHint) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("KAPUTT");
  Editor("kaputt", "echo 'kaputt: no such option' >&2\nexit 2\n");
  s.Type("j").Press(keys::F(6));
  s.Run();
  EXPECT_EQ(s.Display().heldNotice,
            "Der Editor KAPUTT endete mit Fehler 2.\r\n"
            "Den Editor stellen Sie mit F2 (Einstellungen) ein.\r\n"
            "Weiter mit einer Taste ...");
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), kDemoMenu);
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung");
}

TEST_F(MenuEditor, AnEmptyEditorCommandTakesVisualThenEditor) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("");
  const std::string log = (s.Folder() / "editor.log").string();
  Editor("seen-visual", "echo visual \"$@\" >> " + log + "\n");
  Editor("seen-editor", "echo editor \"$@\" >> " + log + "\n");
  setenv("EDITOR", "seen-editor", 1);
  setenv("VISUAL", "seen-visual --wait", 1);
  s.Type("j").Press(keys::F(6));
  s.Run();
  unsetenv("VISUAL");
  s.Type("j").Press(keys::F(6));
  s.Run();
  unsetenv("EDITOR");
  std::string text = Log();
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_EQ(text.rfind("visual --wait /", 0), 0u) << text;
  EXPECT_NE(text.find("\neditor /"), std::string::npos) << text;
  EXPECT_EQ(s.ReadFile("VELKORA.MEN"), kDemoMenu)
      << "an editor that changes nothing writes nothing";
}

// A UTF-8 locale that is named but not installed is a UTF-8 terminal, and its editor gets the
// locale C.UTF-8 that always is, so that it reads and writes the copy as UTF-8.
TEST_F(MenuEditor, WhereTheNamedUtf8LocaleIsMissingTheEditorGetsCUtf8) {
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("LOCALE");
  Editor("locale", "echo \"$LC_ALL\" >> " + (s.Folder() / "editor.log").string() + "\n");
  const char* all = getenv("LC_ALL");
  const std::string saved = all ? all : "";
  setenv("LC_ALL", "xx_XX.UTF-8", 1);
  SetEditorCharsetUtf8(true, true);
  s.Type("j").Press(keys::F(6));
  s.Run();
  SetEditorCharsetUtf8(true, false);
  s.Type("j").Press(keys::F(6));
  s.Run();
  if (all) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(Log(), "C.UTF-8\nxx_XX.UTF-8\n");
}

// The editor's character set by the locale the program found: UTF-8 and C (which says nothing
// of the terminal) get the UTF-8 copy, only C with the editor's locale set; a locale that could
// not be set counts by its name.
TEST(EditorLocale, TheEditorsCharsetFollowsTheLocale) {
  const std::string saved = setlocale(LC_CTYPE, nullptr);
  const char* all = getenv("LC_ALL");
  const std::string savedAll = all ? all : "";
  struct Case {
    const char* locale;
    bool localeSet;
    const char* named;
    bool utf8;
    bool editorInCUtf8;
  } cases[] = {
      {"C.UTF-8", true, "C.UTF-8", true, false},      {"C", true, "C", true, true},
      {"POSIX", true, "POSIX", true, true},           {"C", false, "xx_XX.UTF-8", true, true},
      {"C", false, "xx_XX.ISO-8859-1", false, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
    setenv("LC_ALL", c.named, 1);
    ChooseEditorCharset(c.localeSet);
    EXPECT_EQ(EditorCharsetIsUtf8(), c.utf8) << c.locale << " " << c.named;
    EXPECT_EQ(EditorLocaleIsCUtf8(), c.editorInCUtf8) << c.locale << " " << c.named;
  }
  setlocale(LC_CTYPE, saved.c_str());
  if (all) {
    setenv("LC_ALL", savedAll.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  SetEditorCharsetUtf8(false);
}

TEST(EditorLocale, AUtf8LocaleIsKnownByItsNameInstalledOrNot) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "de_DE", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      // LC_ALL before LC_CTYPE before LANG; an empty one counts as unset
      {"C", "de_DE.UTF-8", "de_DE.UTF-8", false},
      {"", "de_DE.UTF-8", "C", true},
      {nullptr, "POSIX", "de_DE.UTF-8", false},
  };
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const Case& c : cases) {
    const char* values[] = {c.all, c.ctype, c.lang};
    for (std::size_t i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(saved[i].first.c_str(), values[i], 1);
      } else {
        unsetenv(saved[i].first.c_str());
      }
    }
    EXPECT_EQ(LocaleNamedUtf8(), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

// A catalogue without VELKORA.MEN: F6 hands the editor the template (rule lines that explain the
// format, one example menu) on a copy, in a UTF-8 terminal and in any other; VELKORA.MEN is
// written only when the editor saved the copy, and a build of it gives the example menu.
TEST_F(MenuEditor, ANewCatalogueGetsTheTemplateWhichIsWrittenOnlyWhenSaved) {
  const std::string log = (s.Folder() / "editor.log").string();
  Editor("look", "cp \"$1\" " + log + "\n");
  Editor("save", "cp \"$1\" " + log + "\ntouch \"$1\"\n");
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "other terminal");
    SetEditorCharsetUtf8(utf8);
    {
      Session look;
      look.WriteFile("VA004D17.DAT", "A:\r\nLOOK\r\n");
      look.Type("j").Press(keys::F(6));
      look.Run();
      const std::string handed = s.ReadFile("editor.log");
      EXPECT_EQ(handed, utf8 ? TextToEditorUtf8(MenuTemplate()) : MenuTemplate());
      EXPECT_FALSE(look.FileExists("VELKORA.MEN")) << "not saved: no menu source";
      EXPECT_EQ(look.RowTrimmed(5), "              (F 1) = Anleitung");
    }
    Session save;
    save.WriteFile("VA004D17.DAT", "A:\r\nSAVE\r\n");
    save.WriteFile("INFO.TXT", "Info\r\n");
    save.WriteFile("PREISE.TXT", "Preise\r\n");
    save.Type("j").Press(keys::F(6));
    TypeBuildStart(save);
    save.Type("0");
    save.Run();
    EXPECT_EQ(Show(save.ReadFile("VELKORA.MEN")), Show(MenuTemplate()));
    const std::string rule = Cp("─");
    for (const std::string& line : {std::string("INFO     I Informationen zum Angebot")})
      EXPECT_NE(MenuTemplate().find(line), std::string::npos);
    EXPECT_EQ(MenuTemplate().substr(0, rule.size()), rule);
    EXPECT_EQ(MenuCount, 1);
    EXPECT_EQ(Show(RubricList), Show("IInformationen zum Angebot|"));
    EXPECT_EQ(MenuSizes[1], 4);
    EXPECT_EQ(Show(MenuTexts[1]),
              Show("VVersand und Bestellung|PPreisliste|-|@Telefon 0 12 34 / 56 78 90|"));
    EXPECT_EQ(Show(MenuLinks[1][0]), Show(std::string(1, '\x01')));
  }
  SetEditorCharsetUtf8(true);
}

TEST_F(MenuEditor, OutsideAUtf8TerminalTheEditorWorksOnTheFileItself) {
  SetEditorCharsetUtf8(false);
  s.WriteFile("VELKORA.MEN", kDemoMenu);
  Parameters("ARGS");
  Editor("args", "echo \"$@\" > " + (s.Folder() / "editor.log").string() + "\n");
  s.Type("j").Press(keys::F(6));
  s.Run();
  EXPECT_EQ(Log(), (s.Folder() / "VELKORA.MEN").string() + "\n");
}

struct RoundTrip {
  std::string original;
  std::string editedUtf8;
  std::string expected;  // code page 437
};

TEST(EditorCopyText, EveryByteGoesOutAndComesBackAsItWas) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  everyByte += "\r\nlast line without end";
  std::string utf8 = TextToEditorUtf8(everyByte);
  EditedCopy back = TextFromEditorUtf8(utf8, everyByte);
  EXPECT_FALSE(back.changed);
  EXPECT_TRUE(back.lacking.empty());
  EXPECT_EQ(back.text, everyByte);
  EXPECT_EQ(TextToEditorUtf8("a\tb\r\nM\x81"
                             "de\n\xCD"),
            "a\tb\r\nM\xC3\xBC"
            "de\n\xE2\x95\x90");
}

TEST(EditorCopyText, EditedLinesByTheirCharactersUntouchedLinesByTheirBytes) {
  const RoundTrip kCases[] = {
      // a new line typed with the glyph of a picture character and with umlauts
      {"a\r\n", "a\r\n\xE2\x96\xBA Men\xC3\xBC\r\n", "a\r\n\x10 Men\x81\r\n"},
      // LF line ends stay LF, CR LF stay CR LF, line by line as the editor left them
      {"a\r\nb\r\n", "a\r\nb\nc\n", "a\r\nb\nc\n"},
      // a byte-order mark is no character of the text
      {"x\r\n", "\xEF\xBB\xBFx\r\ny\r\n", "x\r\ny\r\n"},
      // NUL stays NUL, also in a line that was edited, and never becomes a blank
      {std::string("n\0l\r\n   \r\n", 10), std::string("n\0l\r\n   \r\nneu\0\r\n", 17),
       std::string("n\0l\r\n   \r\nneu\0\r\n", 17)},
      // a letter in decomposed form, as pasted from a PDF, is the letter
      {"", "fu\xCC\x88r A\xCC\x88rzte\r\n", "f\x81r \x8Erzte\r\n"},
      // non-breaking space is byte 255
      {"", "\xC2\xA0\r\n", "\xFF\r\n"},
      // a copy without any CR (a new file, or saved without its DOS format) gets CR LF back,
      // and its untouched lines are the original's bytes again; a last line without end stays so
      {"", "\xE2\x95\x90 R\nx\n", "\xCD R\r\nx\r\n"},
      {"a\r\n\xCD\r\n", "a\n\xE2\x95\x90\nneu", "a\r\n\xCD\r\nneu"},
  };
  for (const RoundTrip& test : kCases) {
    EditedCopy back = TextFromEditorUtf8(test.editedUtf8, test.original);
    EXPECT_TRUE(back.changed);
    EXPECT_TRUE(back.lacking.empty()) << Show(test.editedUtf8);
    EXPECT_EQ(Show(back.text), Show(test.expected)) << Show(test.editedUtf8);
  }
}

TEST(EditorCopyText, LinesWithCharactersCodePage437LacksAreNumberedAndNothingIsGuessed) {
  EditedCopy back = TextFromEditorUtf8(
      "ok\r\n5 \xE2\x82\xAC\r\n\xE2\x80\x9Equote\xE2\x80\x9C\r\nbroken \xC0\xA4\r\nok\r\n"
      "\xE2\x82\xAC\xCC\x88 c\xCC\x8C u\xCC\x88\r\n"
      "Pfeil \xE2\x86\x92 \xE2\x97\x99 \xE2\x99\xAA \xE2\x96\xBA\r\n",
      "ok\r\n");
  ASSERT_EQ(back.lacking.size(), 5u);
  // the glyphs of Ctrl-Z, LF and CR would end the menu source or the line; ► is a picture
  EXPECT_EQ(back.lacking[4].number, 7);
  EXPECT_EQ(back.lacking[4].text, "Pfeil ? ? ?  ") << "a picture byte shows as a blank here";
  // a mark on no letter, and one code page 437 has no letter for, are lacking too
  EXPECT_EQ(back.lacking[3].number, 6);
  EXPECT_EQ(Cp437ToUtf8(back.lacking[3].text), "?? c? \xC3\xBC");
  EXPECT_EQ(back.lacking[0].number, 2);
  EXPECT_EQ(back.lacking[0].text, "5 ?");
  EXPECT_EQ(back.lacking[1].number, 3);
  EXPECT_EQ(back.lacking[1].text, "?quote?");
  EXPECT_EQ(back.lacking[2].number, 4);
  EXPECT_EQ(back.lacking[2].text, "broken ??");
  EXPECT_TRUE(back.text.empty());
}

}  // namespace
