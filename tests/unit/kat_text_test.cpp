// A KAT text read in pieces shows the same records as the whole file read at once, whichever
// order the records are asked for in, however the file breaks the KAT rules.
#include "viewer/kat_text.h"

#include <gtest/gtest.h>

#include <random>

#include "catalogue_format/catalogue_decoder.h"
#include "session.h"
#include "viewer/catalogue_model.h"

namespace {

// The rule of a record, written the plain way: all runs expanded, cut to 80, controls blanked.
std::string ReferenceLine(std::string_view record, bool* broken) {
  for (char c : record)
    if (c == 0 || c == 1) *broken = true;
  std::string line = ExpandRuns(record);
  if (line.size() > 80) {
    line.resize(80);
    *broken = true;
  }
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 32) {
      c = ' ';
      *broken = true;
    }
  }
  return line;
}

TEST(KatText, RecordsDecodeAsThePlainRuleSays) {
  std::mt19937 random(23);
  for (int round = 0; round < 5000; ++round) {
    std::string record(random() % 120, '\0');
    for (char& c : record) {
      unsigned pick = random() % 8;
      c = static_cast<char>(pick < 5 ? 'a' + random() % 26 : random() % 255);
    }
    bool reference = false;
    bool broken = false;
    ASSERT_EQ(KatLine(record, &broken), ReferenceLine(record, &reference)) << Show(record);
    ASSERT_EQ(broken, reference) << Show(record);
    ASSERT_EQ(KatRecordBroken(record), reference) << Show(record);
  }
}

// Every record of a text, scanned in small pieces first when asked to.
std::vector<std::string> AllLines(KatText& text) {
  text.ScanAll();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < text.Count(); ++i) lines.push_back(text.Line(i));
  return lines;
}

TEST(KatText, ReadsTheRecordsAndTheDamageAsTheWholeFileReadAtOnce) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"three lines", Bytes({84, 105, 116, 101, 108, 255, 255, 4, 61, 10, 32, 69, 255})},
      {"long run", Bytes({2, 80, 120, 255})},
      {"no terminator at the end", "Hallo"},
      {"run beyond 80 columns", Bytes({2, 200, 65, 255})},
      {"run of a control byte", Bytes({5, 9, 255})},
      {"bytes 0 and 1", Bytes({0, 1, 65, 255})},
      {"count byte at the record end", Bytes({65, 7, 255, 66, 255})},
      {"long-run marker at the record end", Bytes({65, 2, 40, 255})},
      {"run of no characters", Bytes({2, 0, 0, 65, 255})},
      {"81 literals", std::string(81, 'x') + "\xff"},
      {"a record longer than a block of reading", std::string(70000, 'y') + "\xff"
                                                                            "Ende\xff"},
  };
  for (const Case& test : cases) {
    bool damaged = false;
    std::vector<std::string> whole = ReadKatFile(test.bytes, &damaged);
    KatText text;
    text.OpenBytes(test.bytes);
    EXPECT_EQ(AllLines(text), whole) << test.name;
    EXPECT_EQ(text.Damaged(), damaged) << test.name;
  }
}

TEST(KatText, RandomBytesReadAsTheWholeFile) {
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 400, '\0');
    for (char& c : bytes) {
      // Mostly letters and terminators, now and then a count or a control byte.
      unsigned pick = random() % 16;
      c = static_cast<char>(pick < 10 ? 'a' + random() % 26 : pick < 13 ? 255 : random() % 256);
    }
    bool damaged = false;
    std::vector<std::string> whole = ReadKatFile(bytes, &damaged);
    KatText text;
    text.OpenBytes(bytes);
    EXPECT_EQ(AllLines(text), whole) << "round " << round;
    EXPECT_EQ(text.Damaged(), damaged) << "round " << round;
  }
}

// So many records that the index of record starts thins out several times, and a record of
// more than a megabyte among them: any record is found again, forwards and backwards.
TEST(KatText, FindsEveryRecordOfAHugeTextInAnyOrder) {
  constexpr std::size_t kRecords = 3'000'000;
  constexpr std::size_t kLongRecord = 1'234'567;
  std::string bytes;
  bytes.reserve(kRecords + 3'000'000);
  auto expected = [&](std::size_t i) {
    return i == kLongRecord ? std::string(80, 'L') : i % 997 == 0 ? std::to_string(i) : "";
  };
  for (std::size_t i = 0; i < kRecords; ++i) {
    bytes += i == kLongRecord ? std::string(1 << 21, 'L') : expected(i);
    bytes += '\xff';
  }
  KatText text;
  text.OpenBytes(std::move(bytes));
  EXPECT_FALSE(text.Scan(0));  // one piece of the file only
  EXPECT_GT(text.Count(), 0u);
  EXPECT_LT(text.Count(), kRecords);
  text.ScanAll();
  ASSERT_EQ(text.Count(), kRecords);
  EXPECT_TRUE(text.Damaged());  // the long record
  for (std::size_t i :
       {kRecords - 1, std::size_t{0}, kLongRecord + 1, kLongRecord, std::size_t{997},
        kRecords - 997 * 3, kLongRecord - 1, std::size_t{1993 * 997}})
    EXPECT_EQ(text.Line(i), expected(i)) << i;
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::size_t i = random() % kRecords;
    ASSERT_EQ(text.Line(i), expected(i)) << i;
  }
}

}  // namespace
