/*
 * Checks that a built control file and KAT files can be read back and described as text. The
 * fixture builds the demo catalogue in a session's folder and keeps the bytes of VELKORA.ASS in
 * memory for the decoder, while the velkora-dump tests run the program on the files in that
 * folder. The last two tests need no build and feed hand-made bytes to the KAT description and the
 * run expansion.
 */
#include "catalogue_format/catalogue_decoder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "host_tools.h"
#include "platform/text/cp437.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// The demo dealer's folder, converted and with its control file written, as a build leaves it.
class DemoBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in BuildDemo only leaves that function; the macro makes SetUp return as
    // well, and the test body is then not run.
    ASSERT_NO_FATAL_FAILURE(BuildDemo(session_));
    control_ = session_.ReadFile("VELKORA.ASS");
  }

  Session session_;
  std::string control_;
};

TEST_F(DemoBuild, DecodesIntoTwelveCompleteSections) {
  DecodedControlFile decoded = DecodeControlFile(control_);
  ASSERT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.sections.size(), 12u);
  // A zero, as for sections 3 and 5, means the record count is not compared; completeness is still
  // checked.
  const std::size_t fixedCounts[] = {19, 10, 0, 2, 0, 7, 4, 16, 6, 9, 1, 1};
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_TRUE(decoded.sections[i].complete) << "section " << i + 1;
    if (fixedCounts[i] != 0) {
      EXPECT_EQ(decoded.sections[i].records.size(), fixedCounts[i]) << "section " << i + 1;
    }
  }
  // Three rubrics in the demo menu source.
  EXPECT_EQ(static_cast<unsigned char>(decoded.sections[2].records[0].bytes[0]), 3);
  EXPECT_EQ(decoded.sections[11].records[0].bytes,
            std::string(static_cast<std::size_t>(FileCount) + 1, '\x01'));
}

TEST_F(DemoBuild, DescriptionShowsTextsNumbersAndLinksReadably) {
  std::string text = DescribeControlFile(control_);
  const char* expected[] = {
      "Abschnitt 1: Kunden-Adresse und Druckersteuerung (19 Sätze)",
      "  Satz 1.11 (#11): Bytes 1 1 1 1 1 1 1 1 1 25\n",
      "Abschnitt 3: Rubriken- und Dateimenüs",
      "Abschnitt 8: Tastentabelle (16 Sätze)\n  Satz 8.1 (#",
      "): Taste 13 0 \"RETURN\"\n",
      "Taste 0 72 \"↑\"\n",
      "\"ENDBETRAG∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙  = ######.## DM\"",
      "Abschnitt 11: Festes Logo (1 Satz)",
      "Abschnitt 12: Diskettenzuordnung (1 Satz)",
      "vollständig: 12 Abschnitte\n",
  };
  // Each piece is searched from the start of the text, so their order is not checked. The entry
  // for record 8.1 is split around its running number, which may therefore be any value.
  for (const char* piece : expected)
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  EXPECT_NE(text.find("Datei 1 (001.KAT)"), std::string::npos);
}

TEST_F(DemoBuild, EveryTruncatedFileIsReportedIncompleteWithoutACrash) {
  // Stops one byte short of the whole file, so even a missing last byte must be noticed. The
  // description's result is dropped: that call only has to return.
  for (std::size_t length = 0; length < control_.size(); ++length) {
    std::string_view part(control_.data(), length);
    EXPECT_FALSE(DecodeControlFile(part).complete) << length << " bytes";
    DescribeControlFile(part);
  }
  // A record too many is reported too.
  EXPECT_FALSE(DecodeControlFile(control_ + Bytes({255})).complete);
}

TEST_F(DemoBuild, VelkoraDumpPrintsTheControlFileAndAKatFile) {
  fs::path tool = fs::path(VELKORA_BINARY_DIR) / "velkora-dump";
  REQUIRE_OR_SKIP(fs::exists(tool), "velkora-dump (not built)");
  fs::path out = session_.Folder() / "dump.out";
  std::string command =
      tool.string() + " " + (session_.Folder() / "VELKORA.ASS").string() + " > " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(printed.find("vollständig: 12 Abschnitte"), std::string::npos) << printed;
  // The redirection empties dump.out first, so the second read sees only the output for the KAT
  // file.
  command = tool.string() + " " + (session_.Folder() / "001.KAT").string() + " > " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream kat(out);
  printed.assign((std::istreambuf_iterator<char>(kat)), std::istreambuf_iterator<char>());
  EXPECT_NE(printed.find("KAT-Datei: "), std::string::npos) << printed;
}

// A file of gigabytes once took six times its size in memory (18.9 GB for 3 GB of zeros) and a
// minute: only its first 16 MB are described, the description says so, and the status is 1.
TEST_F(DemoBuild, VelkoraDumpDescribesOnlyTheStartOfAHugeFile) {
  fs::path tool = fs::path(VELKORA_BINARY_DIR) / "velkora-dump";
  REQUIRE_OR_SKIP(fs::exists(tool), "velkora-dump (not built)");
  fs::path out = session_.Folder() / "dump.out";
  fs::path kat = session_.Folder() / "001.KAT";
  // The shift is done in uintmax_t because 3 << 30 = 3221225472 does not fit a 32-bit int.
  fs::resize_file(kat, std::uintmax_t{3} << 30);  // the records, then a hole of zeros
  std::string command = tool.string() + " " + kat.string() + " > " + out.string();
  int status = std::system(command.c_str());
  // The exit status is meaningful only if the shell ended normally, hence the assertion before it
  // is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(out);
  std::string first, note;
  std::getline(in, first);
  std::getline(in, note);
  EXPECT_EQ(note,
            "** Die Datei hat 3221225472 Bytes; beschrieben sind nur die ersten 16777216. **");
  // 64 MB is four times the 16 MB described, so zeros may not grow into long text in the output
  // either.
  EXPECT_LT(fs::file_size(out), 64u << 20);
}

TEST(KatDescription, RecordsWithRunsExpanded) {
  // The whole-file example of the conversion: Titel, an empty line, ==== and Ende.
  std::string kat =
      Bytes({84, 105, 116, 101, 108, 255, 255, 4, 61, 10, 32, 69, 110, 100, 101, 255});
  // After "Titel", 255 ends record 1 and the next 255 ends an empty record 2. In record 3, 4 61
  // gives "====" and 10 32 gives ten spaces, so the 10 is a count and not a line feed.
  EXPECT_EQ(DescribeKatFile(kat),
            "KAT-Datei: 16 Bytes, 3 Sätze\n  Satz 1: \"Titel\"\n  Satz 2: \"\"\n"
            "  Satz 3: \"====          Ende\"\n");
  // 2 80 120 expands to 80 times 'x', but no 255 follows, so it counts as zero records and is
  // shown as a remainder.
  EXPECT_EQ(DescribeKatFile(Bytes({2, 80, 120})),
            "KAT-Datei: 3 Bytes, 0 Sätze\n** 3 Bytes ohne Satzende am Schluss: \"" +
                std::string(80, 'x') + "\" **\n");
}

// In the first case 8 32 gives eight spaces, 4 65 gives "AAAA", 32 32 98 98 stand for themselves,
// and 2 40 61 gives forty '='. A 2 thus takes its count from the next byte, while the 8 and the 4
// are counts themselves.
TEST(ExpandRuns, DecodesStrictlyFromLeftToRight) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {Bytes({8, 32, 4, 65, 32, 32, 98, 98, 2, 40, 61}), "        AAAA  bb" + std::string(40, '=')},
      {Bytes({2, 80, 120}), std::string(80, 'x')},
      {Bytes({3, 2}), Bytes({2, 2, 2})},  // a count's character is never a marker
      {Bytes({2, 3}), Bytes({2, 3})},     // cut short: kept as it is
      {Bytes({31}), Bytes({31})},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(ExpandRuns(c.bytes)), Show(c.text)) << Show(c.bytes);
}

}  // namespace
