#include "web/web_search_index.h"

#include <array>

#include "web/web_escape.h"

std::size_t WebSearchPartBytes = std::size_t{4} << 20;

std::string SearchIndexPartName(int part) {
  return part <= 1 ? kWebSearchIndex : "suchindex-" + std::to_string(part) + ".js";
}

std::string SearchIndexHead() {
  return "// Part of the search index of the catalogue's texts: page, title, lines joined by line\n"
         "// ends; then the name of the next part.\n"
         "VELKORA_TEIL([\n";
}

std::string SearchIndexEntryHead(const WebText& text, bool first) {
  std::string out = first ? "{p:\"" : ",\n{p:\"";
  out += TextPageName(text.file);
  out += "\",t:\"";
  AppendScript(out, text.title);
  out += "\",z:\"";
  return out;
}

void AppendSearchIndexLine(std::string& out, std::string_view cp437Line, bool first) {
  if (!first) out += "\\n";
  // The search looks for words: a run of blanks is kept as one blank, a longer run of another
  // character that is no letter or digit (rules, frames) as three of it.
  static const std::array<std::size_t, 256> kLongestRun = [] {
    std::array<std::size_t, 256> longest{};
    for (int b = 0; b < 256; ++b) {
      bool word = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                  (b >= 128 && b <= 165) || b == 225;
      longest[static_cast<std::size_t>(b)] = b == ' ' ? 1 : word ? ~std::size_t{0} : 3;
    }
    return longest;
  }();
  const auto& table = ScriptBytes();
  const auto& plain = PlainBytes();
  std::size_t run = 0;
  for (std::size_t i = 0; i < cp437Line.size(); ++i) {
    auto byte = static_cast<unsigned char>(cp437Line[i]);
    run = i > 0 && cp437Line[i - 1] == cp437Line[i] ? run + 1 : 1;
    if (run > kLongestRun[byte]) continue;
    if (plain[byte]) {
      out += cp437Line[i];
    } else {
      out += table[byte];
    }
  }
}

std::string SearchIndexEntryFoot() {
  return "\"}";
}

std::string SearchIndexFoot(const std::string& next) {
  return "\n], \"" + next + "\");\n";
}
