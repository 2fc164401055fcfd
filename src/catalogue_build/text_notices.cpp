#include "catalogue_build/text_notices.h"

#include "platform/text/cp437.h"

namespace {

std::string Lines(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " Zeile" : " Zeilen");
}

}  // namespace

std::vector<std::string> EncodedTextNotices(const std::string& baseName, const EncodedText& text) {
  const std::string name = baseName + ".TXT: ";
  std::vector<std::string> notices;
  const std::string replaced = std::to_string(text.replacedCharacters) + " Zeichen ersetzt";
  if (text.latin != LatinKind::kNone) {
    notices.push_back(name + "als " +
                      (text.latin == LatinKind::kLatin1 ? "Latin-1" : "Windows-1252") +
                      " gelesen" + (text.replacedCharacters > 0 ? ", " + replaced : ""));
  } else if (text.replacedCharacters > 0) {
    notices.push_back(name + "UTF-8 umgewandelt, " + replaced);
  }
  if (text.strayByteLine > 0) {
    // Written as UTF-8 but for a byte of another character set: read as code page 437, so its
    // umlauts come out as "├╝"; the dealer can mend the line.
    notices.push_back(name + "kein gültiges UTF-8 (Zeile "_cp +
                      std::to_string(text.strayByteLine) + "), als Codepage 437 gelesen");
  }
  if (text.loneLineFeeds > 0) {
    // A text with CR keeps the DOS line rules, under which a LF alone ends no line: the lines
    // around it became one record, cut at 80 characters.
    notices.push_back(name + std::to_string(text.loneLineFeeds) +
                      (text.loneLineFeeds == 1 ? " Zeilenende" : " Zeilenenden") +
                      " nur LF (ohne CR) - Zeilen zusammengefügt"_cp);
  }
  if (text.cutLines > 0) {
    notices.push_back(name + Lines(text.cutLines) + " über 80 Zeichen gekürzt ("_cp +
                      (text.cutLines == 1 ? "" : "erste: ") + "Zeile " +
                      std::to_string(text.firstCutLine) + ")");
  }
  if (text.recordsBeyondLimit > 0) {
    notices.push_back(name + Lines(text.recordsBeyondLimit) +
                      " nach Satz 5000 nicht übernommen"_cp);
  }
  return notices;
}
