#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "catalogue_build/kat_record.h"
#include "catalogue_build/text_conversion.h"
#include "catalogue_format/run_length.h"
#include "platform/command/command.h"
#include "platform/dos/drives.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "session.h"

namespace {

std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

// Where two byte strings first differ, for failure messages that stay short.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  if (at == got.size() && at == expected.size()) return "equal";
  return "differ at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + "/" +
         std::to_string(expected.size()) + ": got \"" + Show(got.substr(at, 20)) +
         "\" expected \"" + Show(expected.substr(at, 20)) + "\"";
}

// Runs body once on each path of the encoder, the fastest one selected again afterwards.
template <typename Body>
void OnEachKatPath(Body body) {
  for (KatPath path : AvailableKatPaths()) {
    SCOPED_TRACE(path == KatPath::kPlain ? "plain path" : "SSE2 path");
    ASSERT_TRUE(SelectKatPath(path));
    body();
  }
  SelectKatPath(FastestKatPath());
}

TEST(KatRecord, CleansExpandsAndShortensOneLine) {
  struct Case {
    const char* what;
    std::string line;
    std::string stored;
  } cases[] = {
      {"empty line", "", Bytes({255})},
      {"blanks only", "        ", Bytes({255})},
      {"control bytes only", Bytes({1, 2, 27, 8, 10, 31, 0}), Bytes({255})},
      {"two equal characters stay", "AA", Bytes({65, 65, 255})},
      {"three A", "AAA", Bytes({3, 65, 255})},
      {"31 equal", Repeat('c', 31), Bytes({31, 99, 255})},
      {"32 equal", Repeat('c', 32), Bytes({2, 32, 99, 255})},
      {"100 equals signs cut to 80", Repeat('=', 100), Bytes({2, 80, 61, 255})},
      {"80 small x", Repeat('x', 80), Bytes({2, 80, 120, 255})},
      {"Hallo and five minus", "Hallo-----", Bytes({72, 97, 108, 108, 111, 5, 45, 255})},
      {"runs example", "        AAAA  bb" + Repeat('=', 40),
       Bytes({8, 32, 4, 65, 32, 32, 98, 98, 2, 40, 61, 255})},
      {"TAB at the start", "\tX", Bytes({8, 32, 88, 255})},
      {"TAB after two characters", "ab\tc", Bytes({97, 98, 6, 32, 99, 255})},
      {"TAB at column 8 gives one blank", "abcdefg\tZ", "abcdefg Z" + Bytes({255})},
      {"TAB beyond column 80 loses the rest", Repeat('a', 79) + "\tZ", Bytes({2, 79, 97, 255})},
      {"TABs count among the 80 bytes", Repeat('\t', 10) + Repeat('A', 75), Bytes({255})},
      {"control bytes do not count among the 80", Repeat('\x01', 10) + Repeat('x', 85),
       Bytes({2, 80, 120, 255})},
      {"trailing blanks dropped", "ab   ", Bytes({97, 98, 255})},
      {"national letters and box characters pass", Cp("äöüß╔═╗") + Bytes({127}),
       Cp("äöüß╔═╗") + Bytes({127, 255})},
      {"byte 255 removed", "a" + Bytes({255}) + "b", Bytes({97, 98, 255})},
  };
  OnEachKatPath([&] {
    for (const auto& c : cases) EXPECT_EQ(Show(KatRecord(c.line)), Show(c.stored)) << c.what;
  });
}

// The record as the original makes it: the cleaned line shown on row 23 with the TAB rule of
// the screen, read back, trailing blanks dropped, shortened.
std::string RecordThroughTheScreen(std::string_view line) {
  std::string cleaned;
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 8 || (byte >= 10 && byte <= 31) || byte == 255) continue;
    cleaned += c;
  }
  PutText(23, 1, std::string(80, ' '));
  PutTextTabs(23, 1, cleaned.substr(0, 80));
  std::string shown = ReadScreenText(23, 1, 80);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  ShortenRecord(shown);
  return shown + Bytes({255});
}

TEST(KatRecord, RandomLinesGiveWhatTheScreenPassGives) {
  OnEachKatPath([] {
    Session s;
    std::uint32_t state = 7;
    auto next = [&](std::uint32_t bound) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % bound;
    };
    const std::string alphabet = "\t\t  aab=-" + Cp("äÖ╬") + Bytes({1, 10, 26, 27, 127, 255});
    std::string file;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
      std::string line;
      std::uint32_t length = next(4) == 0 ? next(400) : next(90);
      while (line.size() < length) {
        char c = alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
        line.append(next(5) == 0 ? next(40) + 1 : 1, c);
      }
      std::string viaScreen = RecordThroughTheScreen(line);
      ASSERT_EQ(Show(KatRecord(line)), Show(viaScreen)) << Show(line);
      // The same line in a source file, where LF and Ctrl-Z have their DOS meaning, is left out.
      if (line.find_first_of(Bytes({10, 26})) == std::string::npos) {
        file += line + "\r\n";
        expected += viaScreen;
      }
    }
    s.WriteFile("ZUFALL.TXT", file);
    s.Press(keys::kEnter);  // the notice of the lines cut at 80 columns
    s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
    EXPECT_EQ(FirstDifference(s.ReadFile("001.KAT"), expected), "equal");
  });
}

TEST(ZeroPad4, FourDigitsWithLeadingZeros) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {{0, "0000"},   {1, "0001"},    {42, "0042"},
               {300, "0300"}, {9999, "9999"}, {12345, "2345"}};
  for (const auto& c : cases) EXPECT_EQ(ZeroPad4(c.number), c.text) << c.number;
}

TEST(ListedName, TakesFileLinesAndSkipsHeadingsAndSummaries) {
  struct Case {
    const char* line;
    const char* name;  // nullptr: not a file line
  } cases[] = {
      {"INFO     TXT        29 12-30-26   4:14a", "INFO"},
      {"INFO", "INFO"},
      {" Volume in drive C has no label", nullptr},
      {" Directory of C:\\", nullptr},
      {"", nullptr},
      {"        3 file(s)           87 bytes", nullptr},
      {"\tINFO TXT", nullptr},
      {"\x01INFO", nullptr},
  };
  for (const auto& c : cases) {
    auto name = ListedName(c.line);
    EXPECT_EQ(name.has_value(), c.name != nullptr) << c.line;
    if (name && c.name) {
      EXPECT_EQ(*name, c.name) << c.line;
    }
  }
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
  return text;
}

// text (64 bytes) as often as fills 64 KiB.
std::string Repeat64KiB(const std::string& text) {
  std::string bytes;
  for (int i = 0; i < 1024; ++i) bytes += text;
  return bytes;
}

std::string Records(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += KatRecord("Zeile " + std::to_string(i));
  return bytes;
}

TEST(ConvertTextFiles, WholeFilesFollowTheDosLineRules) {
  struct Case {
    const char* what;
    std::string source;
    std::string kat;
    const char* count;
  } cases[] = {
      {"three-line example", "Titel\r\n\r\n====          Ende\r\n",
       Bytes({84, 105, 116, 101, 108, 255, 255, 4, 61, 10, 32, 69, 110, 100, 101, 255}), " 3"},
      {"empty file", "", "", " 0"},
      {"last line without line end", "x", Bytes({120, 255}), " 1"},
      {"CR alone ends a line", "a\rb\r", Bytes({97, 255, 98, 255}), " 2"},
      {"LF alone joins two lines", "a\nb\r\n", Bytes({97, 98, 255}), " 1"},
      {"Ctrl-Z after line 10", Lines(10) + "\x1a" + "mehr\r\n", Records(10), " 10"},
      {"Ctrl-Z first",
       "\x1a\x1a"
       "a\r\n",
       "", " 0"},
      {"Ctrl-Z first in the second read block of 64 KiB",
       Repeat64KiB("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n") + "\x1a" +
           "mehr\r\n",
       Repeat64KiB(Bytes({2, 62, 'x', 255})).substr(0, 1024 * 4), " 1024"},
      {"Ctrl-Z inside a line",
       "ab\x1a"
       "cd\r\n",
       Bytes({97, 98, 255}), " 1"},
      {"5001 lines give 5000 records", Lines(5001), Records(5000), " 5000"},
      {"byte 255 in the source", "a" + Bytes({255}) + "b\r\n", Bytes({97, 98, 255}), " 1"},
      {"a long line of control bytes before its text",
       Repeat('\x01', 200000) + "Hallo\r\n" + Repeat('y', 300000) + "\r\n",
       "Hallo" + Bytes({255, 2, 80, 121, 255}), " 2"},
  };
  for (const auto& c : cases) {
    Session s;
    s.WriteFile("INFO.TXT", c.source);
    s.Press(keys::kEnter);  // for the notice of a LF alone, where there is one
    bool complete = false;
    s.Call([&] { complete = ConvertTextFiles(); });
    EXPECT_TRUE(complete) << c.what;
    EXPECT_EQ(FileCount, 1) << c.what;
    EXPECT_EQ(FileTable[1][0], "INFO") << c.what;
    EXPECT_EQ(FileTable[1][1], "001") << c.what;
    EXPECT_EQ(FileTable[1][2], c.count) << c.what;
    EXPECT_TRUE(s.FileExists("001.KAT")) << c.what;
    EXPECT_EQ(FirstDifference(s.ReadFile("001.KAT"), c.kat), "equal") << c.what;
    EXPECT_FALSE(s.FileExists("VELKORA.DIR")) << c.what;
  }
}

TEST(ConvertTextFiles, NumbersFilesInListingOrderAndEndsOnTheClosingMessage) {
  Session s;
  s.WriteFile("zubehoer.txt", "Z\r\n");
  s.WriteFile("ANGEBOT.TXT", "A\r\nB\r\n");
  s.WriteFile("INFO.TXT", "I\r\n");
  s.WriteFile("NOTIZ.DOC", "not listed\r\n");
  SetColour(14, 5);
  Locate(9, 1);
  s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
  ASSERT_EQ(FileCount, 3);
  const char* expected[4][3] = {
      {}, {"ANGEBOT", "001", " 2"}, {"INFO", "002", " 1"}, {"ZUBEHOER", "003", " 1"}};
  for (int n = 1; n <= 3; ++n)
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(FileTable[n][column], expected[n][column]) << n << "," << column;
  EXPECT_EQ(s.ReadFile("003.KAT"), "Z" + Bytes({255}));
  EXPECT_EQ(s.RowTrimmed(1), "");
  EXPECT_EQ(s.RowTrimmed(2), "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
  EXPECT_EQ(s.RowTrimmed(3), "");
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.Attribute(2, 1), 5 * 16 + 14);
}

// Rows 21 to 24 of every frame presented, with the colours of their first and last cells.
class FrameRecorder : public Display {
 public:
  struct Frame {
    std::array<std::string, 4> rows;  // rows 21 to 24, as code page 437
    int firstAttribute = 0;           // of row 21, column 1
    int lastAttribute = 0;            // of row 24, column 80
  };
  void Present(const VideoMemory& video) override {
    Frame frame;
    for (int row = 21; row <= 24; ++row)
      for (int column = 1; column <= kScreenColumns; ++column)
        frame.rows[static_cast<std::size_t>(row - 21)] +=
            static_cast<char>(video.At(row, column).character);
    frame.firstAttribute = video.At(21, 1).attribute;
    frame.lastAttribute = video.At(24, 80).attribute;
    frames.push_back(frame);
  }
  void Beep() override {}
  // The frames of the conversion: those with the rule of row 22.
  std::vector<Frame> ConversionFrames() const {
    std::vector<Frame> shown;
    for (const Frame& frame : frames)
      if (frame.rows[1] == std::string(80, '-')) shown.push_back(frame);
    return shown;
  }
  std::vector<Frame> frames;
};

TEST(ConvertTextFiles, AFrameShowsTheTextWithItsCountersBeforeTheNextIsBegun) {
  Session s;
  s.WriteFile("INFO.TXT", "eins\r\nzwei\r\ndrei\r\n");
  s.WriteFile("LEER.TXT", "");
  SetColour(14, 5);
  FrameRecorder recorder;
  InstallDisplay(&recorder);
  // The display's pace allows a frame as the first text is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
  InstallDisplay(&s.Display());
  auto frames = recorder.ConversionFrames();
  ASSERT_FALSE(frames.empty());
  const FrameRecorder::Frame& frame = frames.front();
  const std::string& row21 = frame.rows[0];
  EXPECT_EQ(row21.substr(0, 19), "QUELLE...[INFO.TXT]");
  EXPECT_EQ(row21.substr(24, 12), "Lade Satz: 3");
  EXPECT_EQ(row21.substr(40, 18), "/ ZIEL...[001.KAT]");
  EXPECT_EQ(row21.substr(59), "Schreibe Satz: 3    " + std::string(1, ' '));
  // The last record written.
  EXPECT_EQ(frame.rows[2], "drei" + std::string(76, ' '));
  EXPECT_EQ(frame.rows[3], std::string(80, ' '));
  EXPECT_EQ(frame.firstAttribute, 5 * 16 + 14);
  EXPECT_EQ(frame.lastAttribute, 5 * 16 + 14);
  // A frame of the empty text, if the pace allowed one, names it with no counter of records.
  for (const auto& later : frames) {
    if (later.rows[0].find("LEER") == std::string::npos) continue;
    EXPECT_EQ(later.rows[0], "QUELLE...[LEER.TXT]" + std::string(21, ' ') + "/ ZIEL...[002.KAT]" +
                                 std::string(22, ' '));
    EXPECT_EQ(later.rows[2], std::string(80, ' '));
  }
  EXPECT_EQ(FileCount, 2);
}

TEST(ConvertTextFiles, SkipsListedNamesThatAreNoFilesAndEndsWithNoFiles) {
  Session s;
  std::filesystem::create_directory(s.Folder() / "ORDNER.TXT");
  s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
  EXPECT_EQ(FileCount, 0);
  EXPECT_FALSE(s.FileExists("001.KAT"));
  EXPECT_EQ(s.RowTrimmed(2), "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
}

TEST(ConvertTextFiles, TextsThatAreAllLeftOutMakeNoCatalogue) {
  Session s;
  s.WriteFile("viel zu lang.txt", "x\r\n");
  s.Press(keys::kEnter);
  s.Call([] { EXPECT_FALSE(ConvertTextFiles()); });
  EXPECT_EQ(FileCount, 0);
  EXPECT_FALSE(s.FileExists("001.KAT"));
  EXPECT_EQ(s.RowTrimmed(2), "Keine [.TXT] Datei konnte umgeformt werden.");
  EXPECT_EQ(s.RowTrimmed(5), "  viel zu lang.txt: kein DOS-Dateiname (8.3)");
}

TEST(ConvertTextFiles, ASecondBuildWithFewerFilesLeavesTheHigherKatFilesInPlace) {
  Session s;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
    s.WriteFile(name, std::string(name) + "\r\n");
  s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
  std::filesystem::remove(s.Folder() / "A.TXT");
  s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
  EXPECT_EQ(FileCount, 2);
  EXPECT_EQ(FileTable[1][0], "B");
  EXPECT_EQ(s.ReadFile("001.KAT"), "B.TXT" + Bytes({255}));
  EXPECT_EQ(s.ReadFile("002.KAT"), "C.TXT" + Bytes({255}));
  EXPECT_EQ(s.ReadFile("003.KAT"), "C.TXT" + Bytes({255}));
}

TEST(ConvertTextFiles, StopsAt300FilesAndSaysHowManyWereLeftOutUntilReturn) {
  Session s;
  for (int i = 1; i <= 303; ++i) s.WriteFile("F" + ZeroPad4(i) + ".TXT", "x\r\n");
  EXPECT_THROW(s.Call([] { ConvertTextFiles(); }), ScriptEnded);
  EXPECT_EQ(s.RowTrimmed(2), "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
  EXPECT_EQ(s.RowTrimmed(4), "Höchstens 300 Dateien: 3 [.TXT] Dateien sind nicht umgeformt.");
  EXPECT_EQ(s.RowTrimmed(6), "Weiter mit RETURN...");
  s.Type("x").Press(keys::kEnter);
  s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(FileCount, 300);
  EXPECT_EQ(FileTable[300][0], "F0300");
  EXPECT_TRUE(s.FileExists("300.KAT"));
  EXPECT_FALSE(s.FileExists("301.KAT"));
  // Then the closing message alone, where the comparison table asks below it.
  EXPECT_EQ(s.RowTrimmed(2), "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
  EXPECT_EQ(s.RowTrimmed(4), "");
  EXPECT_EQ(s.CursorRow(), 4);
}

TEST(ConvertTextFiles, AKatFileThatCannotBeWrittenIsNamedAndFailsTheBuild) {
  Session s;
  s.WriteFile("A.TXT", "a\r\n");
  s.WriteFile("B.TXT", "b\r\n");
  s.WriteFile("C.TXT", "c\r\n");
  std::filesystem::create_directory(s.Folder() / "002.KAT");  // no file can be made there
  s.Type("x").Press(keys::kEnter);
  bool complete = true;
  s.Call([&] { complete = ConvertTextFiles(); });
  EXPECT_FALSE(complete);
  EXPECT_EQ(s.Keys().Remaining(), 0u);
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(s.RowTrimmed(2), "Die Datei C:\\002.KAT konnte nicht vollständig geschrieben werden.");
  EXPECT_EQ(s.RowTrimmed(4), "Es werden keine Disketten erstellt.");
  EXPECT_EQ(s.RowTrimmed(6), "Weiter mit RETURN...");
  EXPECT_EQ(s.ReadFile("001.KAT"), "a" + Bytes({255}));
  EXPECT_FALSE(s.FileExists("003.KAT"));
  EXPECT_FALSE(s.FileExists("VELKORA.DIR"));
}

TEST(ConvertTextFiles, AFullDiskLeavesNoShortKatFile) {
  Session s;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Zeile " + std::to_string(i) + " ohne Wiederholung\r\n";
  s.WriteFile("INFO.TXT", text);
  MountDrive('C', std::make_unique<FolderDrive>(s.Folder(), text.size() + 400));
  s.Press(keys::kEnter);
  bool complete = true;
  s.Call([&] { complete = ConvertTextFiles(); });
  EXPECT_FALSE(complete);
  EXPECT_EQ(s.RowTrimmed(2), "Die Datei C:\\001.KAT konnte nicht vollständig geschrieben werden.");
  EXPECT_FALSE(s.FileExists("001.KAT"));
}

}  // namespace

namespace {

TEST(ReadListing, TakesOnlyAWholeListing) {
  Session s;
  for (const char* name : {"A.TXT", "BB.TXT", "CCC.TXT"}) s.WriteFile(name, "x\r\n");
  s.Call([] { RunShell("DIR C:\\*.TXT > C:\\WHOLE.DIR"); });
  const std::string whole = s.ReadFile("WHOLE.DIR");
  std::vector<std::string> names;
  ASSERT_TRUE(ReadListing("C:\\WHOLE.DIR", names)) << whole;
  EXPECT_EQ(names, (std::vector<std::string>{"A", "BB", "CCC"}));
  // Cut anywhere before its last line end, it is no listing.
  for (std::size_t cut = 0; cut + 2 < whole.size(); ++cut) {
    s.WriteFile("CUT.DIR", whole.substr(0, cut));
    names.clear();
    EXPECT_FALSE(ReadListing("C:\\CUT.DIR", names)) << Show(whole.substr(0, cut));
  }
  struct Case {
    const char* what;
    std::string listing;
    bool whole;
  } cases[] = {
      {"no file",
       "\r\n Volume in drive C has no label\r\n Directory of C:\\\r\n\r\nFile not found\r\n", true},
      {"a message instead", "Invalid drive\r\n", false},
      {"a file line missing", whole.substr(0, whole.find("BB ")) + whole.substr(whole.find("CCC ")),
       false},
      {"no such file", "", false},
  };
  for (const auto& c : cases) {
    names.clear();
    if (c.listing.empty()) {
      EXPECT_FALSE(ReadListing("C:\\NONE.DIR", names)) << c.what;
      continue;
    }
    s.WriteFile("CASE.DIR", c.listing);
    EXPECT_EQ(ReadListing("C:\\CASE.DIR", names), c.whole) << c.what;
    EXPECT_TRUE(names.empty() || !c.whole) << c.what;
  }
}

}  // namespace
