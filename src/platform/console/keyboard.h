#pragma once
// The BIOS-like keyboard: keys are pairs (character, scan code). An ordinary key is its code page
// 437 character; an extended key has character 0 and its scan code (F1-F10 59-68, Home 71, Up 72,
// PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81, Ins 82, Del 83, Ctrl+Left 115,
// Ctrl+Right 116, Ctrl+PgDn 118, Ctrl+PgUp 132).
#include <cstdint>
#include <deque>
#include <optional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

namespace keys {
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                       kF8 = 66, kF9 = 67, kF10 = 68, kHome = 71, kUp = 72, kPageUp = 73,
                       kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82,
                       kDelete = 83, kCtrlLeft = 115, kCtrlRight = 116, kCtrlPageDown = 118,
                       kCtrlPageUp = 132;
constexpr Key Char(std::uint8_t c) {
  return Key{c, 0};
}
constexpr Key Extended(std::uint8_t scan) {
  return Key{0, scan};
}
constexpr Key kEnter{13, 0}, kEscape{27, 0}, kBackspace{8, 0}, kTab{9, 0};
// What the mouse did arrives as this pair, beside the keyboard's: a scan code no key of the PC
// keyboard has. Only a program that turns mouse reporting on (the viewer) ever gets it.
constexpr std::uint8_t kMouseScan = 0xF0;
constexpr Key kMouseKey{0, kMouseScan};
// A typed character that code page 437 lacks but has a stand-in for (€ as "EUR", – as "-"): one
// key, whose stand-in LastStandIn tells. Only a field takes it; every other prompt beeps.
constexpr std::uint8_t kStandInScan = 0xF1;
constexpr Key kStandInKey{0, kStandInScan};
constexpr Key F(int n) {
  return Key{0, static_cast<std::uint8_t>(kF1 + n - 1)};
}
}  // namespace keys

// A click of the left mouse button or a turn of the wheel, at a cell of the 80x25 picture (from 1;
// 0 where it fell outside the picture).
struct MouseEvent {
  enum class Kind { kClick, kWheelUp, kWheelDown };
  Kind kind = Kind::kClick;
  int row = 0;
  int column = 0;
  bool operator==(const MouseEvent&) const = default;
};

// What becomes of keys typed while the screen cannot be seen (a terminal window too small for
// it): the set-up program keeps them for when it can be seen again; the viewer drops them, and
// Esc, q and Ctrl-C typed then end it (the key source throws EndWhileHidden).
enum class HiddenKeys { kKept, kDropped };
class EndWhileHidden : public std::runtime_error {
 public:
  EndWhileHidden() : std::runtime_error("beendet, während der Bildschirm verdeckt war") {}
};

// Where keys come from: the terminal, or a script in the tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key arrives.
  virtual Key WaitForKey() = 0;
  // Takes a key that has already been typed, without waiting.
  virtual bool PollKey(Key& key) = 0;
  // Blocks while the dealer cannot see the screen (a terminal window too small for it), so that
  // no key, typed or stuffed, is acted on unseen. Keys typed meanwhile are kept.
  virtual void WaitUntilScreenSeen() {}
  // The rule for keys typed while the screen cannot be seen; kKept unless a program says so.
  void SetHiddenKeys(HiddenKeys rule) { hiddenKeys_ = rule; }
  HiddenKeys HiddenKeysRule() const { return hiddenKeys_; }
  // Turns the terminal's mouse reports on or off (where it has them).
  virtual void WantMouse(bool wanted) { (void)wanted; }

 private:
  HiddenKeys hiddenKeys_ = HiddenKeys::kKept;
};

// Thrown when a script of keys is used up, so that a test session ends instead of hanging.
class ScriptEnded : public std::runtime_error {
 public:
  ScriptEnded() : std::runtime_error("scripted keys used up") {}
};

// Keys for tests. They count as typed when asked for, not before: StuffKeyboard does not drop them.
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<Key> script) : script_(script.begin(), script.end()) {}
  void Add(Key key) { script_.push_back(key); }
  void Type(std::string_view cp437Text);  // each byte as an ordinary key
  void TypeStandIn(std::string standIn);  // a character typed that only its stand-in gives
  Key WaitForKey() override;
  bool PollKey(Key&) override { return false; }
  std::size_t Remaining() const { return script_.size(); }

 private:
  std::deque<Key> script_;
};

// The type-ahead buffer in front of the key source.
// Presents the display, waits while the screen cannot be seen, then takes the next key.
Key ReadKey();
// The program's idle routine: runs each time ReadKey is asked for a key, before it waits.
void SetKeyWaitHook(void (*hook)());
bool KeyWaiting();                           // true when a key can be read at once
// The mouse event of the last keys::kMouseKey that ReadKey returned (row 0 when it had none).
const MouseEvent& LastMouseEvent();
// The key source queues the event of each mouse key it hands on, in the keys' order.
void QueueMouseEvent(const MouseEvent& event);
// The stand-in (code page 437 text) of the last keys::kStandInKey that ReadKey returned (empty when
// it had none); the key source queues the stand-in of each such key it hands on.
const std::string& LastStandIn();
void QueueStandIn(std::string standIn);
void StuffKeyboard(std::string_view pairs);  // (character, scan) byte pairs, at most 15 keys
std::vector<Key> TakeTypeAhead();  // empties the buffer (the host entry runs what it held)
void ClearTypeAhead();
// The keys the prompt waiting now accepts (WaitKey's set; empty: any key), none while keys are
// read otherwise (a field): for a key source that answers the prompts itself.
void ExpectKeys(std::optional<std::string_view> allowed);
const std::optional<std::string>& ExpectedKeys();
// Takes the first ESC typed so far out of the type-ahead buffer (the keys before and after it
// stay); false when none was typed. For work that runs without reading keys but may be given up.
bool TakeTypedEscape();
