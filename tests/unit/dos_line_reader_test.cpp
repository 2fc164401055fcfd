// The line reader and the conversion, which takes each line's bytes where the reader holds them,
// against the DOS line rule applied the plain way to the whole file, with line ends, Ctrl-Z and
// control bytes at the edge of the reader's 64 KB block.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "catalogue_build/kat_record.h"
#include "catalogue_build/text_conversion.h"
#include "platform/dos/dos.h"
#include "session.h"

namespace {

// A line ends at CR, a LF right after the CR belongs to the line end, Ctrl-Z ends the data.
std::vector<std::string> PlainDosLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      line += bytes[i];
      continue;
    }
    lines.push_back(line);
    line.clear();
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(DosLines, ReaderAndConversionFollowTheLineRuleAcrossTheBlockEdge) {
  constexpr std::size_t kEdge = 1 << 16;
  struct Case {
    const char* what;
    std::size_t at;  // where tail begins, counted from the edge
    std::string tail;
  } cases[] = {
      {"CR last in the block, LF first in the next", 1, "\r\nzwei\r\n"},
      {"CR LF just before the edge", 2, "\r\nzwei"},
      {"CR alone at the edge", 1, "\rzwei\r\n"},
      {"CR last in the block, a lone LF after the LF", 1, "\r\n\nzwei\r\n"},
      {"Ctrl-Z first in the next block", 0,
       "\x1a"
       "danach\r\n"},
      {"CR, then Ctrl-Z in the next block", 1, "\r\x1a"},
      {"the data end inside a line", 3, "abc"},
      {"control bytes and TABs across the edge", 8, "\x01\x02\t\x1b\xff\t\x7f\x80xy\r\n"},
      {"a long line across the edge", 300, std::string(400, 'a') + "\r\nb"},
      {"blocks of dropped bytes, then text", 40,
       std::string(100, '\0') + "ab" + std::string(33, '\x01') + "\tcd\x1b" + std::string(90, 'e') +
           "\r\n"},
      {"a long line of dropped bytes ends at its CR", 20, std::string(5000, '\x02') + "\rnach"},
      {"a line longer than two blocks", 10, std::string(3 * kEdge, '\t') + "x\r\nnach\r\n"},
      {"Ctrl-Z among dropped bytes", 20,
       std::string(40, '\x03') +
           "\x1a"
           "weg\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    std::string bytes(kEdge - c.at, 'x');
    for (std::size_t i = 70; i < bytes.size(); i += 71) bytes[i] = '\r';
    bytes += c.tail;
    s.WriteFile("T.TXT", bytes);
    const std::vector<std::string> expected = PlainDosLines(bytes);
    ASSERT_GT(expected.size(), 900u);

    std::vector<std::string> lines, joined;
    DosTextReader reader;
    ASSERT_TRUE(reader.Open("C:\\T.TXT"));
    std::string line;
    while (!reader.AtEnd() && reader.ReadLine(line)) lines.push_back(line);
    EXPECT_TRUE(lines == expected);

    ASSERT_TRUE(reader.Open("C:\\T.TXT"));
    std::string_view piece;
    bool lineEnds = false, newLine = true;
    while (reader.ReadLineBytes(piece, lineEnds)) {
      if (newLine) joined.emplace_back();
      joined.back() += piece;
      newLine = lineEnds;
    }
    EXPECT_TRUE(newLine) << "the last piece of the last line says that the line ends";
    EXPECT_TRUE(joined == expected);

    std::string records;
    for (const std::string& each : expected) records += KatRecord(each);
    s.Press(keys::kEnter);  // for the notice of a LF alone, where there is one
    s.Call([] { EXPECT_TRUE(ConvertTextFiles()); });
    EXPECT_TRUE(s.ReadFile("001.KAT") == records);
  }
}

}  // namespace
