/*
 * Checks how source texts in DOS or Linux form become lines of code page 437. AppendUtf8AsCp437
 * converts characters and counts those it had to replace; SourceTextCheck takes the bytes block by
 * block and tells from them the encoding and the kind of line ends; SourceTextReader reads lines
 * by the rules of the kind found. The reader tests write T.TXT into a Session, open it with a
 * DosTextReader, hand that to Start and read until no line comes back. Many cases are cut at block
 * edges, because the state of a half-read character or line has to survive there.
 */
#include "catalogue_build/source_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text/cp437_stand_ins.h"
#include "session.h"

namespace {

TEST(Utf8AsCp437, TakesWhatCodePage437HasAndStandsInForTheRest) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
    // Counts characters of the source, not bytes written: a euro sign writes three letters and
    // counts once. In broken input the count follows the question marks: C0 A4 gives two, ED A0 80
    // three, and the cut-off E2 82 a single one, together 6.
    std::size_t replaced;
  } cases[] = {
      {"ASCII", "Hallo, Welt!\t~", "Hallo, Welt!\t~", 0},
      {"umlauts and sharp s", "B\xC3\xBCrohelfer R\xC3\xA4tselspa\xC3\x9F \xC3\x84\xC3\x96\xC3\x9C",
       "B\x81rohelfer R\x84tselspa\xE1 \x8E\x99\x9A", 0},
      {"box lines", "\xE2\x95\x90\xE2\x95\x91\xE2\x94\x80", "\xCD\xBA\xC4", 0},
      {"typographic double quotes",
       "\xE2\x80\x9E"
       "Neu\xE2\x80\x9C \xE2\x80\x9Dx\xE2\x80\x9D",
       "\"Neu\" \"x\"", 4},
      {"single quotes", "\xE2\x80\x9Ais\xE2\x80\x98 it\xE2\x80\x99s", "'is' it's", 3},
      {"dashes and minus",
       "a\xE2\x80\x93"
       "b\xE2\x80\x94"
       "c\xE2\x88\x92"
       "d",
       "a-b-c-d", 3},
      {"euro sign", "2,90 \xE2\x82\xAC", "2,90 EUR", 1},
      {"no-break spaces", "5\xC2\xA0kg 3\xE2\x80\xAFm", "5 kg 3 m", 2},
      {"letters of other languages",
       "Dvo\xC5\x99\xC3\xA1k \xC5\x81\xC3\xB3"
       "d\xC5\xBA \xC3\x98re",
       "Dvor\xA0k L\xA2"
       "dz Ore",
       4},
      {"ellipsis, trade mark", "mehr\xE2\x80\xA6 Foo\xE2\x84\xA2", "mehr... Foo(TM)", 2},
      {"characters only among the control bytes", "\xC2\xA7 5 \xE2\x86\x92 \xE2\x80\xA2",
       "? 5 -> o", 3},
      {"nothing to stand in", "\xE4\xB8\xAD \xF0\x9F\x98\x80", "? ?", 2},
      {"broken sequences",
       "a\xC0\xA4"
       "b\xED\xA0\x80"
       "c\xE2\x82",
       "a??b???c?", 6},
      {"control characters stay", "\x01\x1A\x7F", "\x01\x1A\x7F", 0},
      // Decomposed letters, as a PDF or a Mac writes them: the letter and its mark are one.
      {"decomposed umlauts", "fu\xCC\x88r A\xCC\x88rger Caf\x65\xCC\x81 n\xCC\x83",
       "f\x81r \x8Erger Caf\x82 \xA4", 0},
      {"a mark code page 437 has no letter for", "c\xCC\x8C a\xCC\x88\xCC\x88", "c? \x84?", 2},
      {"a mark on no ASCII letter", "\xCC\x88 \xE2\x82\xAC\xCC\x88 \xC3\xA4\xCC\x88",
       "? EUR? \x84?", 4},
  };
  for (const auto& c : cases) {
    // Text already in the output has to stay. It also puts a character before a case that starts
    // with a combining mark, and the mark must not merge with it.
    std::string out = "<";
    EXPECT_EQ(AppendUtf8AsCp437(out, c.utf8), c.replaced) << c.what;
    EXPECT_EQ(Show(out), Show("<" + c.cp437)) << c.what;
  }
}

TEST(Utf8AsCp437, StopsAtTheLimitAndCountsOnlyWhatItTook) {
  std::string out;
  // The last letter keeps its mark.
  EXPECT_EQ(AppendUtf8AsCp437(out, "abu\xCC\x88x", 3), 0u);
  EXPECT_EQ(out, "ab\x81");
  out.clear();
  // The limit counts characters written. "ab" leaves room for two, so the first euro sign is cut
  // to "EU" and still counts as replaced; the second is not taken and not counted.
  EXPECT_EQ(AppendUtf8AsCp437(out, "ab\xE2\x82\xAC\xE2\x82\xAC", 4), 1u);
  EXPECT_EQ(out, "abEU");
  out.clear();
  // The output is full before the euro sign is reached, so nothing is counted for it.
  EXPECT_EQ(AppendUtf8AsCp437(out, "abc\xE2\x82\xAC", 3), 0u);
  EXPECT_EQ(out, "abc");
}

// The three answers compared for every case of the next test; the line of a stray byte has a test
// of its own.
struct Expected {
  bool utf8, byteOrderMark, linuxLines;
};

// Gives the whole text as one block, so the result of Take, whether more bytes are wanted, does
// not matter here.
SourceTextKind Check(std::string_view bytes) {
  SourceTextCheck check;
  check.Take(bytes);
  return check.Kind();
}

// Plain ASCII is not reported as UTF-8; that takes a valid longer sequence or a byte-order mark.
// Lines count as Linux lines as long as no CR was seen before the end or Ctrl-Z, which is why the
// empty text does too.
TEST(SourceTextCheck, TellsDosTextsFromLinuxTexts) {
  struct Case {
    const char* what;
    std::string bytes;
    Expected kind;
  } cases[] = {
      {"ASCII with CR LF", "Titel\r\nText\r\n", {false, false, false}},
      {"ASCII with LF", "Titel\nText\n", {false, false, true}},
      {"empty", "", {false, false, true}},
      {"UTF-8 with CR LF",
       "Gr\xC3\xB6\xC3\x9F"
       "e\r\n",
       {true, false, false}},
      {"UTF-8 with LF",
       "Gr\xC3\xB6\xC3\x9F"
       "e\n",
       {true, false, true}},
      {"a byte-order mark and ASCII", "\xEF\xBB\xBFTitel\r\n", {true, true, false}},
      {"a byte-order mark later is no mark", "a\xEF\xBB\xBF\n", {true, false, true}},
      {"code page 437 umlauts",
       "Gr\x94\xE1"
       "e f\x81r \x84"
       "nderung\r\n",
       {false, false, false}},
      {"code page 437 box line", "\xC9\xCD\xCD\xBB\r\n\xBA  \xBA\r\n", {false, false, false}},
      {"code page 437 without CR", "f\x81r\n", {false, false, true}},
      {"overlong form", "\xC0\xA4\n", {false, false, true}},
      {"surrogate", "\xED\xA0\x80\n", {false, false, true}},
      {"cut off at the end", "ab\xE2\x82", {false, false, true}},
      {"Ctrl-Z ends the data", "\xC3\xBC\n\x1a\xFF\r", {true, false, true}},
      {"a sequence cut by Ctrl-Z", "\xC3\x1a\xBC", {false, false, true}},
  };
  for (const auto& c : cases) {
    // Taken whole, and cut in two at every place, as blocks of a file come.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SourceTextCheck check;
      // Take returns false when further bytes cannot change the answer, and the second part is
      // then held back as a caller would do. At cut 0 the first block is empty, and the check must
      // still ask for more.
      if (check.Take(std::string_view(c.bytes).substr(0, cut)))
        check.Take(std::string_view(c.bytes).substr(cut));
      SourceTextKind kind = check.Kind();
      EXPECT_EQ(kind.utf8, c.kind.utf8) << c.what << " cut at " << cut;
      EXPECT_EQ(kind.byteOrderMark, c.kind.byteOrderMark) << c.what << " cut at " << cut;
      EXPECT_EQ(kind.linuxLines, c.kind.linuxLines) << c.what << " cut at " << cut;
    }
  }
  // A sequence cut in three.
  SourceTextCheck check;
  // E2 82 AC is one euro sign. The middle block neither starts nor ends it, so the open sequence
  // has to be kept over two block edges.
  check.Take("\xE2");
  check.Take("\x82");
  check.Take("\xAC\r\n");
  EXPECT_TRUE(check.Kind().utf8);
}

// A text written as UTF-8 with one byte of another character set in it is read as code page 437
// by the rule, and the line of that byte is told; a code page 437 text never is.
TEST(SourceTextCheck, FindsAStrayByteInATextWrittenAsUtf8) {
  const std::string farAway(SourceTextCheck::kStrayByteReach, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    // Counted from 1; 0 means that no stray byte was found.
    std::uint64_t line;
  } cases[] = {
      {"a Latin-1 umlaut after UTF-8 ones", "f\xC3\xBCr\r\nR\xE4tsel\r\n", 2},
      {"the stray byte first, UTF-8 after it", "x\xE4\ny\n\xE2\x82\xAC 5\n", 1},
      {"a euro sign in UTF-8 near a Latin-1 one", "1\n2\n\x80 \xE2\x80\x9Eja\xE2\x80\x9C\r\n", 3},
      {"code page 437 umlauts",
       "Gr\x94\xE1"
       "e f\x81r \x84nderung\r\n",
       0},
      // "─┤" and "─│" are valid UTF-8 pairs, but no German letter
      {"code page 437 box lines", "\xDA\xC4\xB4 f\x81r \xC4\xB3\r\n\xC0\xC4\xD9\r\n", 0},
      {"valid UTF-8", "f\xC3\xBCr\n", 0},
      {"UTF-8 beyond the reach of the stray byte", "x\xE4\r\n" + farAway + "\xC3\xBC\r\n", 0},
  };
  for (const auto& c : cases) {
    // The cut falls between the stray byte and its UTF-8 neighbour as well, on either side, so the
    // line number and the distance must carry over from block to block.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SourceTextCheck check;
      if (check.Take(std::string_view(c.bytes).substr(0, cut)))
        check.Take(std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(check.Kind().strayByteLine, c.line) << c.what << " cut at " << cut;
    }
  }
}

// Two things have to be settled before Take refuses more: byte 0x81 rules out UTF-8, and the CR
// rules out Linux lines. Neither can be undone by later bytes.
TEST(SourceTextCheck, StopsReadingOnceADosTextIsPlain) {
  SourceTextCheck check;
  EXPECT_TRUE(check.Take("f\xC3\xBCr\n"));  // UTF-8 so far, no CR yet
  EXPECT_TRUE(check.Take("f\x81r\n"));      // no UTF-8, but a CR may still come
  EXPECT_FALSE(check.Take("Ende\r\n"));     // a DOS text: nothing more to learn
  EXPECT_FALSE(check.Kind().utf8);
  EXPECT_FALSE(check.Kind().linuxLines);
}

// The demo's texts are real code page 437 texts, with umlauts and box lines: none of them is
// valid UTF-8, so each is read by the DOS rules as ever, and none is taken for UTF-8 with a
// stray byte.
TEST(SourceTextCheck, NoDemoTextIsValidUtf8) {
  int texts = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(VELKORA_SOURCE_DIR) / "demo")) {
    if (entry.path().extension() != ".TXT") continue;
    // Binary, so that the CR bytes reach the check as they are stored.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    // A text of pure ASCII would pass the checks below without proving anything, so each one must
    // hold at least one byte from 0x80 up.
    bool beyondAscii = false;
    // Where char is signed, 0x81 is negative and would never compare as 0x80 or more without the
    // cast.
    for (char c : text) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    EXPECT_TRUE(beyondAscii) << entry.path();
    SourceTextKind kind = Check(text);
    EXPECT_FALSE(kind.utf8) << entry.path();
    EXPECT_FALSE(kind.linuxLines) << entry.path();
    EXPECT_EQ(kind.strayByteLine, 0u) << entry.path() << ": no UTF-8 with a stray byte either";
    ++texts;
  }
  // Without a minimum the test would also pass when the folder holds no .TXT file and the loop
  // checks nothing.
  EXPECT_GE(texts, 6);
}

TEST(SourceTextReader, ReadsEachKindOfTextByItsRules) {
  struct Case {
    const char* what;
    std::string bytes;
    // What ReadLineInto should deliver. In the DOS text only CR ends a line and a LF alone
    // vanishes: "a\nb\r\nc\rd" gives "ab", "c" and "d". Without any CR each LF ends a line, and an
    // empty line between two of them is kept.
    std::vector<std::string> lines;
    std::size_t replaced;
  } cases[] = {
      {"DOS text", "a\nb\r\nc\rd", {"ab", "c", "d"}, 0},
      {"Linux text", "a\nb\n\nc", {"a", "b", "", "c"}, 0},
      {"Linux text in code page 437", "f\x81r\n\xCD\xCD\n", {"f\x81r", "\xCD\xCD"}, 0},
      {"UTF-8 with CR LF", "f\xC3\xBCr\r\n2 \xE2\x82\xAC\r\n", {"f\x81r", "2 EUR"}, 1},
      {"UTF-8 with LF", "f\xC3\xBCr\n\xE2\x95\x90\n", {"f\x81r", "\xCD"}, 0},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a\xC3\xA4\r\nb\r\n",
       {"a\x84", "b"},
       0},
      {"only a byte-order mark", "\xEF\xBB\xBF", {}, 0},
      {"a byte-order mark and a line end", "\xEF\xBB\xBF\r\n", {""}, 0},
      {"control bytes dropped",
       "\x01"
       "a\x02\xC3\xBC\t\n",
       {"a\x81\t"},
       0},
  };
  static const LineFilter kFilter([] {
    std::array<bool, 256> keep{};
    // Drops 0 to 8, 10 to 31 and 255, and so keeps TAB (9). Bytes 128 to 254 must pass, since
    // UTF-8 sequences are made of them.
    for (int b = 0; b < 256; ++b) keep[b] = !(b <= 8 || (b >= 10 && b <= 31) || b == 255);
    return keep;
  }());
  for (const auto& c : cases) {
    Session s;
    s.WriteFile("T.TXT", c.bytes);
    DosTextReader source;
    ASSERT_TRUE(source.Open("C:\\T.TXT"));
    SourceTextReader reader;
    reader.Start(source);
    std::vector<std::string> lines;
    // ReadLineInto is told 80 characters, but the buffer has to offer kSlackBytes more than that.
    char out[80 + SourceTextReader::kSlackBytes];
    while (auto kept = reader.ReadLineInto(out, 80, kFilter)) lines.emplace_back(out, *kept);
    // Stops here on a wrong number of lines, because the loop below indexes the expected ones by
    // the lines read.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(Show(lines[i]), Show(c.lines[i])) << c.what << " line " << i;
    // The count runs over the whole text, so it is read after the last line.
    EXPECT_EQ(reader.ReplacedCharacters(), c.replaced) << c.what;
  }
}

TEST(SourceTextReader, KeepsEightyCharactersOfALongUtf8Line) {
  Session s;
  std::string line;
  for (int i = 0; i < 100; ++i) line += "\xE2\x82\xAC";  // 100 euro signs: 300 bytes
  // The first line starts with a face, four bytes that become one "?". The second has 100 control
  // bytes before its "x": dropped bytes must not use up the 80 characters.
  s.WriteFile("T.TXT", "\xF0\x9F\x98\x80" + line + "\n" + std::string(100, '\x01') + "x\n");
  static const LineFilter kFilter([] {
    std::array<bool, 256> keep{};
    // Unlike the filter of the test above, this one drops TAB too.
    for (int b = 32; b < 255; ++b) keep[b] = true;
    return keep;
  }());
  DosTextReader source;
  ASSERT_TRUE(source.Open("C:\\T.TXT"));
  SourceTextReader reader;
  reader.Start(source);
  char out[80 + SourceTextReader::kSlackBytes];
  auto kept = reader.ReadLineInto(out, 80, kFilter);
  ASSERT_TRUE(kept);
  std::string expected = "?";
  for (int i = 0; i < 27; ++i) expected += "EUR";
  // "?" and 26 times "EUR" make 79 characters, so of the 27th euro sign only the "E" fits. It
  // counts as replaced all the same: 1 + 27 = 28.
  EXPECT_EQ(std::string(out, *kept), expected.substr(0, 80));
  EXPECT_EQ(reader.ReplacedCharacters(), 28u);  // the face and the 27 euro signs that fit
  kept = reader.ReadLineInto(out, 80, kFilter);
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::string(out, *kept), "x");
  // The 73 euro signs left over were skipped with their line; they do not come back as lines of
  // their own.
  EXPECT_FALSE(reader.ReadLineInto(out, 80, kFilter));
}

// Each LF alone in a text with CR joins two lines; it is counted wherever it lies in the line,
// beyond the 80 characters kept too, through both ways of reading a line.
TEST(SourceTextReader, CountsTheLineFeedsThatEndNoLine) {
  const std::string far(100, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    // One CR anywhere decides the kind: in "zwei\rdrei" it makes the text a DOS text, and its
    // three LFs then end nothing. In "a\r\n\nb" the first LF belongs to the CR and only the second
    // is alone.
    std::size_t loneLineFeeds;
  } cases[] = {
      {"CR LF only", "a\r\nb\r\n", 0},
      {"LF only: each ends a line", "a\nb\n", 0},
      {"code page 437 with a LF alone",
       "Gr\x94\xE1"
       "e\nx\r\n",
       1},
      {"UTF-8 with LFs and one CR", "f\xC3\xBCr\nzwei\rdrei\nvier\n", 3},
      {"a LF alone beyond 80 characters", far + "\n" + far + "\r\n", 1},
      {"a LF after CR belongs to the line end", "a\r\n\nb\r\n", 1},
  };
  static const LineFilter kFilter([] {
    std::array<bool, 256> keep{};
    for (int b = 32; b < 255; ++b) keep[b] = true;
    return keep;
  }());
  for (const auto& c : cases) {
    // Runs each case once through ReadLineInto and once through ReadLineBytes. Session, source and
    // reader are made anew, so that the count starts again from 0.
    for (bool encoder : {false, true}) {
      Session s;
      s.WriteFile("T.TXT", c.bytes);
      DosTextReader source;
      ASSERT_TRUE(source.Open("C:\\T.TXT"));
      SourceTextReader reader;
      reader.Start(source);
      char out[80 + SourceTextReader::kSlackBytes];
      std::string_view piece;
      bool lineEnds = false;
      if (encoder) {
        // The pieces are not needed, but the text has to be read to its end before the count is
        // complete.
        while (reader.ReadLineBytes(piece, lineEnds)) {
        }
      } else {
        while (reader.ReadLineInto(out, 80, kFilter)) {
        }
      }
      EXPECT_EQ(reader.LoneLineFeeds(), c.loneLineFeeds) << c.what << (encoder ? " (encoder)" : "");
    }
  }
}

// Texts of many blocks, their lines and characters crossing the blocks' edges, against a plain
// reading of the whole text: split at each LF (or by the DOS rules), converted, cleaned, cut.
TEST(SourceTextReader, TextsOfManyBlocksReadAsTheirPlainSplit) {
  static const LineFilter kFilter([] {
    std::array<bool, 256> keep{};
    for (int b = 0; b < 256; ++b) keep[b] = !(b <= 8 || (b >= 10 && b <= 31) || b == 255);
    return keep;
  }());
  // Characters of one to four bytes, a TAB, a control byte to be dropped, a long run and an empty
  // piece, so that block edges fall into all kinds of places.
  const char* pieces[] = {
      "Wort ", "\xC3\xBC", "\xE2\x82\xAC", "\t", "\xF0\x9F\x98\x80", "==========", "\x01", ""};
  for (const char* lineEnd : {"\n", "\r\n"}) {
    std::uint32_t random = 7;
    auto next = [&](std::uint32_t bound) {
      // A fixed start value gives the same text on each run, so a failure can be repeated. The
      // product wraps at 32 bits as intended; the low 8 bits are shifted out because they repeat
      // soonest in such a generator.
      random = random * 1664525u + 1013904223u;
      return (random >> 8) % bound;
    };
    std::string text;
    std::vector<std::string> lines;
    while (text.size() < 300000) {
      std::string line;
      // About one line in five gets at least 400 bytes, far over the 80 characters kept; the
      // others aim at 0 to 59, and 0 gives an empty line.
      std::size_t length = next(5) == 0 ? 400 : next(60);
      while (line.size() < length) line += pieces[next(8)];
      text += line + lineEnd;
      lines.push_back(line);
    }
    Session s;
    s.WriteFile("T.TXT", text);
    DosTextReader source;
    ASSERT_TRUE(source.Open("C:\\T.TXT"));
    SourceTextReader reader;
    reader.Start(source);
    EXPECT_TRUE(reader.Kind().utf8);
    EXPECT_EQ(reader.Kind().linuxLines, std::string(lineEnd) == "\n");
    char out[80 + SourceTextReader::kSlackBytes];
    std::size_t n = 0;
    std::size_t replaced = 0;
    while (auto kept = reader.ReadLineInto(out, 80, kFilter)) {
      // Keeps lines[n] inside the vector should the reader deliver too many lines.
      ASSERT_LT(n, lines.size());
      std::string cleaned;
      // Cleaned before it is converted and cut, so dropped bytes take no room in the 80 characters
      // and are not counted as replaced.
      for (char c : lines[n])
        if (kFilter.keep[static_cast<unsigned char>(c)]) cleaned += c;
      std::string expected;
      replaced += AppendUtf8AsCp437(expected, cleaned, 80);
      ASSERT_EQ(Show(std::string(out, *kept)), Show(expected)) << "line " << n;
      ++n;
    }
    EXPECT_EQ(n, lines.size());
    EXPECT_EQ(reader.ReplacedCharacters(), replaced);
  }
}

}  // namespace
