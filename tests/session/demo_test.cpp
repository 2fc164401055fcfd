// The bundled demo catalogue folder: the rules its files must keep so that the editor, the build
// and the catalogue program take them as a dealer's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/console/keyboard.h"
#include "platform/text/runtime.h"
#include "session.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

namespace {

namespace fs = std::filesystem;

// The path comes from the build's VELKORA_SOURCE_DIR, so the tests read the demo files in the
// source tree itself; they only read there, and a session gets copies.
fs::path DemoFolder() {
  return fs::path(VELKORA_SOURCE_DIR) / "demo";
}

// Binary mode keeps CR LF and the high bytes as they are on disk. A file that cannot be opened
// gives an empty string and no error, so callers need a check that an empty file fails, such as a
// line count.
std::string ReadDemoFile(const std::string& name) {
  std::ifstream in(DemoFolder() / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits bytes into lines that each end in CR LF; false on a lone CR or LF or a missing end.
bool SplitCrLfLines(std::string_view bytes, std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    // A LF met here stands alone: the LF of a good pair is skipped together with its CR below.
    if (c == '\n') return false;
    if (c == '\r') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return false;
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    line += c;
  }
  // Text left over means the last line has no CR LF. Empty input is true with no lines; after
  // false, lines holds only those before the fault.
  return line.empty();
}

// Columns a line takes with TAB stops every 8 columns, as the conversion expands it.
std::size_t ExpandedWidth(std::string_view line) {
  std::size_t column = 0;
  // A TAB takes at least one column: from column 5 it goes to 8, from column 8 to 16.
  for (char c : line) column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

// True when bytes with the high bit form valid UTF-8 sequences throughout: a sign that a file was
// saved as UTF-8 instead of code page 437 (whose umlauts alone are never valid UTF-8).
bool LooksLikeUtf8(std::string_view bytes) {
  bool anyHigh = false;
  for (std::size_t i = 0; i < bytes.size();) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    // The number of bytes that must follow this lead byte. A continuation byte without a lead (80h
    // to BFh), where code page 437 has most of its umlauts, gives -1 and settles that the text is
    // not UTF-8.
    int follow = lead < 0x80             ? 0
                 : (lead & 0xE0) == 0xC0 ? 1
                 : (lead & 0xF0) == 0xE0 ? 2
                 : (lead & 0xF8) == 0xF0 ? 3
                                         : -1;
    if (follow < 0) return false;
    if (follow > 0) anyHigh = true;
    for (int k = 1; k <= follow; ++k) {
      // A sequence cut off by the end of the text counts against UTF-8 just as a wrong byte inside
      // it does.
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
        return false;
    }
    i += static_cast<std::size_t>(follow) + 1;
  }
  // Plain ASCII gives false, since it is the same in both encodings and says nothing about how the
  // file was saved.
  return anyHigh;
}

// The cast matters where char is signed: 225 becomes -31 there, as does the same byte in the text,
// so the two still match.
bool HasByte(std::string_view text, int byte) {
  return text.find(static_cast<char>(byte)) != std::string_view::npos;
}

std::size_t LongestRun(std::string_view line) {
  std::size_t longest = 0;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t k = 1;
    while (i + k < line.size() && line[i + k] == line[i]) ++k;
    if (line[i] != ' ' && line[i] != '\t') longest = std::max(longest, k);
    // Going on behind the whole run means that no run is measured again from its middle.
    i += k;
  }
  return longest;
}

// Every *.TXT of the demo folder, whatever the case of its name, since DOS sees them all.
std::vector<std::string> DemoTextNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(DemoFolder())) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && UpperAscii(entry.path().extension().string()) == ".TXT")
      names.push_back(name);
  }
  // A directory iterator promises no order; sorting keeps the messages and the joined texts the
  // same on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

// A function that returns a value cannot use ASSERT, so a bad line end is reported but the lines
// found so far still come back. Callers assert the count of 191 before they index.
std::vector<std::string> ParameterFileLines() {
  std::vector<std::string> lines;
  EXPECT_TRUE(SplitCrLfLines(ReadDemoFile(kParameterFileName), lines))
      << "every line of the parameter file ends in CR LF";
  return lines;
}

TEST(DemoCatalogue, TextFilesAreCodePage437WithCrLfAndFitTheConversion) {
  const auto names = DemoTextNames();
  // The lower bound also keeps the loop below from passing because it found nothing to check.
  ASSERT_GE(names.size(), 5u);
  ASSERT_LE(names.size(), 300u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsValidDosName(name) && name == UpperAscii(name)) << "an 8.3 name in capitals";
    const std::string bytes = ReadDemoFile(name);
    EXPECT_FALSE(LooksLikeUtf8(bytes)) << "saved as UTF-8, not code page 437";
    std::vector<std::string> lines;
    // The line checks need a complete split, so the first text with a bad line end stops the test
    // and later texts are not looked at.
    ASSERT_TRUE(SplitCrLfLines(bytes, lines)) << "a line does not end in CR LF";
    EXPECT_GT(lines.size(), 10u);
    EXPECT_LE(lines.size(), 5000u);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      // Bytes are compared unsigned, because as signed characters the umlauts would be below 32
      // and count as control codes. Byte 255 is barred since the conversion itself writes it into
      // the KAT file: "x" and CR LF become "x" and 255.
      bool clean = std::none_of(line.begin(), line.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte < 32 && byte != '\t') || byte == 127 || byte == 255;
      });
      EXPECT_TRUE(clean) << "line " << n + 1 << ": " << Show(line);
      // The limit is on columns, not bytes: nine TABs and six letters are 15 bytes but already 78
      // columns.
      EXPECT_LE(ExpandedWidth(line), 78u) << "line " << n + 1 << ": " << Show(line);
    }
  }
}

// The texts are joined first, so each feature has to occur somewhere in the folder, not in every
// text. The bytes are decimal code page 437 values.
TEST(DemoCatalogue, TextsShowUmlautsBoxCharactersTabsAndRuns) {
  std::string all;
  for (const std::string& name : DemoTextNames()) all += ReadDemoFile(name);
  struct Feature {
    const char* what;
    std::vector<int> bytes;
  };
  const Feature features[] = {
      {"umlauts and sharp s", {132, 148, 129, 142, 153, 154, 225}},
      {"single box lines", {218, 196, 191, 179, 192, 217}},
      {"double box lines", {201, 205, 187, 186, 200, 188}},
      {"TAB", {9}},
  };
  for (const Feature& feature : features) {
    for (int byte : feature.bytes)
      EXPECT_TRUE(HasByte(all, byte)) << feature.what << ": byte " << byte << " missing";
  }
  // Runs of 3 to 31 and of 32 and more equal characters take the two run codes of a KAT record.
  std::vector<std::string> lines;
  // Joining the files keeps their lines apart only while each file ends in CR LF, which the test
  // above checks text by text.
  SplitCrLfLines(all, lines);
  bool shortRun = false, longRun = false;
  for (const std::string& line : lines) {
    // Only the longest run of a line counts: a line with runs of 5 and 40 shows the long form
    // alone, so the short one needs a line of its own.
    std::size_t run = LongestRun(line);
    shortRun = shortRun || (run >= 3 && run <= 31);
    longRun = longRun || run >= 32;
  }
  EXPECT_TRUE(shortRun && longRun);
}

TEST(DemoCatalogue, ParameterFileHas190CleanValuesTheEndMarkAndTheFreshInstallationMark) {
  const auto lines = ParameterFileLines();
  // 190 values and the end mark. The count must hold before lines[190] may be read; line n of the
  // file is lines[n - 1].
  ASSERT_EQ(lines.size(), 191u);
  EXPECT_EQ(lines[190], "***ENDE***");
  // The first start replaces this whole line with the target drive when the answer is J, as the
  // last test here shows.
  EXPECT_EQ(lines[0].substr(0, 1), "@");
  for (int n = 1; n <= kParameterLines; ++n) {
    const std::string& value = lines[n - 1];
    // A "|" closes each entry in the lists of the control file, and the build turns one inside a
    // value into a blank, so such a value would not arrive as written.
    bool clean = std::none_of(value.begin(), value.end(), [](char c) {
      auto byte = static_cast<unsigned char>(c);
      return byte < 32 || byte == '|' || byte == 255;
    });
    EXPECT_TRUE(clean) << "line " << n << ": " << Show(value);
  }
}

// The stored forms the editors leave behind, line by line of the parameter file.
bool Trimmed(const std::string& v) {
  // An empty value passes, and it has to be tested first because front() and back() need at least
  // one character.
  return v.empty() || (v.front() != ' ' && v.back() != ' ');
}
// Leading blanks are allowed here, as they set the indent of order form and logo lines.
bool NoTrailingBlank(const std::string& v) {
  return v.empty() || v.back() != ' ';
}
// The value must be exactly the text its number gives when written again, less the one character
// NumberText puts in front, so "07" fails although it means 7.
bool WholeNumberIn(const std::string& v, int low, int high) {
  double value = ValueOfText(v);
  return !v.empty() && NumberText(value).substr(1) == v && value >= low && value <= high;
}
// The text must equal its own number formatted anew, padding included; 99.99 is the largest amount
// the two places before the point can hold.
bool Amount(const std::string& v) {
  double value = ValueOfText(v);
  return value >= 0 && value <= 99.99 && FormatNumber("##.##", value) == v;
}
bool Quantity(const std::string& v) {
  return FormatNumber("#####", ValueOfText(v)) == v;
}
bool Within(const std::string& v, std::size_t width) {
  return v.size() <= width;
}

// Line numbers count from 1 and both ends belong to the range; form appears only in the failure
// message.
struct LineRule {
  int first, last;
  const char* form;
  std::function<bool(const std::string&)> holds;
};

TEST(DemoCatalogue, ParameterValuesHaveTheFormsTheEditorsStore) {
  const auto lines = ParameterFileLines();
  ASSERT_EQ(lines.size(), 191u);
  const std::vector<LineRule> rules = {
      {2, 2, "editor command: 1 to 8 capitals",
       [](auto& v) { return !v.empty() && Within(v, 8) && ToUpper(v) == v && Trimmed(v); }},
      {3, 3, "edition line", [](auto& v) { return Within(v, 40) && Trimmed(v); }},
      {4, 4, "installation directory",
       [](auto& v) {
         // The point is barred too, so the directory name has no extension.
         return !v.empty() && Within(v, 8) && v.find_first_of(".,;:*?\\/ ") == v.npos;
       }},
      {5, 5, "background character", [](auto& v) { return Within(v, 1) && v != " "; }},
      {6, 6, "title colour 1-127", [](auto& v) { return WholeNumberIn(v, 1, 127); }},
      {7, 7, "layout 1-4", [](auto& v) { return WholeNumberIn(v, 1, 4); }},
      {8, 9, "window colour 1-7", [](auto& v) { return WholeNumberIn(v, 1, 7); }},
      {10, 19, "order form line", [](auto& v) { return Within(v, 74) && NoTrailingBlank(v); }},
      {20, 22, "order form address", [](auto& v) { return Within(v, 35) && Trimmed(v); }},
      {23, 23, "frame shape 0-9", [](auto& v) { return WholeNumberIn(v, 0, 9); }},
      {24, 25, "logo colour 1-127", [](auto& v) { return WholeNumberIn(v, 1, 127); }},
      {26, 35, "logo line", [](auto& v) { return Within(v, 72) && NoTrailingBlank(v); }},
      {51, 51, "orders from abroad", [](auto& v) { return v == "J"; }},
      {52, 52, "cost from abroad", Amount},
      {53, 53, "customer number", [](auto& v) { return Within(v, 8) && Trimmed(v); }},
      {54, 57, "sample address", [](auto& v) { return Within(v, 30) && Trimmed(v); }},
      {58, 58, "birthday", [](auto& v) { return Within(v, 10) && Trimmed(v); }},
      {59, 59, "number of tiers 1-9", [](auto& v) { return WholeNumberIn(v, 1, 9); }},
      {69, 70, "HD surcharge", Amount},
      {171, 190, "diskette colour in capitals",
       [](auto& v) { return Within(v, 20) && NoTrailingBlank(v) && ToUpper(v) == v; }},
  };
  for (const LineRule& rule : rules) {
    for (int n = rule.first; n <= rule.last; ++n)
      EXPECT_TRUE(rule.holds(lines[n - 1]))
          << "line " << n << " (" << rule.form << "): " << Show(lines[n - 1]);
  }

  // Payment types: a hotkey that occurs in its name, the name trimmed, the cost an amount.
  for (int type = 1; type <= 5; ++type) {
    const std::string& hotkey = lines[32 + 3 * type];
    const std::string& name = lines[33 + 3 * type];
    const std::string& cost = lines[34 + 3 * type];
    EXPECT_TRUE(!name.empty() && Within(name, 44) && Trimmed(name)) << "type " << type;
    // Upper and lower case differ here: "B" does not occur in "bar".
    EXPECT_TRUE(hotkey.size() == 1 && name.find(hotkey) != name.npos) << "type " << type;
    EXPECT_TRUE(Amount(cost)) << "type " << type << ": " << Show(cost);
  }

  // Tiers: thresholds of the used tiers by "#####", rising; each named medium has its prices.
  const int tiers = static_cast<int>(ValueOfText(lines[58]));
  for (int k = 1; k <= tiers; ++k) {
    EXPECT_TRUE(Quantity(lines[58 + k])) << "tier " << k << ": " << Show(lines[58 + k]);
    // Tier 1 has no predecessor: the line before its threshold is the number of tiers.
    if (k > 1) {
      EXPECT_GE(ValueOfText(lines[58 + k]), ValueOfText(lines[57 + k])) << "tier " << k;
    }
  }
  int named = 0;
  for (int medium = 1; medium <= 10; ++medium) {
    const int base = 71 + 10 * (medium - 1) - 1;
    const std::string& name = lines[base];
    EXPECT_TRUE(Within(name, 44) && NoTrailingBlank(name)) << "medium " << medium;
    // A medium without a name is unused, and its price lines may hold anything.
    if (name.empty()) continue;
    ++named;
    for (int k = 1; k <= tiers; ++k)
      EXPECT_TRUE(Amount(lines[base + k]))
          << "medium " << medium << " tier " << k << ": " << Show(lines[base + k]);
  }
  EXPECT_GE(named, 1);
}

TEST(DemoCatalogue, MenuSourceLinksOnlyDemoTextsAndReachesEachOfThem) {
  std::set<std::string> textNames;
  // The menu source names texts without their extension, so the part before the point is what gets
  // compared.
  for (const std::string& name : DemoTextNames()) textNames.insert(name.substr(0, name.find('.')));

  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(ReadDemoFile("VELKORA.MEN"), lines)) << "a line does not end in CR LF";
  const char kMenuStart = static_cast<char>(205), kRule = static_cast<char>(196);
  std::map<std::string, int> linked;
  int menus = 0, lineNumber = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    SCOPED_TRACE("line " + std::to_string(n + 1) + ": " + Show(line));
    // Empty lines and rule lines are skipped before the count, so they do not use up one of a
    // menu's entries.
    if (line.empty() || line[0] == kRule) continue;
    if (line[0] == kMenuStart) {
      ++menus;
      lineNumber = 0;
      continue;
    }
    ASSERT_GE(menus, 1) << "an entry before the first menu-start line belongs to no menu";
    // Columns 1-8 the file name, 9 and 11 blank, 10 the hotkey, 12 on the text.
    ASSERT_GE(line.size(), 10u) << "too short: it would become an empty separator";
    EXPECT_EQ(line[8], ' ');
    if (line.size() > 10) {
      EXPECT_EQ(line[10], ' ');
    }
    // The hotkey counts as the first character of the text: "INFO     R Rubrik 1" gives "RRubrik
    // 1", 9 characters towards the limit.
    std::string text = line.substr(9, 1) + (line.size() > 11 ? line.substr(11) : "");
    EXPECT_LE(text.size(), lineNumber == 0 ? 41u : 67u) << "the text would be cut";
    EXPECT_LE(lineNumber, 20) << "more than 20 entries in a menu";
    std::string field = line.substr(0, 8);
    // For a field of blanks the search finds nothing, npos + 1 is 0 and the whole field is erased,
    // which leaves an entry without a text file.
    field.erase(field.find_last_not_of(' ') + 1);
    field.erase(0, field.find_first_not_of(' '));
    if (!field.empty()) {
      EXPECT_TRUE(textNames.count(field)) << "the file name " << field << " names no demo text";
      ++linked[field];
    }
    ++lineNumber;
  }
  EXPECT_GE(menus, 2);
  EXPECT_LE(menus, 15);
  // The other direction: a text that no menu names could not be reached from the menus.
  for (const std::string& name : textNames)
    EXPECT_TRUE(linked.count(name)) << name << ".TXT is in no menu";
}

TEST(DemoCatalogue, CatalogueProgramStandInsSayTheyArePlaceholders) {
  for (const char* name : {"VELKORA.EXE", "VELKORA.BIN"}) {
    const std::string bytes = ReadDemoFile(name);
    EXPECT_NE(bytes.find(std::string(name) + " - PLATZHALTER"), std::string::npos) << name;
  }
  // The EXE stand-in has no MZ header, so DOS loads it at offset 100h like a .COM program: a near
  // jump over the text to code that prints the text at 103h and ends, never the text as code.
  const std::string exe = ReadDemoFile("VELKORA.EXE");
  // The jump's three bytes are read by index below, so the length comes first.
  ASSERT_GT(exe.size(), 3u);
  // The distance after E9h is stored low byte first and counts from the end of the three-byte
  // jump: 20h 00h would lead to offset 35 in the file.
  ASSERT_EQ(static_cast<unsigned char>(exe[0]), 0xE9);
  const std::size_t target =
      3 + (static_cast<unsigned char>(exe[1]) |
           static_cast<std::size_t>(static_cast<unsigned char>(exe[2])) << 8);
  const std::string printAndExit =
      Bytes({0xB4, 0x09, 0xBA, 0x03, 0x01, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
  // The comparison runs to the end of the file, so nothing may follow the code.
  EXPECT_EQ(exe.substr(target), printAndExit);
  // DOS prints up to the first "$", so one earlier in the text would cut the message short.
  EXPECT_EQ(exe.find('$', 3), target - 1) << "the text printed ends right before the code";
}

// Copies the demo's DOS-visible files into the session's program folder.
void CopyDemoInto(Session& session) {
  for (const auto& entry : fs::directory_iterator(DemoFolder())) {
    std::string name = entry.path().filename().string();
    // Files whose names are not valid in DOS stay behind.
    if (entry.is_regular_file() && IsValidDosName(name))
      session.WriteFile(name, ReadDemoFile(name));
  }
}

TEST(DemoCatalogue, FirstStartMarksTheInstallationAndKeepsEveryOtherValue) {
  const std::string original = ReadDemoFile(kParameterFileName);
  // Without its CR LF, so that the rest of the original, put behind "A:", begins with the line
  // end.
  const std::string firstLine = original.substr(0, original.find("\r\n"));
  struct Case {
    const char* answer;
    std::string expected;
  };
  const Case cases[] = {
      // J: the mark gives the target drive A: and the instructions; ESC through them and out.
      {"j", "A:" + original.substr(firstLine.size())},
      // N: the file is written back as loaded, byte for byte (the colours are stored in capitals).
      {"n", original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer ") + c.answer);
    Session s;
    CopyDemoInto(s);
    s.Type(c.answer).Press(keys::kEscape, 4);
    ASSERT_TRUE(s.Run());
    // After N the drive still holds the mark from the file. The std::string makes this a
    // comparison of text and not of pointers.
    EXPECT_EQ(TargetDrive, c.answer == std::string("j") ? "A:" : firstLine);
    EXPECT_TRUE(s.ReadFile(kParameterFileName) == c.expected)
        << Show(s.ReadFile(kParameterFileName));
  }
}

}  // namespace
