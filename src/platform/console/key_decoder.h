#pragma once
// Turns the raw bytes a terminal sends into BIOS key pairs: UTF-8 characters into their code page
// 437 byte, and the escape sequences of xterm, tmux, screen and the Linux console, and Alt with a
// character, into extended keys; the terminal's SGR mouse reports (a click of the left button,
// the wheel) into the mouse key with its event, other mouse reports into nothing. It knows no terminal, so it can be fed from a test.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keyboard.h"

struct DecodedKey {
  Key key;
  bool refused = false;  // a character code page 437 lacks, or a broken UTF-8 sequence: beep
  // key is keys::kMouseKey: what the mouse did, at the terminal's cell (from 1)
  std::optional<MouseEvent> mouse = std::nullopt;
  // key is keys::kStandInKey: the stand-in of the character typed (code page 437)
  std::string standIn = {};
  bool operator==(const DecodedKey&) const = default;
};

class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // The next key from the bytes fed so far. A lone Esc and a sequence that has only begun are held
  // back until inputPaused says that the terminal has sent nothing more for a moment; then the Esc
  // is a key of its own and the bytes after it are read afresh. Esc and a printable character in
  // one burst are an Alt key (an extended key that the screens ignore). Sequences that stand for
  // no key of the keyboard, and the strings a terminal sends (OSC, DCS, APC, PM), are skipped.
  std::optional<DecodedKey> Next(bool inputPaused);
  // True when bytes wait that may still become the start of a longer sequence.
  bool HoldsIncomplete() const;
  bool Empty() const { return position_ >= bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  bool skippingString_ = false;  // inside a terminal string too long to hold
};

// Decodes a whole burst of bytes as if the terminal paused after it.
std::vector<DecodedKey> DecodeKeys(std::string_view bytes);
