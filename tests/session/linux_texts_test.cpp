// Texts written on Linux, through F3: UTF-8 and LF line ends are read as the dealer wrote them
// and stored in code page 437; a text written the DOS way gives the bytes it always gave.
#include <filesystem>

#include "catalogue_build/comparison_table.h"
#include "catalogue_build/text_conversion.h"
#include "platform/console/keyboard.h"
#include "session.h"

TEST(LinuxTexts, EachKindOfTextGivesItsRecordsByteForByte) {
  struct Case {
    const char* what;
    std::string source;
    std::string kat;
    const char* count;
    const char* notice;  // the line the notice block shows, or nothing
  } cases[] = {
      {"UTF-8 with CR LF", "B\xC3\xBCrohelfer\r\nR\xC3\xA4tselspa\xC3\x9F\r\n",
       "B\x81rohelfer\xFFR\x84tselspa\xE1\xFF", " 2", nullptr},
      {"UTF-8 with LF",
       "Neuheiten:\n\tB\xC3\xBCrohelfer\n\n\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 Ende\n",
       "Neuheiten:\xFF" + Bytes({8, 32}) + "B\x81rohelfer\xFF\xFF" + Bytes({4, 0xCD}) + " Ende\xFF",
       " 4", nullptr},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBFTitel\r\nGr\xC3\xB6\xC3\x9F"
       "e\r\n",
       "Titel\xFFGr\x94\xE1"
       "e\xFF",
       " 2", nullptr},
      {"UTF-8 with a euro sign and quotes",
       "Preis: 2,90 \xE2\x82\xAC\n\xE2\x80\x9ENeu\xE2\x80\x9C\n", "Preis: 2,90 EUR\xFF\"Neu\"\xFF",
       " 2", "INFO.TXT: UTF-8 umgewandelt, 3 Zeichen ersetzt"},
      {"ASCII with LF", "eins\nzwei\n", "eins\xFFzwei\xFF", " 2", nullptr},
      // One Latin-1 byte in a UTF-8 text: by the rule a code page 437 text, and told.
      {"UTF-8 with a stray Latin-1 byte", "B\xC3\xBCro\r\nR\xE4tsel\r\n",
       "B\xC3\xBCro\xFFR\xE4tsel\xFF", " 2",
       "INFO.TXT: kein g\xC3\xBCltiges UTF-8 (Zeile 2), als Codepage 437 gelesen"},
      // A byte-order mark alone is an empty text, as an empty file is; with a line end it is a
      // text of one empty line.
      {"only a byte-order mark", "\xEF\xBB\xBF", "", " 0", nullptr},
      {"a byte-order mark and a line end", "\xEF\xBB\xBF\n", "\xFF", " 1", nullptr},
      // A text written on DOS: code page 437 umlauts and a box, CR LF, a lone LF inside a line
      // that joins it, a TAB: the bytes of every earlier build.
      {"code page 437 with umlauts and box lines",
       "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA f\x81r \x84 "
       "\xBA\r\n\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC"
       "\r\nGr\x94\xE1"
       "e\nx\r\n\tEnde\r\n",
       "\xC9" + Bytes({6, 0xCD}) + "\xBB\xFF\xBA f\x81r \x84 \xBA\xFF\xC8" + Bytes({6, 0xCD}) +
           "\xBC\xFFGr\x94\xE1"
           "ex\xFF" +
           Bytes({8, 32}) + "Ende\xFF",
       " 5", "INFO.TXT: 1 Zeilenende nur LF (ohne CR) - Zeilen zusammengef\xC3\xBCgt"},
      // A Linux text with one CR in it keeps the DOS rules: each LF alone joins two lines.
      {"LF lines and one CR", "eins\nzwei\rdrei\nvier\n",
       "einszwei\xFF"
       "dreivier\xFF",
       " 2", "INFO.TXT: 3 Zeilenenden nur LF (ohne CR) - Zeilen zusammengef\xC3\xBCgt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.notice) {
      Session session;
      session.WriteFile("INFO.TXT", c.source);
      TypeBuildStart(session);
      EXPECT_FALSE(session.Run()) << "the keys end at the notice";
      EXPECT_EQ(session.RowTrimmed(2),
                "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
      EXPECT_EQ(session.RowTrimmed(4), c.notice);
      EXPECT_EQ(session.RowTrimmed(6), "Weiter mit RETURN...");
    }
    Session session;
    session.WriteFile("INFO.TXT", c.source);
    TypeBuildStart(session);
    if (c.notice) session.Press(keys::kEnter);
    session.Type("0");
    EXPECT_FALSE(session.Run());
    EXPECT_EQ(session.Beeps(), 0);
    ASSERT_EQ(FileCount, 1);
    EXPECT_EQ(FileTable[1][2], c.count);
    EXPECT_EQ(Show(session.ReadFile("001.KAT")), Show(c.kat));
  }
}

TEST(LinuxTexts, TheComparisonTableShowsTheSizeOfTheTextOnDisk) {
  Session session;
  std::string text = "f\xC3\xBCr 2 \xE2\x82\xAC\n";  // 11 bytes on disk, 8 characters
  session.WriteFile("INFO.TXT", text);
  TypeBuildStart(session);
  session.Press(keys::kEnter).Type("1");
  EXPECT_FALSE(session.Run()) << "the keys end at the table's RETURN prompt";
  EXPECT_EQ(session.ReadFile("001.KAT"), "f\x81r 2 EUR\xFF");
  EXPECT_NE(session.Screen().find(
                " (INFO    .TXT     11) = (001.KAT     10) :      1  :              1 =   9.09"),
            std::string::npos)
      << session.Screen();
}

TEST(LinuxTexts, NoticesOfManyTextsComeAPageAtATime) {
  for (int returns = 0; returns <= 2; ++returns) {
    SCOPED_TRACE(returns);
    Session session;
    for (int i = 1; i <= 20; ++i)
      session.WriteFile("T" + ZeroPad4(i) + ".TXT", "\xE2\x80\x9Ex\xE2\x80\x9C\n");
    TypeBuildStart(session);
    session.Press(keys::kEnter, returns);
    EXPECT_FALSE(session.Run());
    EXPECT_EQ(session.RowTrimmed(2), "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
    if (returns == 0) {
      EXPECT_EQ(session.RowTrimmed(4), "T0001.TXT: UTF-8 umgewandelt, 2 Zeichen ersetzt");
      EXPECT_EQ(session.RowTrimmed(20), "T0017.TXT: UTF-8 umgewandelt, 2 Zeichen ersetzt");
      EXPECT_EQ(session.RowTrimmed(22), "Weiter mit RETURN...");
    } else if (returns == 1) {
      EXPECT_EQ(session.RowTrimmed(4), "T0018.TXT: UTF-8 umgewandelt, 2 Zeichen ersetzt");
      EXPECT_EQ(session.RowTrimmed(6), "T0020.TXT: UTF-8 umgewandelt, 2 Zeichen ersetzt");
      EXPECT_EQ(session.RowTrimmed(8), "Weiter mit RETURN...");
    } else {
      EXPECT_EQ(session.RowTrimmed(4), "Möchten Sie eine Vergleichstabelle haben ?");
    }
  }
}
