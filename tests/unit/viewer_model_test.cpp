// What the viewer reads from the bytes a build writes: the menus of section 3 and KAT records.
#include <gtest/gtest.h>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "session.h"
#include "viewer/catalogue_model.h"

namespace {

TEST(ViewerModel, KatFileOfThreeLinesReadsBackAsTheCleanedText) {
  // 255 ends a line, so two in a row give the empty one. A small byte is a run length followed by
  // the character: 4, 61 is "====" and 10, 32 is ten blanks.
  const std::string kat =
      Bytes({84, 105, 116, 101, 108, 255, 255, 4, 61, 10, 32, 69, 110, 100, 101, 255});
  // Starts as true, so that the check below proves ReadKatFile clears it for a sound file.
  bool damaged = true;
  EXPECT_EQ(ReadKatFile(kat, &damaged),
            (std::vector<std::string>{"Titel", "", "====          Ende"}));
  EXPECT_FALSE(damaged);
  // Long runs, a run of the picture byte, and an empty file.
  EXPECT_EQ(ReadKatFile(Bytes({2, 80, 120, 255}), &damaged),
            std::vector<std::string>{std::string(80, 'x')});
  EXPECT_EQ(ReadKatFile("", &damaged), std::vector<std::string>{});
  EXPECT_FALSE(damaged);
}

TEST(ViewerModel, KatFileThatBreaksTheRulesIsMarkedDamagedAndStaysReadable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Each case still returns text: a run of 200 stops at column 80, and control bytes turn into
  // blanks, one for each place they fill.
  const std::vector<Case> cases = {
      {"no terminator at the end", "Hallo", {"Hallo"}},
      {"run beyond 80 columns", Bytes({2, 200, 65, 255}), {std::string(80, 'A')}},
      {"run of a control byte", Bytes({5, 9, 255}), {"     "}},
      {"bytes 0 and 1", Bytes({0, 1, 65, 255}), {"  A"}},
  };
  for (const Case& test : cases) {
    bool damaged = false;
    EXPECT_EQ(ReadKatFile(test.bytes, &damaged), test.lines) << test.name;
    EXPECT_TRUE(damaged) << test.name;
  }
}

// The menu source of eight lines with INFO, SPIELE and TOOLS converted and no file PREISE.
TEST(ViewerModel, MenusOfTheBuildWithLinksSeparatorsAndNamesWithoutFile) {
  Session session;
  for (const char* name : {"INFO.TXT", "SPIELE.TXT", "TOOLS.TXT"})
    session.WriteFile(name, "Text\r\n");
  // The name starts in column 1, the hotkey stands in column 10 and the text from column 12. The
  // line after "═" gives the rubric and the title of its menu; the lines up to the next "═" are
  // its entries.
  session.WriteFile("VELKORA.MEN",
                    Cp("═\r\nINFO     I Informationen zum Angebot\r\nPREISE   P Preisliste\r\n"
                       "         -\r\nSPIELE   S Spiele\r\n═\r\n         A Anwendungen\r\n"
                       "TOOLS    T Werkzeuge\r\n"));
  ASSERT_TRUE(ConvertTextFiles());
  ASSERT_TRUE(WriteControlFile());
  Catalogue catalogue;
  // An empty string means success.
  ASSERT_EQ(ReadControlFile(session.ReadFile("VELKORA.ASS"), catalogue), "");
  ASSERT_EQ(catalogue.rubrics.size(), 2u);
  EXPECT_EQ(catalogue.rubrics[0].hotkey, 'I');
  EXPECT_EQ(catalogue.rubrics[0].text, "Informationen zum Angebot");
  EXPECT_EQ(catalogue.rubrics[1].text, "Anwendungen");
  ASSERT_EQ(catalogue.menus.size(), 2u);
  const FileMenu& first = catalogue.menus[0];
  EXPECT_EQ(first.title.link, Bytes({1}));
  ASSERT_EQ(first.entries.size(), 3u);
  EXPECT_EQ(first.entries[0].text, "Preisliste");
  // A name without a converted file stays in the link as text, and no KAT file belongs to it. The
  // links of converted files hold one byte instead, their number: 1 for INFO, 2 for SPIELE, 3 for
  // TOOLS.
  EXPECT_EQ(first.entries[0].link, "PREISE");
  EXPECT_EQ(KatFileName(first.entries[0].link), "");
  EXPECT_EQ(first.entries[1].kind, MenuEntry::Kind::kSeparator);
  EXPECT_EQ(first.entries[1].text, "-");
  EXPECT_EQ(first.entries[2].link, Bytes({2}));
  EXPECT_EQ(KatFileName(first.entries[2].link), "002.KAT");
  const FileMenu& second = catalogue.menus[1];
  // The title "Anwendungen" has no name before it in the source, so there is nothing to link to.
  EXPECT_EQ(second.title.link, "");
  ASSERT_EQ(second.entries.size(), 1u);
  EXPECT_EQ(second.entries[0].hotkey, 'T');
  EXPECT_EQ(second.entries[0].link, Bytes({3}));
  // The placeholder disk map: every file on diskette 1 of 1.
  EXPECT_EQ(catalogue.diskOfFile, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(catalogue.diskCount, 1);
  EXPECT_EQ(DiskOfLink(catalogue, Bytes({3})), 1);
}

}  // namespace
