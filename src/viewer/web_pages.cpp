/*
 * Builds the catalogue's web pages, style sheet, search script and search index as strings;
 * writing them to files is left to the caller. Catalogue text comes in as CP437 bytes and passes
 * through one of two 256-entry tables, one for HTML and one for script literals, on its way to
 * UTF-8. Most pages are returned whole, while a text page and the search index come in pieces, a
 * head, then line after line, then a foot, which must be joined in that order. The line numbers in
 * the index and the ids on the text pages count alike, so that a search hit can link straight to
 * its line.
 */
#include "viewer/web_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/runtime.h"
#include "ui/screen.h"
#include "version.h"
#include "viewer/view_screen.h"

// The navigation in PageStart and the form and script tags in SearchPage spell these file names
// out as literals, so a name changed here has to be changed there too, or the links lead nowhere.
const char* const kWebIndexPage = "index.html";
const char* const kWebOrderPage = "bestellen.html";
const char* const kWebSearchPage = "suche.html";
const char* const kWebStyleSheet = "stil.css";
const char* const kWebSearchScript = "suche.js";
const char* const kWebSearchIndex = "suchindex.js";
// A prefix of the generator line in PageStart, left open before the version number, so that
// looking for it finds a page of any version. The two texts must agree character for character.
const char* const kWebGeneratorMark = "<meta name=\"generator\" content=\"velkora-view";

namespace {

// Each byte's escaped UTF-8 form, made once.
const std::array<std::string, 256>& HtmlBytes() {
  // Built at the first call. The language lets one thread fill a static local while others wait
  // for it, and afterwards the table is just read.
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> bytes;
    for (int b = 0; b < 256; ++b) {
      char32_t code = Cp437ToUnicode(static_cast<std::uint8_t>(b));
      std::string& out = bytes[static_cast<std::size_t>(b)];
      switch (code) {
        case '&':
          out = "&amp;";
          break;
        case '<':
          out = "&lt;";
          break;
        case '>':
          out = "&gt;";
          break;
        case '"':
          out = "&quot;";
          break;
        case '\'':
          out = "&#39;";
          break;
        default:
          // HTML forbids the controls; the table gives glyphs for them, this is the safety net.
          if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) code = ' ';
          AppendUtf8(out, code);
      }
    }
    return bytes;
  }();
  return table;
}

// Each byte as it stands inside a script's string literal: the characters that could end the
// string or the script, and the controls, as \uXXXX; the rest as UTF-8.
const std::array<std::string, 256>& ScriptBytes() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> bytes;
    for (int b = 0; b < 256; ++b) {
      char32_t code = Cp437ToUnicode(static_cast<std::uint8_t>(b));
      if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) code = ' ';
      std::string& out = bytes[static_cast<std::size_t>(b)];
      if (code == '"' || code == '\\' || code == '<' || code == '>' || code == '&' ||
          code == '\'') {
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
        out = escaped;
      } else {
        AppendUtf8(out, code);
      }
    }
    return bytes;
  }();
  return table;
}

// Bytes that stand for themselves in a page and in a script: printable ASCII without the few
// characters either of them gives a meaning.
const std::array<bool, 256>& PlainBytes() {
  // A byte marked true is copied without a look at either table, so both tables must give it back
  // unchanged. A character newly escaped in one of them has to be taken out here as well, or its
  // escape is not applied. The backslash needs an escape in scripts alone; in a page it takes the
  // way through the table and comes out as itself.
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b)
      plain[static_cast<std::size_t>(b)] =
          b != '&' && b != '<' && b != '>' && b != '"' && b != '\'' && b != '\\';
    return plain;
  }();
  return table;
}

// Appends text through a table, runs of plain bytes at once.
void AppendThrough(std::string& out, std::string_view cp437,
                   const std::array<std::string, 256>& table) {
  const auto& plain = PlainBytes();
  // Start of the plain run not copied yet. For "a&b" in a page, the byte at 1 makes the loop
  // append "a" and then "&amp;" and sets start to 2; the append after the loop adds "b".
  std::size_t start = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    auto byte = static_cast<unsigned char>(cp437[i]);
    if (plain[byte]) continue;
    out.append(cp437.data() + start, i - start);
    out += table[byte];
    start = i + 1;
  }
  out.append(cp437.data() + start, cp437.size() - start);
}

void AppendScript(std::string& out, std::string_view cp437) {
  AppendThrough(out, cp437, ScriptBytes());
}

std::string Amount(int hundredths) {
  char text[32];
  // Takes hundredths from zero up: 1905 gives "19,05 DM", where the two-digit format keeps the
  // nought after the comma.
  std::snprintf(text, sizeof text, "%d,%02d DM", hundredths / 100, hundredths % 100);
  return text;
}

std::string PageStart(std::string_view titleHtml, std::string_view bodyClass = "") {
  // The title and the body class go in as they are, so the caller passes text that is already
  // HTML. The charset line stands ahead of the title because the browser has to know the encoding
  // before it meets the first letter outside ASCII.
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"velkora-view " VELKORA_VERSION "\">\n<title>";
  out += titleHtml;
  out += "</title>\n<link rel=\"stylesheet\" href=\"";
  out += kWebStyleSheet;
  out += "\">\n</head>\n<body";
  if (!bodyClass.empty()) out += " class=\"" + std::string(bodyClass) + "\"";
  out += ">\n";
  out +=
      "<nav class=\"leiste\"><a href=\"index.html\">Start</a> <a href=\"bestellen.html\">"
      "Bestellen</a> <a href=\"suche.html\">Suche</a></nav>\n";
  return out;
}

const char* PageEnd() {
  return "</body>\n</html>\n";
}

std::string CatalogueName(const Catalogue& catalogue) {
  // The result is finished HTML. Passing it through Html again would turn an "&amp;" in it into
  // "&amp;amp;".
  return catalogue.edition.empty() ? "VELKORA-Katalog" : Html(catalogue.edition);
}

// A menu text with its hotkey marked where the text first holds it, as the menu boxes show it.
std::string MarkedEntry(const MenuEntry& entry) {
  // The hotkey is looked for in an upper-case copy, so its case does not matter, but the place
  // found is used in the original text. That needs ToUpper to keep the length and the order of the
  // bytes. "Spiele" with the hotkey 'p' gives place 1: "S", the marked "p", "iele".
  std::string upper = ToUpper(entry.text);
  std::size_t at = entry.hotkey && entry.hotkey != ' '
                       ? upper.find(ToUpper(std::string(1, entry.hotkey)))
                       : std::string::npos;
  if (at == std::string::npos) return Html(entry.text);
  // Cut first and escaped afterwards, since the place counts CP437 bytes and an escape such as
  // "&amp;" would shift it.
  return Html(entry.text.substr(0, at)) + "<span class=\"taste\">" +
         Html(entry.text.substr(at, 1)) + "</span>" + Html(entry.text.substr(at + 1));
}

std::string AccessKey(const MenuEntry& entry) {
  // Unsigned, because a key above 127 would be negative in a signed char and fall under the test
  // for blanks. That test also covers 0, no hotkey; 255 is the no-break space of CP437.
  auto key = static_cast<unsigned char>(entry.hotkey);
  if (key <= ' ' || key == 255) return "";
  return " accesskey=\"" + Html(std::string(1, entry.hotkey)) + "\"";
}

// One line of a menu list: a link, a separator line, a marker line or an entry without a text.
void AppendMenuLine(std::string& out, const MenuEntry& entry, const std::string& href) {
  switch (entry.kind) {
    case MenuEntry::Kind::kSeparator:
      // The first character of the text is drawn 60 times, and the style sheet cuts off what is
      // too wide for the box. Screen readers are told to pass over the line.
      out += "<li class=\"trenn\" aria-hidden=\"true\">" + Html(std::string(60, entry.text[0])) +
             "</li>\n";
      return;
    case MenuEntry::Kind::kMarker:
      out += "<li class=\"marke\">" + Html(entry.text) + "</li>\n";
      return;
    case MenuEntry::Kind::kChoice:
      break;
  }
  // An empty href means that there is no page to open; RubricPage passes one for an entry whose
  // file number is 0.
  if (href.empty()) {
    out += "<li class=\"ohne\">" + MarkedEntry(entry) +
           " <small>(kein Text im Katalog)</small></li>\n";
    return;
  }
  out +=
      "<li><a href=\"" + href + "\"" + AccessKey(entry) + ">" + MarkedEntry(entry) + "</a></li>\n";
}

// Rows of video memory as text in their colours: runs of one attribute become one span.
void AppendScreen(std::string& out, const VideoMemory& video, int firstRow, int lastRow) {
  const auto& table = HtmlBytes();
  for (int row = firstRow; row <= lastRow; ++row) {
    int column = 1;
    while (column <= kScreenColumns) {
      // Rows and columns count from 1. The cell read here matches its own attribute, so the inner
      // loop takes at least one column and the outer loop moves on with each pass.
      std::uint8_t attribute = video.At(row, column).attribute;
      char classes[24];
      // The low four bits are the colour of the character, the high four that of the ground: 0x1F
      // gives "f15 b1", white on blue. All eight bits count as colour, so the top bit means a
      // bright ground and not blinking. The classes are those that the palette loop in StyleSheet
      // writes.
      std::snprintf(classes, sizeof classes, "f%d b%d", attribute & 0x0F, (attribute >> 4) & 0x0F);
      out += "<span class=\"";
      out += classes;
      out += "\">";
      for (; column <= kScreenColumns && video.At(row, column).attribute == attribute; ++column)
        out += table[video.At(row, column).character];
      out += "</span>";
    }
    out += '\n';
  }
}

void AppendTextNav(std::string& out, const Catalogue& catalogue, const WebText& text) {
  out += "<nav class=\"weg\"><a href=\"index.html\">Start</a> <span>&#8250;</span> <a href=\"" +
         RubricPageName(text.rubric) + "\">";
  // A rubric number beyond the menus leaves the link without a text instead of reading past the
  // end of the list.
  if (text.rubric < catalogue.menus.size()) out += Html(catalogue.menus[text.rubric].title.text);
  out += "</a>";
  // File number 0 stands for no neighbour, so the first and the last text lack one of the two
  // links.
  if (text.previous)
    out += " <a href=\"" + TextPageName(text.previous) + "\" rel=\"prev\">&#171; voriger Text</a>";
  if (text.next)
    out +=
        " <a href=\"" + TextPageName(text.next) + "\" rel=\"next\">n&#228;chster Text &#187;</a>";
  out += "</nav>\n";
}

}  // namespace

void AppendHtml(std::string& out, std::string_view cp437) {
  AppendThrough(out, cp437, HtmlBytes());
}

std::string Html(std::string_view cp437) {
  std::string out;
  AppendHtml(out, cp437);
  return out;
}

std::string RubricPageName(std::size_t rubric) {
  char name[48];
  // Rubrics count from 0 in memory and from 1 in the names: rubric 0 is rubrik-01.html. Two digits
  // are the least, not the most, so rubric 99 becomes rubrik-100.html.
  std::snprintf(name, sizeof name, "rubrik-%02zu.html", rubric + 1);
  return name;
}

std::string TextPageName(int file) {
  char name[48];
  // File 7 gives text-007.html; a number above 999 simply takes more digits. Callers use 0 for "no
  // text" and test for it before they ask for a name.
  std::snprintf(name, sizeof name, "text-%03d.html", file);
  return name;
}

std::string StyleSheet() {
  // The class names must match those written by the page builders below. A text line is a block at
  // least 80 columns wide, so that the :target colour fills the row when a search hit leads to it.
  std::string css(
      "/* The catalogue on the web: the colours and the monospace screen of the PC catalogue. */\n"
      "* { box-sizing: border-box; }\n"
      "html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }\n"
      "body { margin: 0; padding: 0.5rem; background: #000; color: #aaa;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, monospace;\n"
      "  font-size: 16px; line-height: 1.3; }\n"
      "a { color: inherit; }\n"
      "a:focus-visible { outline: 2px solid #ffff55; outline-offset: 1px; }\n"
      "h1, h2 { font-size: 1.1rem; margin: 0.8rem 0 0.4rem; color: #fff; }\n"
      "nav { display: flex; flex-wrap: wrap; gap: 0.2rem 1.2rem; padding: 0.3rem 0.6rem;\n"
      "  background: #aaa; color: #000; }\n"
      "nav a { color: #000; }\n"
      "nav.weg { background: #00aaaa; margin-top: 0.4rem; }\n"
      /* 80 columns fit the width of the window down to a phone's; below that the box scrolls. */
      ".bildschirm { overflow-x: auto; max-width: 100%; margin: 0.5rem 0; }\n"
      ".bildschirm pre { display: inline-block; margin: 0; min-width: 80ch;\n"
      "  font-size: clamp(9px, 2.05vw, 16px); line-height: 1.15; font-family: inherit; }\n"
      ".schirm { background: #000; }\n"
      /* The cells of a row reach the next row, so that no seam shows between the rows. */
      ".schirm span { padding: 0.1em 0; }\n"
      ".text { background: #0000aa; color: #fff; padding: 0.2em 0; }\n"
      ".text span { display: inline-block; min-width: 80ch; }\n"
      ".text span:target { background: #00aaaa; color: #000; }\n"
      ".kopf { background: #00aaaa; color: #000; padding: 0.2rem 0.6rem; margin: 0.5rem 0 0;\n"
      "  display: flex; flex-wrap: wrap; justify-content: space-between; gap: 0 1rem; }\n"
      ".menue { list-style: none; margin: 0.5rem 0; padding: 0.4rem 0; background: #aaa;\n"
      "  color: #000; display: inline-block; min-width: min(100%, 24rem); max-width: 100%;\n"
      "  border: 3px double #000; }\n"
      ".menue li { padding: 0.1rem 0.8rem; overflow-wrap: anywhere; }\n"
      ".menue a { display: block; text-decoration: none; }\n"
      ".menue a:hover, .menue a:focus { background: #000; color: #fff; }\n"
      ".menue a:hover .taste, .menue a:focus .taste { color: #ff5555; }\n"
      ".taste { color: #aa0000; }\n"
      ".marke { color: #0000aa; }\n"
      ".trenn { overflow: hidden; white-space: nowrap; max-width: 100%; }\n"
      ".ohne { color: #555; }\n"
      ".seite { background: #aaa; color: #000; padding: 0.5rem 0.8rem; margin: 0.5rem 0;\n"
      "  max-width: 60rem; }\n"
      ".seite h1, .seite h2 { color: #000; }\n"
      "table { border-collapse: collapse; margin: 0.4rem 0; }\n"
      "th, td { border: 1px solid #000; padding: 0.15rem 0.5rem; text-align: left; }\n"
      "td.betrag { text-align: right; white-space: nowrap; }\n"
      ".tabelle { overflow-x: auto; max-width: 100%; }\n"
      ".formular { background: #fff; color: #000; padding: 0.8rem; }\n"
      ".formular td.feld { min-width: 14rem; height: 1.8rem; }\n"
      ".formular .posten td { height: 1.8rem; }\n"
      ".formular pre { white-space: pre-wrap; margin: 0.3rem 0; font-family: inherit; }\n"
      "form { margin: 0.5rem 0; display: flex; flex-wrap: wrap; gap: 0.4rem; }\n"
      "input, button { font: inherit; }\n"
      "#treffer li { margin: 0.2rem 0; overflow-wrap: anywhere; }\n"
      "mark { background: #aa0000; color: #ffff55; }\n");
  // The place in the list is the colour number of the screen attribute: entry 1 yields ".f1 {
  // color: #0000aa; }" and ".b1 { background: #0000aa; }".
  static constexpr std::array<const char*, 16> kPalette{
      "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    css += ".f" + std::to_string(i) + " { color: " + kPalette[i] + "; }\n";
    css += ".b" + std::to_string(i) + " { background: " + kPalette[i] + "; }\n";
  }
  // The print rules come last because, between selectors of equal weight, the later one wins. On
  // the order page the first rule hides both sections, and the one with the additional class
  // brings the form back, so that the form alone is printed.
  css += std::string(
      "@media print {\n"
      "  body { background: #fff; color: #000; padding: 0; font-size: 11pt; }\n"
      "  nav, .nicht-drucken, form { display: none; }\n"
      "  .seite, .formular { background: #fff; color: #000; padding: 0; max-width: none; }\n"
      "  .bestellen .seite { display: none; }\n"
      "  .bestellen .seite.formular { display: block; }\n"
      "  h1, h2 { color: #000; }\n"
      "  .text { background: #fff; color: #000; }\n"
      "  .formular { break-inside: avoid-page; }\n"
      "}\n");
  return css;
}

std::string SearchScript() {
  return R"JS("use strict";
// The offline search: the words of ?q= (up to three) in the lines of the index that
// suchindex.js holds, in any mix of small and capital letters, as whole or partial words.
(function () {
  var limit = 500;
  var query = (new URLSearchParams(window.location.search).get("q") || "").trim();
  var field = document.getElementById("q");
  var note = document.getElementById("hinweis");
  var list = document.getElementById("treffer");
  field.value = query;
  var texts = window.VELKORA_SUCHINDEX || [];
  if (!query) {
    note.textContent = "Bis zu drei Suchworte eingeben. Gefunden werden die Zeilen, " +
        "die eines der Worte enthalten, auch als Teil eines Wortes, gleich ob in kleinen " +
        "oder gro\u00dfen Buchstaben.";
    return;
  }
  var words = query.split(/\s+/).slice(0, 3).map(function (w) { return w.toUpperCase(); });
  // Appends the line with each place of a word marked.
  function appendMarked(parent, line) {
    var upper = line.toUpperCase();
    var marks = [];
    if (upper.length === line.length) {
      words.forEach(function (word) {
        for (var at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1))
          marks.push([at, at + word.length]);
      });
    }
    marks.sort(function (a, b) { return a[0] - b[0]; });
    var done = 0;
    marks.forEach(function (m) {
      if (m[0] < done) return;
      parent.appendChild(document.createTextNode(line.slice(done, m[0])));
      var mark = document.createElement("mark");
      mark.textContent = line.slice(m[0], m[1]);
      parent.appendChild(mark);
      done = m[1];
    });
    parent.appendChild(document.createTextNode(line.slice(done)));
  }
  var hits = 0;
  texts.forEach(function (text) {
    var lines = text.z.split("\n");
    var found = [];
    lines.forEach(function (line, index) {
      var upper = line.toUpperCase();
      if (words.some(function (word) { return upper.indexOf(word) >= 0; })) found.push(index);
    });
    if (!found.length) return;
    hits += found.length;
    if (list.childElementCount >= limit) return;
    var item = document.createElement("li");
    var title = document.createElement("a");
    title.href = text.p;
    title.textContent = text.t;
    item.appendChild(title);
    var lineList = document.createElement("ul");
    found.slice(0, 50).forEach(function (index) {
      var entry = document.createElement("li");
      var link = document.createElement("a");
      link.href = text.p + "#z" + (index + 1);
      link.textContent = "Zeile " + (index + 1);
      entry.appendChild(link);
      entry.appendChild(document.createTextNode(": "));
      appendMarked(entry, lines[index].trim());
      lineList.appendChild(entry);
    });
    if (found.length > 50) {
      var more = document.createElement("li");
      more.textContent = "\u2026 und " + (found.length - 50) + " weitere Zeilen";
      lineList.appendChild(more);
    }
    item.appendChild(lineList);
    list.appendChild(item);
  });
  note.textContent = hits ? hits + (hits === 1 ? " Zeile" : " Zeilen") + " gefunden." :
      "Keine Zeile enth\u00e4lt eines der Suchworte.";
})();
)JS";
}

std::string IndexPage(const Catalogue& catalogue, const VideoMemory& titleScreen) {
  std::string out = PageStart(CatalogueName(catalogue), "titel");
  out += "<h1>" + CatalogueName(catalogue) + "</h1>\n";
  out +=
      "<div class=\"bildschirm\"><pre class=\"schirm\" aria-label=\"Titelbild des "
      "Katalogs\">";
  AppendScreen(out, titleScreen, 1, kScreenRows);
  out += "</pre></div>\n";
  out += "<h2 id=\"rubriken\">Rubriken</h2>\n<ul class=\"menue\">\n";
  // A rubric's place in this list picks its page, and RubricPage fills that page from the menu at
  // the same place, so the two lists must run in step.
  for (std::size_t r = 0; r < catalogue.rubrics.size(); ++r)
    AppendMenuLine(out, catalogue.rubrics[r], RubricPageName(r));
  out += "</ul>\n";
  out +=
      "<p>Mit der Taste der roten Buchstaben (im Browser mit Alt oder Alt+Umschalt) "
      "\u00f6ffnet sich die Rubrik direkt.</p>\n";
  out += PageEnd();
  return out;
}

std::string RubricPage(const Catalogue& catalogue, std::size_t rubric,
                       const std::vector<int>& entryFiles, int titleFile) {
  // The rubric must be a valid place in the menus; it is not tested here. entryFiles runs parallel
  // to the entries of this menu, and 0 there or in titleFile means that no text belongs to it.
  const FileMenu& menu = catalogue.menus[rubric];
  std::string out = PageStart(Html(menu.title.text) + " &#8211; " + CatalogueName(catalogue));
  out += "<nav class=\"weg\"><a href=\"index.html\">Start</a> <span>&#8250;</span> <span>" +
         Html(menu.title.text) + "</span>";
  if (rubric > 0)
    out += " <a href=\"" + RubricPageName(rubric - 1) + "\" rel=\"prev\">&#171; vorige Rubrik</a>";
  // Written as a sum, since size() - 1 would wrap round to a huge number for an empty list.
  if (rubric + 1 < catalogue.menus.size())
    out += " <a href=\"" + RubricPageName(rubric + 1) +
           "\" rel=\"next\">n&#228;chste Rubrik &#187;</a>";
  out += "</nav>\n<h1>" + Html(menu.title.text) + "</h1>\n";
  if (titleFile)
    out += "<p><a href=\"" + TextPageName(titleFile) + "\">Text der Rubrik lesen</a></p>\n";
  if (menu.entries.empty()) {
    // With a title text the page already offers a link, so the note about a missing content
    // appears just when there is neither.
    if (!titleFile) out += "<p>Diese Rubrik enth\u00e4lt keine Eintr\u00e4ge.</p>\n";
  } else {
    out += "<ul class=\"menue\">\n";
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
      // A list shorter than the menu counts as 0 for the remaining entries, which are then shown
      // as lines without a link.
      int file = i < entryFiles.size() ? entryFiles[i] : 0;
      AppendMenuLine(out, menu.entries[i], file ? TextPageName(file) : "");
    }
    out += "</ul>\n";
  }
  out += PageEnd();
  return out;
}

std::string OrderPage(const Catalogue& catalogue) {
  const OrderTerms& order = catalogue.order;
  std::string out = PageStart("Bestellen &#8211; " + CatalogueName(catalogue), "bestellen");
  out +=
      "<section class=\"seite\">\n<h1>Bestellen</h1>\n<p>Bestellungen nimmt diese Seite "
      "nicht selbst an: drucken Sie das Bestellformular unten aus (Strg+P druckt nur das "
      "Formular) oder \u00fcbernehmen Sie es in eine E-Mail an den H\u00e4ndler.</p>\n";

  out += "<h2>Datentr\u00e4ger und Preise je St\u00fcck</h2>\n";
  if (order.media.empty()) {
    out += "<p>Dieser Katalog nennt keine Datentr\u00e4ger.</p>\n";
  } else {
    out += "<div class=\"tabelle\"><table>\n<thead><tr><th>Datentr\u00e4ger</th>";
    // The headings come from the tiers and the cells below from each medium's prices, and nothing
    // here evens them out: a medium needs one price per tier, in the same order, for the columns
    // to agree.
    for (const std::string& start : order.tierStarts)
      out += "<th>ab " + Html(start) + " St\u00fcck</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const Medium& medium : order.media) {
      out += "<tr><td>" + Html(medium.name) + "</td>";
      for (int price : medium.pricesHundredths)
        out += "<td class=\"betrag\">" + Amount(price) + "</td>";
      out += "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
  }
  out += "<p>HD-Zuschlag je Diskette: 3\u00bd Zoll " + Amount(order.surchargeLargeHundredths) +
         ", 5\u00bc Zoll " + Amount(order.surchargeSmallHundredths) + ".</p>\n";
  // Puts commas between the colours and not after the last: "rot" and "blau" give "rot, blau". An
  // empty list gives the words "keine Angabe", so the sentence stays complete. The colours are
  // escaped here, so the result goes into the page as it is.
  auto colourList = [&](const std::vector<std::string>& colours) {
    std::string list;
    for (const std::string& colour : colours) list += (list.empty() ? "" : ", ") + Html(colour);
    return list.empty() ? std::string("keine Angabe") : list;
  };
  out += "<p>Diskettenfarben: 5\u00bc Zoll: " + colourList(order.coloursSmall) +
         "; 3\u00bd Zoll: " + colourList(order.coloursLarge) + ".</p>\n";

  out += "<h2>Zahlungsweise und Versand</h2>\n";
  if (order.payments.empty()) {
    out += "<p>Dieser Katalog nennt keine Zahlungsweisen.</p>\n";
  } else {
    out += "<div class=\"tabelle\"><table>\n<tbody>\n";
    for (const PaymentType& payment : order.payments) {
      std::string cost = payment.cost;  // "9.50 DM" as the menu holds it, with a German comma
      std::replace(cost.begin(), cost.end(), '.', ',');
      out += "<tr><td>" + Html(payment.name) + "</td><td class=\"betrag\">" + Html(cost) +
             "</td></tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
  }
  // Zero or less means that the catalogue names no surcharge, and the page then asks for an
  // agreement instead of showing 0,00 DM.
  if (order.foreignCostHundredths > 0) {
    out += "<p>Bestellungen aus dem Ausland kosten zus\u00e4tzlich " +
           Amount(order.foreignCostHundredths) + ".</p>\n";
  } else {
    out +=
        "<p>Bestellungen aus dem Ausland nimmt der H\u00e4ndler nur nach Absprache an; "
        "ein Auslandsaufschlag ist nicht angegeben.</p>\n";
  }
  out += "</section>\n";

  // The form: what the catalogue program would print, to be filled in by hand.
  out += "<section class=\"seite formular\">\n<h2>Bestellformular</h2>\n";
  for (const std::string& line : order.orderHeadLines)
    if (!line.empty()) out += "<pre>" + Html(line) + "</pre>\n";
  out += "<p><strong>An:</strong><br>\n";
  // Lines that are blank after trimming are dropped, as each would leave an empty row in the
  // address.
  for (const std::string& line : catalogue.dealerAddress)
    if (!Trim(line).empty()) out += Html(Trim(line)) + "<br>\n";
  out += "</p>\n<h3>Absender</h3>\n<table class=\"felder\">\n";
  std::vector<std::string> labels = catalogue.addressLabels;
  // The labels used when the catalogue has none pass through Html like its own, so they too must
  // be CP437 bytes; the "ß" in UTF-8 would come out as two wrong characters.
  if (labels.empty())
    labels = {"Kunden-Nr."_cp, "Name"_cp,       "Straße+Nr."_cp,
              "PLZ. + Ort"_cp, "Telefonnr."_cp, "Geboren am"_cp};
  for (std::string label : labels) {
    // Byte 16 is the right-pointing triangle of CP437. It goes together with the blanks around it,
    // in any order, from the end: "Name", two blanks and a triangle become "Name". A label made of
    // nothing else ends up empty, which the first test catches before back() is called.
    while (!label.empty() &&
           (static_cast<unsigned char>(label.back()) == 16 || label.back() == ' '))
      label.pop_back();
    out += "<tr><th>" + Html(label) + "</th><td class=\"feld\"></td></tr>\n";
  }
  out +=
      "</table>\n<h3>Bestellte Texte und Programme</h3>\n<table class=\"posten\">\n"
      "<thead><tr><th>Nr.</th><th>Bezeichnung</th><th>Datentr\u00e4ger</th>"
      "<th>Anzahl</th></tr></thead>\n<tbody>\n";
  for (int row = 1; row <= 10; ++row)
    out += "<tr><td>" + std::to_string(row) + "</td><td></td><td></td><td></td></tr>\n";
  out += "</tbody>\n</table>\n";
  // The boxes to tick repeat the media of the price table. Without media the line is left out,
  // since a heading with no box would be of no use on paper.
  if (!order.media.empty()) {
    out += "<p>Datentr\u00e4ger: ";
    for (const Medium& medium : order.media) out += "\u2610 " + Html(medium.name) + " &#160; ";
    out += "</p>\n";
  }
  if (!order.payments.empty()) {
    out += "<p>Zahlungsweise: ";
    for (const PaymentType& payment : order.payments)
      out += "\u2610 " + Html(payment.name) + " &#160; ";
    out += "</p>\n";
  }
  out += "<p>\u2610 Inlandsbestellung &#160; \u2610 Auslandsbestellung</p>\n";
  for (const std::string& line : order.orderFootLines)
    if (!line.empty()) out += "<pre>" + Html(line) + "</pre>\n";
  // The catalogue's own foot lines take the place of this general line for date and signature.
  if (order.orderFootLines.empty())
    out += "<p>Datum und Unterschrift: _______________________________</p>\n";
  out += "</section>\n";
  out += PageEnd();
  return out;
}

std::string SearchPage() {
  std::string out = PageStart("Suche", "suche");
  // The form leads back to this same page with the words in ?q=, where the script picks them up.
  // The note about JavaScript stays until the script overwrites it. The scripts stand below the
  // field, the note and the list, which must exist when they run, and the index comes first
  // because suche.js reads its array at once.
  out +=
      "<section class=\"seite\">\n<h1>Suche in allen Texten</h1>\n"
      "<form action=\"suche.html\" method=\"get\" role=\"search\">\n"
      "<label for=\"q\">Suchworte</label>\n"
      "<input id=\"q\" name=\"q\" type=\"search\" size=\"30\" maxlength=\"100\">\n"
      "<button type=\"submit\">Suchen</button>\n</form>\n"
      "<p id=\"hinweis\">Die Suche braucht JavaScript. Ohne Skript \u00f6ffnen Sie einen "
      "Text \u00fcber die Rubriken und suchen darin mit der Suchfunktion des Browsers "
      "(Strg+F).</p>\n<ul id=\"treffer\"></ul>\n</section>\n"
      "<script src=\"suchindex.js\"></script>\n<script src=\"suche.js\"></script>\n";
  out += PageEnd();
  return out;
}

std::string TextPageHead(const Catalogue& catalogue, const WebText& text, std::size_t lineCount) {
  std::string out = PageStart(Html(text.title) + " &#8211; " + CatalogueName(catalogue), "lesen");
  AppendTextNav(out, catalogue, text);
  // The number of lines is passed in because the head is written before the first line is there to
  // be counted.
  out += "<h1 class=\"kopf\"><span>" + Html(text.title) +
         "</span><span>S\u00e4tze: " + std::to_string(lineCount) + "</span></h1>\n";
  // The div and the pre stay open here for the lines from AppendTextLine; TextPageFoot closes
  // them.
  out += "<div class=\"bildschirm\"><pre class=\"text\">";
  return out;
}

void AppendTextLine(std::string& out, std::size_t index, std::string_view cp437Line) {
  out += "<span id=\"z";
  char digits[24];
  char* end = digits + sizeof digits;
  char* start = end;
  // The digits are written from the back of the buffer: index 41 gives number 42, first '2', then
  // '4' before it. The second condition makes sure of one digit even for 0. A 64-bit number has at
  // most 20 digits, so 24 places are enough, and no string has to be made for the number of each
  // line.
  for (std::size_t number = index + 1; number > 0 || start == end; number /= 10)
    *--start = static_cast<char>('0' + number % 10);
  out.append(start, static_cast<std::size_t>(end - start));
  out += "\">";
  AppendHtml(out, cp437Line);
  out += "</span>\n";
}

std::string TextPageFoot(const Catalogue& catalogue, const WebText& text) {
  std::string out = "</pre></div>\n";
  AppendTextNav(out, catalogue, text);
  out += PageEnd();
  return out;
}

std::string SearchIndexHead() {
  // The array's name is the one that the search script looks up; under another name it would find
  // no texts.
  return "// Search index of the catalogue's texts: page, title, lines joined by line ends.\n"
         "window.VELKORA_SUCHINDEX = [\n";
}

std::string SearchIndexEntryHead(const WebText& text, bool first) {
  // The comma goes before an entry and not after it, because an entry does not know whether
  // another will follow. The string of z is left open for the lines and must be closed with
  // SearchIndexEntryFoot.
  std::string out = first ? "{p:\"" : ",\n{p:\"";
  out += TextPageName(text.file);
  out += "\",t:\"";
  AppendScript(out, text.title);
  out += "\",z:\"";
  return out;
}

void AppendSearchIndexLine(std::string& out, std::string_view cp437Line, bool first) {
  // Writes a backslash and an n, not a line end, which would break the literal. The script splits
  // the text there, and place i becomes the link #z(i+1), so blank lines have to be passed in too,
  // or the later hits point to the wrong line.
  if (!first) out += "\\n";
  // The search looks for words: a run of blanks is kept as one blank, a longer run of another
  // character that is no letter or digit (rules, frames) as three of it.
  static const std::array<std::size_t, 256> kLongestRun = [] {
    std::array<std::size_t, 256> longest{};
    for (int b = 0; b < 256; ++b) {
      // Digits and letters, with the accented letters of CP437 at 128 to 165 and its sharp s at
      // 225.
      bool word = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                  (b >= 128 && b <= 165) || b == 225;
      // The largest size_t is a limit that no run exceeds, so "1000" keeps its noughts, while
      // "=====" shrinks to "===" and four blanks to one.
      longest[static_cast<std::size_t>(b)] = b == ' ' ? 1 : word ? ~std::size_t{0} : 3;
    }
    return longest;
  }();
  const auto& table = ScriptBytes();
  const auto& plain = PlainBytes();
  std::size_t run = 0;
  for (std::size_t i = 0; i < cp437Line.size(); ++i) {
    auto byte = static_cast<unsigned char>(cp437Line[i]);
    // Compared with the byte before it in the source line, not with the last one written, so that
    // dropped bytes go on counting as part of their run. The test of i keeps the first byte from
    // looking before the line.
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
  // Closes the string of z that SearchIndexEntryHead opened, and then the entry itself.
  return "\"}";
}

std::string SearchIndexFoot() {
  return "\n];\n";
}
