#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keys::Char;
using keys::Extended;

// Raw bytes shown readably in a failure message.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      text += "\\e";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

std::string Describe(const std::vector<DecodedKey>& decoded) {
  std::string text;
  for (const DecodedKey& key : decoded) {
    text += key.refused ? "refused "
                        : "(" + std::to_string(key.key.character) + "," +
                              std::to_string(key.key.scan) + ") ";
  }
  return text;
}

struct SingleKey {
  std::string bytes;
  Key expected;
};

TEST(KeyDecoder, TerminalSequencesBecomeTheirBiosPairs) {
  const SingleKey kCases[] = {
      // ordinary keys and the control keys of the PC
      {"a", Char('a')},
      {"J", Char('J')},
      {"\r", keys::kEnter},
      {"\t", keys::kTab},
      {"\x7f", keys::kBackspace},
      {"\x08", keys::kBackspace},
      {"\x01", Char(1)},
      {"\x15", Char(21)},  // Ctrl+U
      {"\x19", Char(25)},  // Ctrl+Y
      {"\x1a", Char(26)},
      {std::string(1, '\0'), Extended(3)},
      // UTF-8 characters become their code page 437 byte
      {"\xC3\xBC", Char(0x81)},     // ü
      {"\xC3\x84", Char(0x8E)},     // Ä
      {"\xC3\x9F", Char(0xE1)},     // ß
      {"\xE2\x95\x90", Char(205)},  // ═
      {"\xC2\xA7", Char(21)},       // § is byte 21 of code page 437
      // function keys: xterm/tmux SS3 and CSI forms, the Linux console's CSI [ A-E
      {"\x1bOP", Extended(59)},
      {"\x1bOQ", Extended(60)},
      {"\x1bOR", Extended(61)},
      {"\x1bOS", Extended(62)},
      {"\x1b[11~", Extended(59)},
      {"\x1b[12~", Extended(60)},
      {"\x1b[13~", Extended(61)},
      {"\x1b[14~", Extended(62)},
      {"\x1b[15~", Extended(63)},
      {"\x1b[17~", Extended(64)},
      {"\x1b[18~", Extended(65)},
      {"\x1b[19~", Extended(66)},
      {"\x1b[20~", Extended(67)},
      {"\x1b[21~", Extended(68)},
      {"\x1b[[A", Extended(59)},
      {"\x1b[[E", Extended(63)},
      {"\x1b[1;2P", Extended(84)},    // Shift+F1
      {"\x1b[15;5~", Extended(98)},   // Ctrl+F5
      {"\x1b[21;3~", Extended(113)},  // Alt+F10
      // cursor block
      {"\x1b[A", Extended(72)},
      {"\x1b[B", Extended(80)},
      {"\x1b[C", Extended(77)},
      {"\x1b[D", Extended(75)},
      {"\x1bOA", Extended(72)},
      {"\x1bOD", Extended(75)},
      {"\x1b[1;2D", Extended(75)},  // Shift+Left is Left, as on the grey keys of the PC
      {"\x1b[H", Extended(71)},
      {"\x1b[F", Extended(79)},
      {"\x1bOH", Extended(71)},
      {"\x1bOF", Extended(79)},
      {"\x1b[1~", Extended(71)},
      {"\x1b[4~", Extended(79)},
      {"\x1b[7~", Extended(71)},
      {"\x1b[8~", Extended(79)},
      {"\x1b[2~", Extended(82)},
      {"\x1b[3~", Extended(83)},
      {"\x1b[5~", Extended(73)},
      {"\x1b[6~", Extended(81)},
      // Ctrl with the cursor block: xterm and tmux-256color, old xterm, rxvt
      {"\x1b[1;5D", Extended(115)},
      {"\x1b[1;5C", Extended(116)},
      {"\x1b[5D", Extended(115)},
      {"\x1bOd", Extended(115)},
      {"\x1bOc", Extended(116)},
      {"\x1b[5;5~", Extended(132)},
      {"\x1b[6;5~", Extended(118)},
      {"\x1b[5^", Extended(132)},
      {"\x1b[6^", Extended(118)},
      // rxvt's finals after the key's number: $ Shift, ^ Ctrl, @ Ctrl+Shift, which is Ctrl here
      // as in xterm's form (Ctrl wins); on the grey keys Shift makes no difference
      {"\x1b[2$", Extended(82)},    // Shift+Insert
      {"\x1b[3$", Extended(83)},    // Shift+Delete
      {"\x1b[7$", Extended(71)},    // Shift+Home
      {"\x1b[5$", Extended(73)},    // Shift+PgUp
      {"\x1b[23$", Extended(135)},  // Shift+F11
      {"\x1b[24$", Extended(136)},  // Shift+F12
      {"\x1b[11^", Extended(94)},   // Ctrl+F1
      {"\x1b[7^", Extended(119)},   // Ctrl+Home
      {"\x1b[8^", Extended(117)},   // Ctrl+End
      {"\x1b[5@", Extended(132)},   // Ctrl+Shift+PgUp
      {"\x1b[6@", Extended(118)},   // Ctrl+Shift+PgDn
      {"\x1b[3@", Extended(147)},   // Ctrl+Shift+Delete
      {"\x1b[24@", Extended(138)},  // Ctrl+Shift+F12
      {"\x1b[1;5H", Extended(119)},
      {"\x1b[1;5F", Extended(117)},
      {"\x1b[Z", Extended(15)},
      // numeric keypad in application mode types its characters
      {"\x1bOM", keys::kEnter},
      {"\x1bOq", Char('1')},
      {"\x1bOk", Char('+')},
  };
  for (const SingleKey& test : kCases) {
    auto decoded = DecodeKeys(test.bytes);
    ASSERT_EQ(decoded.size(), 1u) << Escaped(test.bytes) << " gave " << Describe(decoded);
    EXPECT_FALSE(decoded[0].refused) << Escaped(test.bytes);
    EXPECT_EQ(decoded[0].key, test.expected)
        << Escaped(test.bytes) << " gave " << Describe(decoded);
  }
}

struct Burst {
  std::string bytes;
  std::vector<DecodedKey> expected;
};

TEST(KeyDecoder, BurstsSplitIntoKeysAndUnknownSequencesAreSkipped) {
  const DecodedKey kRefused{Key{}, true};
  const Burst kCases[] = {
      {"ab\r", {{Char('a')}, {Char('b')}, {keys::kEnter}}},
      {"\x1b", {{keys::kEscape}}},
      {"\x1b\x1b", {{keys::kEscape}, {keys::kEscape}}},
      {"\x1b[1;5D\x1b[1;5C", {{Extended(115)}, {Extended(116)}}},
      {"\x1bOP\x1b[21~", {{Extended(59)}, {Extended(68)}}},
      {"F\xC3\xA4x", {{Char('F')}, {Char(0x84)}, {Char('x')}}},
      // unknown or foreign sequences stand for no key
      {"\x1b[99~a", {{Char('a')}}},
      {"\x1b[?1;2c", {}},
      {"\x1b[200~", {}},
      {"\x1b[2 qz", {{Char('z')}}},
      // rxvt's Shift form ends in the intermediate $: a key before another key or a digit, while
      // a terminal's reply with $ before its final byte stays no key
      {"\x1b[2$\x1b[A", {{Extended(82)}, {Extended(72)}}},
      {"\x1b[24$1", {{Extended(136)}, {Char('1')}}},
      {"\x1b[?1;2$y", {}},
      {"\x1b[4;2$yJ", {{Char('J')}}},
      {"\x1b[12$y", {}},
      // characters code page 437 lacks are one key each with their stand-in; those without one,
      // and broken UTF-8, are refused one by one
      {"\xE2\x82\xAC", {{keys::kStandInKey, false, std::nullopt, "EUR"}}},  // €
      {"\xE2\x80\x93\xE2\x80\x9E\xE2\x80\x9Cx",
       {{keys::kStandInKey, false, std::nullopt, "-"},
        {keys::kStandInKey, false, std::nullopt, "\""},
        {keys::kStandInKey, false, std::nullopt, "\""},
        {Char('x')}}},  // – „ “ x
      {"\xF0\x9F\x98\x80", {kRefused}},  // an emoji
      {"\xC3", {kRefused}},              // cut off
      {"\xC3"
       "a",
       {kRefused, {Char('a')}}},                         // continuation missing
      {"\x80", {kRefused}},                              // a lone continuation byte
      {"\xC0\x80", {kRefused, kRefused}},                // overlong NUL
      {"\xED\xA0\x80", {kRefused, kRefused, kRefused}},  // a surrogate: ED cannot go on with A0
      {"\xC0\xA4", {kRefused, kRefused}},                // overlong "$"
      {"\xF4\x90\x80\x80", {kRefused, kRefused, kRefused, kRefused}},  // past U+10FFFF
      {"\xFF", {kRefused}},
      // a sequence that is never finished was Alt with its introducer; the rest is read afresh
      {"\x1b[1;", {{Extended(26)}, {Char('1')}, {Char(';')}}},
      {"\x1bO", {{Extended(24)}}},
      {"\x1b[\x01", {{Extended(26)}, {Char(1)}}},
  };
  for (const Burst& test : kCases) {
    auto decoded = DecodeKeys(test.bytes);
    EXPECT_EQ(decoded, test.expected) << Escaped(test.bytes) << " gave " << Describe(decoded);
  }
}

TEST(KeyDecoder, AltWithACharacterIsAnExtendedKeyAndTerminalStringsAreSwallowed) {
  const Burst kCases[] = {
      // Alt+letter, digit, punctuation: the BIOS scan code of the key, Shift or not
      {"\x1b"
       "a",
       {{Extended(30)}}},
      {"\x1b"
       "A",
       {{Extended(30)}}},
      {"\x1bj", {{Extended(36)}}},
      {"\x1bq\x1bm", {{Extended(16)}, {Extended(50)}}},
      {"\x1b"
       "1",
       {{Extended(120)}}},
      {"\x1b"
       "0",
       {{Extended(129)}}},
      {"\x1b!", {{Extended(120)}}},
      {"\x1b-", {{Extended(130)}}},
      {"\x1b ", {{Extended(57)}}},
      {"\x1b\x7f", {{Extended(14)}}},  // Alt+Backspace
      {"x\x1b"
       "ay",
       {{Char('x')}, {Extended(30)}, {Char('y')}}},
      // Alt with a character beyond ASCII stands for no PC key
      {"\x1b\xC3\xA4z", {{Char('z')}}},
      // Esc with a control key stays two keys
      {"\x1b\r", {{keys::kEscape}, {keys::kEnter}}},
      {"\x1b\x1b", {{keys::kEscape}, {keys::kEscape}}},
      {"\x1b\x1b[A", {{keys::kEscape}, {Extended(72)}}},
      // OSC, DCS, APC and PM strings, ended by BEL or ST, are no keys
      {"\x1b]0;t\a", {}},
      {"\x1b]0;t\aJ", {{Char('J')}}},
      {"\x1b]11;rgb:0000/0000/0000\x1b\\\r", {{keys::kEnter}}},
      {"\x1bP1$r0m\x1b\\", {}},
      {"\x1bPq#0;2;0;0;0\x1b\\a", {{Char('a')}}},
      {"\x1b_Gi=1;OK\x1b\\", {}},
      {"\x1b^secret\x1b\\n", {{Char('n')}}},
      {"\x1b]52;c;\x18x", {{Char('x')}}},  // CAN cancels a string
      // a string that never ends was Alt with its introducer, the rest typed keys
      {"\x1b]", {{Extended(27)}}},
      {"\x1bP", {{Extended(25)}}},
      {"\x1b]ab", {{Extended(27)}, {Char('a')}, {Char('b')}}},
  };
  for (const Burst& test : kCases) {
    auto decoded = DecodeKeys(test.bytes);
    EXPECT_EQ(decoded, test.expected) << Escaped(test.bytes) << " gave " << Describe(decoded);
  }
}

TEST(KeyDecoder, TerminalStringSplitAcrossReadsIsSwallowedWhole) {
  KeyDecoder decoder;
  for (std::string_view piece : {"\x1b", "]0;ti", "tle", "\x1b", "\\"}) {
    decoder.Feed(piece);
    EXPECT_FALSE(decoder.Next(false)) << Escaped(piece);
  }
  decoder.Feed("n");
  auto key = decoder.Next(false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, Char('n'));
}

TEST(KeyDecoder, EndlessTerminalStringIsSkippedWithoutBeingHeld) {
  KeyDecoder decoder;
  decoder.Feed("\x1bP");
  for (int i = 0; i < 1000; ++i) {
    decoder.Feed(std::string(100, 'x'));
    EXPECT_FALSE(decoder.Next(false));
  }
  decoder.Feed("\x1b\\J");
  auto key = decoder.Next(false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, Char('J'));
  EXPECT_TRUE(decoder.Empty());
}

TEST(KeyDecoder, EscapeAndCharacterInTwoReadsWithinThePauseAreAlt) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.Next(false));
  decoder.Feed("a");
  auto key = decoder.Next(false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, Extended(30));
}

TEST(KeyDecoder, LoneEscapeWaitsForThePauseButSequencesArriveWhole) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.HoldsIncomplete());
  EXPECT_FALSE(decoder.Next(false)) << "Esc must wait: a sequence may follow";
  decoder.Feed("[1;5");
  EXPECT_FALSE(decoder.Next(false));
  decoder.Feed("D");
  auto key = decoder.Next(false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, Extended(115));
  EXPECT_FALSE(decoder.HoldsIncomplete());

  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.Next(false));
  key = decoder.Next(true);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, keys::kEscape);
  EXPECT_TRUE(decoder.Empty());
}

TEST(KeyDecoder, UtfEightCharacterSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.Feed("\xE2\x95");
  EXPECT_TRUE(decoder.HoldsIncomplete());
  EXPECT_FALSE(decoder.Next(false));
  decoder.Feed("\x94");
  auto key = decoder.Next(false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, Char(201));  // ╔
}

TEST(KeyDecoder, GarbageNeverStallsTheDecoder) {
  // Every byte value after Esc and CSI, once paused, yields keys and empties the buffer.
  for (int byte = 0; byte < 256; ++byte) {
    for (std::string prefix : {"\x1b", "\x1b[", "\x1bO", "\x1b[1;", "\xE2"}) {
      std::string bytes = prefix + static_cast<char>(byte);
      KeyDecoder decoder;
      decoder.Feed(bytes);
      int taken = 0;
      while (decoder.Next(true) && taken < 16) ++taken;
      EXPECT_TRUE(decoder.Empty()) << Escaped(bytes);
      EXPECT_LT(taken, 16) << Escaped(bytes);
    }
  }
  std::string endless = "\x1b[" + std::string(100, '1');
  auto decoded = DecodeKeys(endless);
  ASSERT_FALSE(decoded.empty());
  EXPECT_EQ(decoded[0].key, Extended(26));  // Alt+[, then the digits as typed
}

}  // namespace

// SGR mouse reports: a press of the left button and the wheel are the mouse key with the cell
// (column, row from 1); releases, other buttons and motion are nothing; the keys around stay.
TEST(KeyDecoder, SgrMouseReportsBecomeTheMouseKeyWithTheirCell) {
  using Kind = MouseEvent::Kind;
  auto mouse = [](Kind kind, int row, int column) {
    return DecodedKey{keys::kMouseKey, false, MouseEvent{kind, row, column}};
  };
  const Burst kCases[] = {
      {"\x1b[<0;12;5M", {mouse(Kind::kClick, 5, 12)}},
      {"\x1b[<0;12;5M\x1b[<0;12;5m", {mouse(Kind::kClick, 5, 12)}},  // the release is nothing
      {"\x1b[<64;1;1M", {mouse(Kind::kWheelUp, 1, 1)}},
      {"\x1b[<65;80;25M", {mouse(Kind::kWheelDown, 25, 80)}},
      {"\x1b[<16;3;4M", {mouse(Kind::kClick, 4, 3)}},     // with Ctrl
      {"\x1b[<2;3;4M\x1b[<1;3;4M", {}},                  // right and middle button
      {"\x1b[<32;3;4M\x1b[<35;9;9M", {}},                // motion
      {"a\x1b[<0;200;60Mb", {{Char('a')}, mouse(Kind::kClick, 60, 200), {Char('b')}}},
      {"\x1b[<0;1M", {}},                                 // too few numbers
      {"\x1b[<0;1;2;3M", {}},                             // too many
  };
  for (const Burst& test : kCases) {
    auto decoded = DecodeKeys(test.bytes);
    EXPECT_EQ(decoded, test.expected) << Escaped(test.bytes) << " gave " << Describe(decoded);
  }
}
