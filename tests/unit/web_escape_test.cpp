// Catalogue texts on the web site: each byte of code page 437 as the page and the search index
// hold it.
#include "web/web_escape.h"

#include <gtest/gtest.h>

#include "session.h"

namespace {

TEST(WebEscape, EveryByteBecomesTextThatNeitherHtmlNorAScriptTakesForMarkup) {
  struct Case {
    std::string cp437;
    std::string html;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"Preis 5 DM", "Preis 5 DM", "Preis 5 DM"},
      {"<script>", "&lt;script&gt;", "\\u003cscript\\u003e"},
      {"a & b", "a &amp; b", "a \\u0026 b"},
      {"\"x\" 'y'", "&quot;x&quot; &#39;y&#39;", "\\u0022x\\u0022 \\u0027y\\u0027"},
      {"C:\\KAT", "C:\\KAT", "C:\\u005cKAT"},
      {Bytes({0x84, 0x94, 0x81, 0xE1}), "äöüß", "äöüß"},
      {Bytes({0xC9, 0xCD, 0xBB, 0xDB, 0xB0}), "╔═╗█░", "╔═╗█░"},
      // Control bytes are the PC's glyphs, never controls.
      {Bytes({1, 16, 24, 30, 127}), "☺►↑▲⌂", "☺►↑▲⌂"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Html(test.cp437), test.html) << Show(test.cp437);
    std::string script;
    AppendScript(script, test.cp437);
    EXPECT_EQ(script, test.script) << Show(test.cp437);
  }
  // No byte gives a control character of Unicode (HTML forbids them; a script would end).
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string script;
    AppendScript(script, one);
    for (const std::string& out : {Html(one), script})
      for (char c : out)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "byte " << b;
  }
}

}  // namespace
