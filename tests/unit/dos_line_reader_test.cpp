// The reader the conversion uses, which keeps a line's bytes in a caller's buffer, against the
// plain line reader.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "session.h"

namespace {

// The conversion's reader against the plain one, with line ends, Ctrl-Z and control bytes at
// the edge of the reader's 64 KB block.
TEST(DosLines, TheConversionReaderAgreesAcrossTheBlockEdge) {
  constexpr std::size_t kEdge = 1 << 16;
  std::array<bool, 256> keep{};
  // LF kept, so that a LF left behind after a CR would show.
  for (int byte = 0; byte < 256; ++byte)
    keep[byte] = (byte >= 32 || byte == 9 || byte == 10) && byte != 255;
  const LineFilter filter(keep);
  struct Case {
    const char* what;
    std::size_t at;  // where tail begins, counted from the edge
    std::string tail;
  } cases[] = {
      {"CR last in the block, LF first in the next", 1, "\r\nzwei\r\n"},
      {"CR LF just before the edge", 2, "\r\nzwei"},
      {"CR alone at the edge", 1, "\rzwei\r\n"},
      {"Ctrl-Z first in the next block", 0,
       "\x1a"
       "danach\r\n"},
      {"CR, then Ctrl-Z in the next block", 1, "\r\x1a"},
      {"control bytes and TABs across the edge", 8, "\x01\x02\t\x1b\xff\t\x7f\x80xy\r\n"},
      {"a long line across the edge", 300, std::string(400, 'a') + "\r\nb"},
      {"blocks of dropped bytes, then text", 40,
       std::string(100, '\0') + "ab" + std::string(33, '\x01') + "\tcd\x1b" + std::string(90, 'e') +
           "\r\n"},
      {"a long line of dropped bytes ends at its CR", 20, std::string(5000, '\x02') + "\rnach"},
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
    std::vector<std::string> plain, fast;
    DosTextReader reader;
    ASSERT_TRUE(reader.Open("C:\\T.TXT"));
    std::string line;
    while (!reader.AtEnd() && reader.ReadLine(line, 80, keep)) plain.push_back(line);
    ASSERT_TRUE(reader.Open("C:\\T.TXT"));
    char out[80 + DosTextReader::kSlackBytes];
    while (auto kept = reader.ReadLineInto(out, 80, filter)) fast.emplace_back(out, *kept);
    EXPECT_EQ(fast, plain);
    EXPECT_GT(plain.size(), 900u);
  }
}

}  // namespace
