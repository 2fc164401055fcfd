#pragma once
// The lines of a source text as the conversion reads them, the plain way, for the fuzz targets to
// hold the conversion against: the data ends at the first Ctrl-Z; a text that is valid UTF-8 and
// holds a byte beyond ASCII is UTF-8 (a leading byte-order mark dropped) and each of its lines
// becomes code page 437; a text without any CR has its lines ended by LF, any other follows the
// DOS rules.
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_build/latin_text.h"
#include "platform/text/cp437_stand_ins.h"
#include "platform/text/utf8.h"

struct ReferenceSource {
  bool utf8 = false;
  bool linuxLines = false;
  LatinKind latin = LatinKind::kNone;  // a text with no UTF-8 in it, weighed as Latin
  std::vector<std::string> lines;  // code page 437, not yet cleaned
  std::size_t replaced = 0;        // characters replaced in the kept part of the lines
};

inline ReferenceSource ReadReferenceSource(std::string_view bytes) {
  ReferenceSource source;
  std::size_t eof = bytes.find('\x1a');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  bool beyondAscii = false;
  for (char c : bytes) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
  source.utf8 = beyondAscii && IsValidUtf8(bytes);
  source.linuxLines = bytes.find('\r') == std::string_view::npos;
  if (!source.utf8) {
    LatinWeigher weigher;
    weigher.Take(bytes);
    source.latin = weigher.Kind();
  }
  if (source.utf8 && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string_view> raw;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find(source.linuxLines ? '\n' : '\r', start);
    if (end == std::string_view::npos) {
      raw.push_back(bytes.substr(start));
      break;
    }
    raw.push_back(bytes.substr(start, end - start));
    start = end + 1;
    if (!source.linuxLines && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  for (std::string_view line : raw) {
    if (source.latin != LatinKind::kNone) {
      std::string printable;
      for (char c : line)
        if (c == '\t' || static_cast<unsigned char>(c) >= 32) printable += c;
      std::string kept;
      source.replaced += AppendLatinAsCp437(kept, printable, source.latin, 80);
      std::string whole;
      AppendLatinAsCp437(whole, line, source.latin);
      source.lines.push_back(whole);
      continue;
    }
    if (!source.utf8) {
      source.lines.emplace_back(line);
      continue;
    }
    // Counted as the conversion counts: in the first 80 bytes that the cleaning keeps.
    std::string printable;
    for (char c : line)
      if (c == '\t' || static_cast<unsigned char>(c) >= 32) printable += c;
    std::string kept;
    source.replaced += AppendUtf8AsCp437(kept, printable, 80);
    std::string whole;
    AppendUtf8AsCp437(whole, line);
    source.lines.push_back(whole);
  }
  return source;
}
