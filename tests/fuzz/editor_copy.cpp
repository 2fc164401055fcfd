// What an editor left in the UTF-8 copy of VELKORA.MEN, on any bytes and against an original made
// of the input's first half: it either comes back whole in code page 437 with each line end where
// the editor put it (a copy without any CR gets CR LF), or every line that lacks a character is
// named, and nothing is half written.
// The original itself always comes back unchanged.
#include "platform/session/editor_copy.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view original = bytes.substr(0, size / 2);
  std::string_view edited = bytes.substr(size / 2);

  EditedCopy same = TextFromEditorUtf8(TextToEditorUtf8(original), original);
  if (same.changed || !same.lacking.empty() || same.text != original) std::abort();

  EditedCopy back = TextFromEditorUtf8(edited, original);
  if (!back.lacking.empty()) {
    if (!back.text.empty()) std::abort();
    int previous = 0;
    for (const LackingLine& line : back.lacking) {
      if (line.number <= previous) std::abort();
      previous = line.number;
    }
    return 0;
  }
  std::size_t feeds = 0;
  for (char c : edited) feeds += c == '\n';
  std::size_t kept = 0;
  for (char c : back.text) kept += c == '\n';
  if (kept != feeds) std::abort();
  // A copy without CR comes back with CR LF at each line end.
  if (back.changed && edited.find('\r') == std::string_view::npos) {
    for (std::size_t at = back.text.find('\n'); at != std::string::npos;
         at = back.text.find('\n', at + 1))
      if (at == 0 || back.text[at - 1] != '\r') std::abort();
  }
  return 0;
}
