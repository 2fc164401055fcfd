// The reading of a dealer's text on any bytes, fed in both kinds: the bytes as they are (most
// often a code page 437 text) and the same text written as UTF-8. The kind the check finds must
// be the plain rule's, a code page 437 text with a lone umlaut or box byte is never taken for
// UTF-8, the lines must be the plain reading's, and the UTF-8 form of a text must read back as
// the text itself.
#include "catalogue_build/source_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "kat_format.h"
#include "platform/text/cp437.h"
#include "source_lines.h"

namespace {

const LineFilter& KatFilter() {
  static const LineFilter filter([] {
    std::array<bool, 256> keep{};
    for (int b = 0; b < 256; ++b) keep[b] = !(b <= 8 || (b >= 10 && b <= 31) || b == 255);
    return keep;
  }());
  return filter;
}

// Reads name through SourceTextReader; aborts where it differs from the plain reading of bytes.
void CheckReading(const std::string& name, std::string_view bytes) {
  WriteFuzzFile(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ReferenceSource expected = ReadReferenceSource(bytes);
  DosTextReader source;
  if (!source.Open("C:\\" + name)) std::abort();
  SourceTextReader reader;
  reader.Start(source);
  if (reader.Kind().utf8 != expected.utf8) std::abort();
  if (reader.Kind().linuxLines != expected.linuxLines) std::abort();
  // The stray byte of a text written as UTF-8: the same line whether the check takes the text
  // whole or in the pieces the reader gives it, and never in a UTF-8 text.
  SourceTextCheck whole;
  whole.Take(bytes);
  if (reader.Kind().strayByteLine != whole.Kind().strayByteLine) std::abort();
  if (reader.Kind().strayByteLine != 0 && reader.Kind().utf8) std::abort();
  char out[80 + SourceTextReader::kSlackBytes];
  std::size_t n = 0;
  while (auto kept = reader.ReadLineInto(out, 80, KatFilter())) {
    if (n >= expected.lines.size()) std::abort();
    std::string cleaned;
    for (char c : expected.lines[n]) {
      if (cleaned.size() == 80) break;
      if (KatFilter().keep[static_cast<unsigned char>(c)]) cleaned += c;
    }
    if (std::string_view(out, *kept) != cleaned) std::abort();
    ++n;
  }
  if (n != expected.lines.size()) std::abort();
  if (reader.ReplacedCharacters() != expected.replaced) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));

  // A code page 437 text in which a byte of 0x80 to 0xBF (ü ä ö Ä Ö Ü, │ ║ ╗ ╝ ┐ ...) follows an
  // ASCII byte or opens the text is never valid UTF-8.
  bool loneByte = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    bool afterAscii = i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80;
    loneByte = loneByte || (afterAscii && byte >= 0x80 && byte <= 0xBF);
  }
  SourceTextCheck check;
  check.Take(bytes);
  if (loneByte && check.Kind().utf8) std::abort();

  CheckReading("AS_IS.TXT", bytes);

  // The same text written as UTF-8: every byte beyond ASCII as its character. It reads back as
  // the text, but for byte 255, whose character is the no-break space, which becomes a blank.
  std::string utf8;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      AppendUtf8(utf8, Cp437ToUnicode(byte));
    }
  }
  CheckReading("AS_UTF8.TXT", utf8);
  DosTextReader source;
  if (!source.Open("C:\\AS_UTF8.TXT")) std::abort();
  SourceTextReader reader;
  reader.Start(source);
  bool beyondAscii = false;
  for (char c : text) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
  if (reader.Kind().utf8 != beyondAscii) std::abort();
  ReferenceSource original = ReadReferenceSource(bytes);
  if (original.utf8) return 0;  // the text was UTF-8 already: its UTF-8 form is another text
  if (original.latin != LatinKind::kNone) return 0;  // read as Latin, not as code page 437
  char out[80 + SourceTextReader::kSlackBytes];
  std::size_t n = 0;
  while (auto kept = reader.ReadLineInto(out, 80, KatFilter())) {
    if (n >= original.lines.size()) std::abort();
    std::string cleaned;
    for (char c : original.lines[n]) {
      if (cleaned.size() == 80) break;
      if (c == '\xff') c = ' ';
      if (KatFilter().keep[static_cast<unsigned char>(c)]) cleaned += c;
    }
    if (std::string_view(out, *kept) != cleaned) std::abort();
    ++n;
  }
  if (n != original.lines.size()) std::abort();
  return 0;
}
