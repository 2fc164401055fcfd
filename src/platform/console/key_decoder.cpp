#include "platform/console/key_decoder.h"

#include <array>
#include <cstdint>

#include "platform/text/cp437.h"
#include "platform/text/cp437_stand_ins.h"
#include "platform/text/utf8.h"

// Sequences follow xterm's "ctlseqs" (CSI and SS3 forms with the modifier parameter 1 + shift +
// 2*alt + 4*ctrl), rxvt's variants (SS3 a-d for Ctrl+arrows, the finals ^, $ and @ for Ctrl,
// Shift and Ctrl+Shift, as its terminfo entry has them) and the Linux console's CSI [ A-E for
// F1-F5. Scan codes are those of the PC BIOS.

namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 32;
// A terminal string longer than this is skipped without being held.
constexpr std::size_t kLongestString = 4096;

enum class Named {
  kNone,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12
};

// BIOS scan codes of one key: alone (or with Shift, for the grey cursor block), with Shift, with
// Ctrl and with Alt.
struct ScanCodes {
  Named key;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanCodes, 22> kScanCodes{{
    {Named::kHome, 71, 71, 119, 151},   {Named::kUp, 72, 72, 141, 152},
    {Named::kPageUp, 73, 73, 132, 153}, {Named::kLeft, 75, 75, 115, 155},
    {Named::kRight, 77, 77, 116, 157},  {Named::kEnd, 79, 79, 117, 159},
    {Named::kDown, 80, 80, 145, 160},   {Named::kPageDown, 81, 81, 118, 161},
    {Named::kInsert, 82, 82, 146, 162}, {Named::kDelete, 83, 83, 147, 163},
    {Named::kF1, 59, 84, 94, 104},      {Named::kF2, 60, 85, 95, 105},
    {Named::kF3, 61, 86, 96, 106},      {Named::kF4, 62, 87, 97, 107},
    {Named::kF5, 63, 88, 98, 108},      {Named::kF6, 64, 89, 99, 109},
    {Named::kF7, 65, 90, 100, 110},     {Named::kF8, 66, 91, 101, 111},
    {Named::kF9, 67, 92, 102, 112},     {Named::kF10, 68, 93, 103, 113},
    {Named::kF11, 133, 135, 137, 139},  {Named::kF12, 134, 136, 138, 140},
}};

// CSI number ~ (and rxvt's CSI number ^ / $ / @).
struct TildeKey {
  int number;
  Named key;
};
constexpr std::array<TildeKey, 20> kTildeKeys{{
    {1, Named::kHome},   {2, Named::kInsert},   {3, Named::kDelete}, {4, Named::kEnd},
    {5, Named::kPageUp}, {6, Named::kPageDown}, {7, Named::kHome},   {8, Named::kEnd},
    {11, Named::kF1},    {12, Named::kF2},      {13, Named::kF3},    {14, Named::kF4},
    {15, Named::kF5},    {17, Named::kF6},      {18, Named::kF7},    {19, Named::kF8},
    {20, Named::kF9},    {21, Named::kF10},     {23, Named::kF11},   {24, Named::kF12},
}};

// CSI letter and SS3 letter.
struct LetterKey {
  char final;
  Named key;
};
constexpr std::array<LetterKey, 10> kLetterKeys{{
    {'A', Named::kUp},
    {'B', Named::kDown},
    {'C', Named::kRight},
    {'D', Named::kLeft},
    {'H', Named::kHome},
    {'F', Named::kEnd},
    {'P', Named::kF1},
    {'Q', Named::kF2},
    {'R', Named::kF3},
    {'S', Named::kF4},
}};

// SS3 forms of the numeric keypad in application mode: they type their character.
struct KeypadKey {
  char final;
  char character;
};
constexpr std::array<KeypadKey, 18> kKeypadKeys{{
    {'M', '\r'},
    {'X', '='},
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
}};

enum class Modifier { kNone, kShift, kCtrl, kAlt };

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl). Ctrl wins over Alt, Alt over Shift.
Modifier ModifierOf(int parameter) {
  if (parameter < 2) return Modifier::kNone;
  int bits = parameter - 1;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & 2) return Modifier::kAlt;
  if (bits & 1) return Modifier::kShift;
  return Modifier::kNone;
}

std::optional<DecodedKey> ExtendedKey(Named key, Modifier modifier) {
  for (const ScanCodes& codes : kScanCodes) {
    if (codes.key != key) continue;
    std::uint8_t scan = modifier == Modifier::kCtrl    ? codes.ctrl
                        : modifier == Modifier::kAlt   ? codes.alt
                        : modifier == Modifier::kShift ? codes.shift
                                                       : codes.plain;
    return DecodedKey{keys::Extended(scan)};
  }
  return std::nullopt;
}

Named TildeKeyOf(int number) {
  for (const TildeKey& entry : kTildeKeys)
    if (entry.number == number) return entry.key;
  return Named::kNone;
}

Named LetterKeyOf(char final) {
  for (const LetterKey& entry : kLetterKeys)
    if (entry.final == final) return entry.key;
  return Named::kNone;
}

// The numbers of a parameter string "1;5" (empty numbers count as 0; at most two are kept).
struct Parameters {
  std::array<int, 2> values{0, 0};
  int count = 0;
  bool privateMarker = false;  // "<", "=", ">", "?": mouse reports and the like, never keys
};

Parameters ParseParameters(std::string_view text) {
  Parameters parameters;
  if (!text.empty() && text[0] >= '<' && text[0] <= '?') parameters.privateMarker = true;
  int index = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      any = true;
      if (index < 2 && parameters.values[index] < 10000)
        parameters.values[index] = parameters.values[index] * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      ++index;
    }
  }
  parameters.count = any || index > 0 ? std::min(index + 1, 2) : 0;
  return parameters;
}

// An SGR mouse report, CSI < button ; column ; row M (press) or m (release): a press of the left
// button and the wheel are the mouse key, the rest (releases, other buttons, motion) nothing.
std::optional<DecodedKey> SgrMouseKey(std::string_view parameterText, char final) {
  std::array<int, 3> values{0, 0, 0};
  std::size_t index = 0;
  for (char c : parameterText.substr(1)) {
    if (c >= '0' && c <= '9') {
      if (values[index] < 100000) values[index] = values[index] * 10 + (c - '0');
    } else if (c == ';' && index < 2) {
      ++index;
    } else {
      return std::nullopt;
    }
  }
  if (index != 2 || final != 'M') return std::nullopt;
  int button = values[0] & ~(4 | 8 | 16);  // without Shift, Alt and Ctrl
  MouseEvent event;
  if (button == 0) {
    event.kind = MouseEvent::Kind::kClick;
  } else if (button == 64) {
    event.kind = MouseEvent::Kind::kWheelUp;
  } else if (button == 65) {
    event.kind = MouseEvent::Kind::kWheelDown;
  } else {
    return std::nullopt;
  }
  event.column = values[1];
  event.row = values[2];
  return DecodedKey{keys::kMouseKey, false, event};
}

// Key of a complete CSI sequence: parameters, intermediates and final byte.
std::optional<DecodedKey> CsiKey(std::string_view parameterText, std::string_view intermediates,
                                 char final) {
  if (!parameterText.empty() && parameterText[0] == '<' && intermediates.empty() &&
      (final == 'M' || final == 'm'))
    return SgrMouseKey(parameterText, final);
  Parameters parameters = ParseParameters(parameterText);
  if (parameters.privateMarker || !intermediates.empty()) return std::nullopt;
  int first = parameters.values[0];
  int second = parameters.values[1];
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    // rxvt's Ctrl+Shift (@) is Ctrl, as Ctrl wins in xterm's modifier parameter.
    Modifier modifier = final == '^'   ? Modifier::kCtrl
                        : final == '$' ? Modifier::kShift
                        : final == '@' ? Modifier::kCtrl
                                       : ModifierOf(second);
    return ExtendedKey(TildeKeyOf(first), modifier);
  }
  if (final == 'Z') return DecodedKey{keys::Extended(15)};  // Shift+Tab
  // CSI A or CSI 1;5A: the letter keys carry their modifier in the second parameter.
  return ExtendedKey(LetterKeyOf(final), ModifierOf(parameters.count == 2 ? second : first));
}

std::optional<DecodedKey> Ss3Key(std::string_view parameterText, char final) {
  // rxvt sends Ctrl+arrows as SS3 a to d.
  switch (final) {
    case 'a':
      return ExtendedKey(Named::kUp, Modifier::kCtrl);
    case 'b':
      return ExtendedKey(Named::kDown, Modifier::kCtrl);
    case 'c':
      return ExtendedKey(Named::kRight, Modifier::kCtrl);
    case 'd':
      return ExtendedKey(Named::kLeft, Modifier::kCtrl);
    default:
      break;
  }
  if (parameterText.empty()) {
    for (const KeypadKey& entry : kKeypadKeys)
      if (entry.final == final)
        return DecodedKey{keys::Char(static_cast<std::uint8_t>(entry.character))};
  }
  Parameters parameters = ParseParameters(parameterText);
  int modifier = parameters.count == 2 ? parameters.values[1] : parameters.values[0];
  return ExtendedKey(LetterKeyOf(final), ModifierOf(modifier));
}

// Alt with a character: the terminal sends Esc and the character. The BIOS gives the scan code of
// the key (US layout, Shift makes no difference); Alt+letter keys mean nothing to the screens.
struct AltKey {
  char plain, shifted;
  std::uint8_t scan;
};
constexpr std::array<AltKey, 48> kAltKeys{{
    {'q', 'Q', 16},  {'w', 'W', 17},  {'e', 'E', 18},  {'r', 'R', 19},  {'t', 'T', 20},
    {'y', 'Y', 21},  {'u', 'U', 22},  {'i', 'I', 23},  {'o', 'O', 24},  {'p', 'P', 25},
    {'[', '{', 26},  {']', '}', 27},  {'a', 'A', 30},  {'s', 'S', 31},  {'d', 'D', 32},
    {'f', 'F', 33},  {'g', 'G', 34},  {'h', 'H', 35},  {'j', 'J', 36},  {'k', 'K', 37},
    {'l', 'L', 38},  {';', ':', 39},  {'\'', '"', 40}, {'`', '~', 41},  {'\\', '|', 43},
    {'z', 'Z', 44},  {'x', 'X', 45},  {'c', 'C', 46},  {'v', 'V', 47},  {'b', 'B', 48},
    {'n', 'N', 49},  {'m', 'M', 50},  {',', '<', 51},  {'.', '>', 52},  {'/', '?', 53},
    {' ', ' ', 57},  {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122}, {'4', '$', 123},
    {'5', '%', 124}, {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127}, {'9', '(', 128},
    {'0', ')', 129}, {'-', '_', 130}, {'=', '+', 131},
}};
constexpr std::uint8_t kAltBackspace = 14;

std::optional<DecodedKey> AltKeyOf(char character) {
  if (character == 0x7F) return DecodedKey{keys::Extended(kAltBackspace)};
  for (const AltKey& entry : kAltKeys)
    if (entry.plain == character || entry.shifted == character)
      return DecodedKey{keys::Extended(entry.scan)};
  return std::nullopt;
}

bool IsPrintable(char byte) {
  return byte >= 0x20 && byte < 0x7F;
}

// What a step of the decoder took from the bytes: `length` bytes (0: too few yet, wait for more)
// and the key they stand for, if any.
struct Taken {
  std::size_t length = 0;
  std::optional<DecodedKey> key;
};

constexpr Taken kWait{};

// The strings a terminal sends in reply (OSC ESC ], DCS ESC P, APC ESC _, PM ESC ^) end with ST
// (ESC \) or BEL; CAN and SUB cancel them. Returns the length up to and with the end, or 0.
bool IsStringIntroducer(char byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^';
}

std::size_t StringEnd(std::string_view bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\a' || c == 0x18 || c == 0x1A) return i + 1;
    if (c == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
  }
  return 0;
}

// rxvt's CSI number $ (a key with Shift): digits, then $ (rest[from, end) are the parameters).
bool IsRxvtShiftForm(std::string_view rest, std::size_t from, std::size_t end) {
  if (end == from || end >= rest.size() || rest[end] != '$') return false;
  for (std::size_t i = from; i < end; ++i)
    if (rest[i] < '0' || rest[i] > '9') return false;
  return true;
}

// CSI (ESC [), SS3 (ESC O) and the Linux console's ESC [ [; rest starts with them. When the
// sequence never ends, the Esc and its introducer are an Alt key and the rest is read afresh.
Taken TakeControlSequence(std::string_view rest, bool inputPaused) {
  char introducer = rest[1];
  std::size_t i = 2;
  bool linuxConsole = introducer == '[' && rest.size() > 2 && rest[2] == '[';
  if (linuxConsole) i = 3;
  std::size_t parametersEnd = i;
  if (!linuxConsole) {
    while (parametersEnd < rest.size() && rest[parametersEnd] >= 0x30 &&
           rest[parametersEnd] <= 0x3F)
      ++parametersEnd;
  }
  std::size_t intermediatesEnd = parametersEnd;
  while (intermediatesEnd < rest.size() && rest[intermediatesEnd] >= 0x20 &&
         rest[intermediatesEnd] <= 0x2F)
    ++intermediatesEnd;
  const Taken altKey{2, AltKeyOf(introducer)};
  if (introducer == '[' && !linuxConsole && IsRxvtShiftForm(rest, i, parametersEnd)) {
    // rxvt's Shift form ends in $, which is an intermediate byte elsewhere: it is the key when
    // nothing follows (once the input pauses) or what follows is no final byte.
    bool alone = parametersEnd + 1 >= rest.size();
    if (alone && !inputPaused) return kWait;
    char next = alone ? '\0' : rest[parametersEnd + 1];
    if (alone || next < 0x40 || next > 0x7E)
      return {parametersEnd + 1, CsiKey(rest.substr(i, parametersEnd - i), {}, '$')};
  }
  if (intermediatesEnd >= rest.size()) {
    // The sequence has only begun: wait for the rest, unless nothing more comes.
    if (!inputPaused && intermediatesEnd < kLongestSequence) return kWait;
    return altKey;
  }
  char final = rest[intermediatesEnd];
  if (final < 0x40 || final > 0x7E) return altKey;  // not a sequence after all
  std::string_view parameterText = rest.substr(i, parametersEnd - i);
  std::string_view intermediates = rest.substr(parametersEnd, intermediatesEnd - parametersEnd);
  Taken taken{intermediatesEnd + 1, std::nullopt};
  if (linuxConsole) {
    if (final >= 'A' && final <= 'E')
      taken.key = ExtendedKey(static_cast<Named>(static_cast<int>(Named::kF1) + (final - 'A')),
                              Modifier::kNone);
  } else if (introducer == '[') {
    taken.key = CsiKey(parameterText, intermediates, final);
  } else if (intermediates.empty()) {
    taken.key = Ss3Key(parameterText, final);
  }
  return taken;
}

// rest starts with Esc. Esc alone is a key once the input pauses; Esc and a printable character
// in the same burst are an Alt key; the terminal's sequences and strings are taken whole.
Taken TakeEscape(std::string_view rest, bool inputPaused) {
  const Taken lone{1, DecodedKey{keys::kEscape}};
  if (rest.size() < 2) return inputPaused ? lone : kWait;
  char second = rest[1];
  if (second == '[' || second == 'O') return TakeControlSequence(rest, inputPaused);
  if (IsStringIntroducer(second)) {
    if (std::size_t end = StringEnd(rest, 2)) return {end, std::nullopt};
    if (!inputPaused) return kWait;
    return {2, AltKeyOf(second)};  // never ended: it was Alt with that key
  }
  if (IsPrintable(second) || second == 0x7F) return {2, AltKeyOf(second)};
  if (static_cast<unsigned char>(second) >= 0x80) {
    // Alt with a character beyond ASCII: the PC keyboard has no code for it, so it is no key.
    Utf8Sequence sequence = ReadUtf8(rest.substr(1));
    if (sequence.kind == Utf8Sequence::Kind::kCharacter) return {1 + sequence.length, std::nullopt};
    if (sequence.kind == Utf8Sequence::Kind::kIncomplete && !inputPaused) return kWait;
  }
  return lone;  // Esc, then a control key or broken bytes read afresh
}

// rest starts with anything but Esc: an ordinary key, or a UTF-8 character in code page 437.
Taken TakeCharacter(std::string_view rest, bool inputPaused) {
  auto first = static_cast<unsigned char>(rest[0]);
  if (first == 0x7F || first == keys::kBackspace.character)
    return {1, DecodedKey{keys::kBackspace}};
  // Ctrl+2 / Ctrl+Space: the BIOS gives character 0, scan code 3.
  if (first == 0x00) return {1, DecodedKey{keys::Extended(3)}};
  if (first < 0x80) return {1, DecodedKey{keys::Char(first)}};
  const DecodedKey refused{Key{}, true};
  Utf8Sequence sequence = ReadUtf8(rest);
  switch (sequence.kind) {
    case Utf8Sequence::Kind::kIncomplete:
      if (!inputPaused) return kWait;
      return {sequence.length, refused};
    case Utf8Sequence::Kind::kBroken:
      return {sequence.length, refused};
    case Utf8Sequence::Kind::kCharacter:
      break;
  }
  auto byte = UnicodeToCp437(sequence.codePoint);
  if (!byte) {
    if (auto standIn = StandInText(sequence.codePoint))
      return {sequence.length, DecodedKey{keys::kStandInKey, false, std::nullopt, *standIn}};
    return {sequence.length, refused};
  }
  return {sequence.length, DecodedKey{keys::Char(*byte)}};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  if (position_ > 0) {
    bytes_.erase(0, position_);
    position_ = 0;
  }
  bytes_.append(bytes);
}

bool KeyDecoder::HoldsIncomplete() const {
  if (Empty()) return false;
  std::string_view rest = std::string_view(bytes_).substr(position_);
  if (rest[0] == kEsc) return true;  // a lone Esc, or a sequence still coming
  return ReadUtf8(rest).kind == Utf8Sequence::Kind::kIncomplete;
}

std::optional<DecodedKey> KeyDecoder::Next(bool inputPaused) {
  while (!Empty()) {
    std::string_view rest = std::string_view(bytes_).substr(position_);
    if (skippingString_) {
      // The rest of a terminal string too long to hold: skip up to its end.
      std::size_t end = StringEnd(rest, 0);
      if (end == 0) {
        // An Esc at the end may begin the ST that ends the string.
        position_ = rest.back() == kEsc && !inputPaused ? bytes_.size() - 1 : bytes_.size();
        if (inputPaused) skippingString_ = false;
        return std::nullopt;
      }
      skippingString_ = false;
      position_ += end;
      continue;
    }
    Taken taken =
        rest[0] == kEsc ? TakeEscape(rest, inputPaused) : TakeCharacter(rest, inputPaused);
    if (taken.length == 0) {
      if (rest.size() <= kLongestString) return std::nullopt;
      // Only a terminal string grows this long unended: drop what is held and skip the rest.
      skippingString_ = true;
      position_ = bytes_.size();
      return std::nullopt;
    }
    position_ += taken.length;
    if (taken.key) return taken.key;
  }
  return std::nullopt;
}

std::vector<DecodedKey> DecodeKeys(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  std::vector<DecodedKey> result;
  while (auto key = decoder.Next(true)) result.push_back(*key);
  return result;
}
