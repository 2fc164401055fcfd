#include "platform/session/editor_copy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/text/cp437.h"
#include "platform/text/cp437_stand_ins.h"
#include "platform/host/host_process.h"
#include "platform/text/utf8.h"

namespace fs = std::filesystem;

namespace {

// Line ends and TAB as the editor knows them; NUL too, since its glyph is the blank's and a
// NUL must come back as a NUL.
bool KeptAsItIs(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\0';
}

// A text split after each LF: the line's own bytes and its end ("\r\n", "\n" or, for the last, "").
struct Line {
  std::string_view content;
  std::string_view end;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t feed = text.find('\n', at);
    std::size_t stop = feed == std::string_view::npos ? text.size() : feed;
    std::size_t contentEnd =
        stop > at && text[stop - 1] == '\r' && feed != std::string_view::npos ? stop - 1 : stop;
    std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
    lines.push_back({text.substr(at, contentEnd - at), text.substr(contentEnd, next - contentEnd)});
    at = next;
  }
  return lines;
}

// One line from UTF-8 to code page 437; false when a character is missing or the bytes are no
// UTF-8. shown gets the line for a message either way.
bool LineToCp437(std::string_view utf8, std::string& out, std::string& shown) {
  bool complete = true;
  std::size_t at = 0;
  bool afterAscii = false;  // the character before was ASCII, taken
  while (at < utf8.size()) {
    Utf8Sequence sequence = ReadUtf8(utf8.substr(at));
    at += sequence.length;
    // A letter written in decomposed form ("u" and U+0308, as pasted from a PDF) is one letter.
    if (sequence.kind == Utf8Sequence::Kind::kCharacter && IsCombiningMark(sequence.codePoint) &&
        afterAscii) {
      auto composed = ComposedLetter(out.back(), sequence.codePoint);
      auto byte = composed ? UnicodeToCp437(*composed) : std::nullopt;
      afterAscii = false;
      if (byte) {
        out.back() = static_cast<char>(*byte);
        shown.back() = static_cast<char>(*byte);
        continue;
      }
    }
    afterAscii = sequence.kind == Utf8Sequence::Kind::kCharacter && sequence.codePoint < 0x80;
    std::optional<std::uint8_t> byte;
    if (sequence.kind == Utf8Sequence::Kind::kCharacter) byte = UnicodeToCp437(sequence.codePoint);
    // The glyphs of LF, CR and Ctrl-Z (◙ ♪ →) are characters of no line: as bytes they would
    // end the line or, Ctrl-Z, the whole menu source. They are lacking like any other.
    if (byte && (*byte == 10 || *byte == 13 || *byte == 26) && sequence.codePoint != *byte)
      byte.reset();
    if (!byte) {
      complete = false;
      shown += '?';
      continue;
    }
    out += static_cast<char>(*byte);
    shown += *byte < 0x20 ? ' ' : static_cast<char>(*byte);
  }
  return complete;
}

}  // namespace

std::string TextToEditorUtf8(std::string_view cp437Text) {
  std::string out;
  out.reserve(cp437Text.size() + cp437Text.size() / 4);
  for (char c : cp437Text) {
    if (KeptAsItIs(c)) {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
  }
  return out;
}

EditedCopy TextFromEditorUtf8(std::string_view utf8, std::string_view originalCp437) {
  EditedCopy edited;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  const std::string handedOut = TextToEditorUtf8(originalCp437);
  edited.changed = utf8 != handedOut;
  if (!edited.changed) {
    edited.text = originalCp437;
    return edited;
  }

  // The handed-out lines and the original's lie in the same places: the conversion keeps LF.
  std::unordered_map<std::string_view, std::string_view> originalOf;
  std::vector<Line> givenLines = SplitLines(handedOut);
  std::vector<Line> originalLines = SplitLines(originalCp437);
  for (std::size_t i = 0; i < givenLines.size() && i < originalLines.size(); ++i)
    originalOf.emplace(givenLines[i].content, originalLines[i].content);

  // A copy without any CR came from an editor that writes Linux line ends (a new menu source, or
  // one saved without its DOS format). The menu source is read by the DOS line rules, under which
  // a LF alone ends no line, so each LF gets its CR back.
  const bool linuxLineEnds = utf8.find('\r') == std::string_view::npos;
  int number = 0;
  for (const Line& line : SplitLines(utf8)) {
    ++number;
    if (auto known = originalOf.find(line.content); known != originalOf.end()) {
      edited.text += known->second;
    } else {
      std::string shown;
      if (!LineToCp437(line.content, edited.text, shown))
        edited.lacking.push_back({number, std::move(shown)});
    }
    edited.text += linuxLineEnds && line.end == "\n" ? "\r\n" : line.end;
  }
  if (!edited.lacking.empty()) edited.text.clear();
  return edited;
}

bool IsWrittenInUtf8(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return IsValidUtf8(text);
  return false;
}

bool EditorCopy::Make(std::string_view name, std::string_view cp437Text) {
  original_ = cp437Text;
  handedOut_ = TextToEditorUtf8(cp437Text);
  return Write(name);
}

bool EditorCopy::MakeFromUtf8(std::string_view name, std::string_view utf8Text) {
  fromUtf8_ = true;
  handedOut_ = utf8Text;
  return Write(name);
}

bool EditorCopy::MakeAsIs(std::string_view name, std::string_view cp437Text) {
  asIs_ = true;
  original_ = cp437Text;
  handedOut_ = cp437Text;
  return Write(name);
}

bool EditorCopy::Write(std::string_view name) {
  folder_.emplace("velkora-setup");
  if (folder_->Path().empty()) {
    failure_ = folder_->Failure();
    return false;
  }
  file_ = folder_->Path() / std::string(name);
  errno = 0;
  int file = open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::size_t written = 0;
  while (file >= 0 && written < handedOut_.size()) {
    ssize_t got = write(file, handedOut_.data() + written, handedOut_.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    written += static_cast<std::size_t>(got);
  }
  if (file < 0 || written < handedOut_.size()) failure_ = errno != 0 ? errno : EIO;
  if (file >= 0 && close(file) != 0 && failure_ == 0) failure_ = errno;
  // The copy is dated an hour back, so that a save by the editor shows in its time however soon
  // it comes.
  std::error_code error;
  std::filesystem::last_write_time(
      file_, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), error);
  written_ = std::filesystem::last_write_time(file_, error);
  return failure_ == 0;
}

EditedCopy EditorCopy::ReadBack() const {
  std::error_code error;
  const bool saved = std::filesystem::last_write_time(file_, error) != written_ && !error;
  EditedCopy back = ReadBackText();
  back.saved = saved;
  return back;
}

EditedCopy EditorCopy::ReadBackText() const {
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    EditedCopy gone;
    gone.readable = false;
    return gone;
  }
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (asIs_) {
    EditedCopy same;
    same.changed = bytes != handedOut_;
    if (bytes.find('\r') == std::string::npos) {
      for (char c : bytes) {
        if (c == '\n') same.text += '\r';
        same.text += c;
      }
    } else {
      same.text = std::move(bytes);
    }
    return same;
  }
  if (fromUtf8_) {
    // No line of it is code page 437 yet: each is converted, and the result is a change.
    EditedCopy back = TextFromEditorUtf8(bytes, "");
    back.changed = true;
    return back;
  }
  if (bytes == handedOut_) {
    EditedCopy same;
    same.text = original_;
    return same;
  }
  return TextFromEditorUtf8(bytes, original_);
}
