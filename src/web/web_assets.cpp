#include "web/web_assets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::array<unsigned, 16> kPalette{
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};

double Linear(unsigned channel) {
  double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(unsigned rgb) {
  return 0.2126 * Linear(rgb >> 16 & 255) + 0.7152 * Linear(rgb >> 8 & 255) +
         0.0722 * Linear(rgb & 255);
}
double Contrast(unsigned a, unsigned b) {
  double x = Luminance(a), y = Luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
// A colour moved a step towards black (toward = 0) or white (toward = 255).
unsigned Toward(unsigned rgb, unsigned toward) {
  unsigned out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    unsigned c = rgb >> shift & 255;
    c = toward ? std::min(255u, c + 8) : (c > 8 ? c - 8 : 0);
    out |= c << shift;
  }
  return out;
}
std::string Hex(unsigned rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb);
  return text;
}

// The screen's colour pairs that a reader cannot tell apart well enough (below 4.5:1), with the
// colours the web shows instead: the text lightened or darkened first, then the background.
std::string ReadablePairs() {
  std::string css;
  for (unsigned f = 0; f < 16; ++f)
    for (unsigned b = 0; b < 8; ++b) {
      unsigned fore = kPalette[f], back = kPalette[b];
      if (fore == back || Contrast(fore, back) >= 4.5) continue;
      bool lighter = Luminance(fore) >= Luminance(back);
      while (Contrast(fore, back) < 4.5 && fore != (lighter ? 0xffffffu : 0u))
        fore = Toward(fore, lighter ? 255 : 0);
      while (Contrast(fore, back) < 4.5) back = Toward(back, lighter ? 0 : 255);
      css += ".f" + std::to_string(f) + ".b" + std::to_string(b) + " { color: " + Hex(fore) + ";";
      if (back != kPalette[b]) css += " background: " + Hex(back) + ";";
      css += " }\n";
    }
  return css;
}

}  // namespace

std::string StyleSheet() {
  std::string css(
      "/* The catalogue on the web: the colours and the monospace screen of the PC catalogue. */\n"
      "* { box-sizing: border-box; }\n"
      "html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }\n"
      "body { margin: 0; padding: 0.5rem; background: #000; color: #aaa;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", Consolas, monospace;\n"
      "  font-size: 16px; line-height: 1.3; }\n"
      "a { color: inherit; }\n"
      "a:focus-visible, input:focus-visible, select:focus-visible, textarea:focus-visible,\n"
      "  button:focus-visible { outline: 3px solid #ffff55; outline-offset: 1px; }\n"
      /* On the grey and cyan bars and the white form the ring is black (8:1 and more). */
      "nav a:focus-visible, .menue a:focus-visible, .seite :focus-visible,\n"
      "  .fuss a:focus-visible { outline-color: #000; }\n"
      ".menue a:focus-visible { outline-color: #ffff55; }\n"
      "[hidden] { display: none !important; }\n"
      ".sprung { position: absolute; left: -9999px; }\n"
      ".sprung:focus { left: 0.5rem; top: 0.5rem; z-index: 1; background: #ffff55; color: #000;\n"
      "  padding: 0.3rem 0.6rem; }\n"
      /* Touch targets of at least 24 px. */
      "nav a, .fuss a { display: inline-block; min-height: 24px; line-height: 24px; }\n"
      ".fuss { margin-top: 0.8rem; padding: 0.3rem 0.6rem; color: #aaa; }\n"
      "h1, h2 { font-size: 1.1rem; margin: 0.8rem 0 0.4rem; color: #fff; }\n"
      "nav { display: flex; flex-wrap: wrap; gap: 0.2rem 1.2rem; padding: 0.3rem 0.6rem;\n"
      "  background: #aaa; color: #000; }\n"
      "nav a { color: #000; }\n"
      "nav.weg { background: #00aaaa; margin-top: 0.4rem; }\n"
      /* 80 columns take the window's width, at most 16 px a character; a text page below the
         width where they fit at 14 px reads as flowing lines instead (further down). */
      ".bildschirm { overflow-x: auto; max-width: 100%; margin: 0.5rem 0; }\n"
      ".bildschirm pre { display: inline-block; margin: 0; min-width: 80ch;\n"
      "  font-size: min(16px, calc((100vw - 1.2rem) / 49)); line-height: 1.15;\n"
      "  font-family: inherit; }\n"
      ".schirm { background: #000; }\n"
      /* Each run of cells is a box exactly one row high, so that the rows meet without a seam
         and no row's background covers the descenders of the row above; the frame and block
         glyphs are a little taller than the row, so that the frames join. */
      ".schirm span { display: inline-block; height: 1.15em; vertical-align: top; }\n"
      ".text { background: #0000aa; color: #fff; padding: 0.2em 0; }\n"
      ".text span { display: inline-block; min-width: 80ch; }\n"
      ".text span:target { background: #00aaaa; color: #000; scroll-margin-top: 30vh; }\n"
      ".kopf { background: #00aaaa; color: #000; padding: 0.2rem 0.6rem; margin: 0.5rem 0 0;\n"
      "  display: flex; flex-wrap: wrap; justify-content: space-between; gap: 0 1rem; }\n"
      ".menue { list-style: none; margin: 0.5rem 0; padding: 0.4rem 0; background: #aaa;\n"
      "  color: #000; display: inline-block; min-width: min(100%, 24rem); max-width: 100%;\n"
      "  border: 3px double #000; }\n"
      ".menue li { padding: 0.1rem 0.8rem; overflow-wrap: anywhere; }\n"
      ".menue a { display: block; text-decoration: none; min-height: 24px; padding: 2px 0; }\n"
      ".menue a:hover, .menue a:focus { background: #000; color: #fff; }\n"
      ".menue a:hover .taste, .menue a:focus .taste { color: #ff5555; }\n"
      ".taste { color: #7a0000; }\n"
      ".marke { color: #0000aa; }\n"
      ".trenn { overflow: hidden; white-space: nowrap; max-width: 100%; }\n"
      ".ohne { color: #333; }\n"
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
      /* The form is filled in by hand: the item's name gets most of the row. */
      ".formular .posten { width: 100%; }\n"
      ".formular .posten th:nth-child(2) { width: 55%; }\n"
      /* A choice to tick stays on one line where it fits. */
      ".wahl { display: inline-block; margin-right: 1.2em; }\n"
      ".formular pre { white-space: pre-wrap; margin: 0.3rem 0; font-family: inherit; }\n"
      "form { margin: 0.5rem 0; display: flex; flex-wrap: wrap; gap: 0.4rem; }\n"
      "input, button { font: inherit; }\n"
      "#treffer li { margin: 0.2rem 0; overflow-wrap: anywhere; }\n"
      "mark { background: #aa0000; color: #ffff55; }\n"
      ".anschrift a, .seite a { color: #000; }\n"
      "form.mailform { display: grid; grid-template-columns: minmax(8rem, max-content) 1fr;\n"
      "  gap: 0.3rem 0.6rem; max-width: 40rem; }\n"
      "form.mailform button { grid-column: 1 / -1; justify-self: start; min-height: 32px; }\n"
      "input, select, textarea, button { min-height: 24px; max-width: 100%; }\n"
      /* The reading view: below the width where 80 columns fit at 14 px, a text's lines wrap at
         the window with their words whole; a line keeps its columns and wraps as one, indented
         after its first row; lines that only draw a frame or a rule give way. */
      "@media (max-width: 720px) {\n"
      "  .bildschirm pre.text { display: block; min-width: 0; font-size: 16px;\n"
      "    white-space: pre-wrap; overflow-wrap: anywhere; }\n"
      "  .text span { display: inline-block; min-width: 0; max-width: 100%;\n"
      "    padding-left: 2ch; text-indent: -2ch; }\n"
      "  .text span.r { display: none; }\n"
      "  .kopf { font-size: 1rem; }\n"
      "  th, td { padding: 0.15rem 0.3rem; }\n"
      "  td.betrag { white-space: normal; }\n"
      "  form.mailform { grid-template-columns: 1fr; }\n"
      "  .formular td.feld { min-width: 8rem; }\n"
      "}\n");
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    css += ".f" + std::to_string(i) + " { color: " + Hex(kPalette[i]) + "; }\n";
    css += ".b" + std::to_string(i) + " { background: " + Hex(kPalette[i]) + "; }\n";
  }
  css += ReadablePairs();
  css += std::string(
      "@page { size: A4; margin: 12mm 14mm; }\n"
      "@media print {\n"
      "  body { background: #fff; color: #000; padding: 0; font-size: 10pt; line-height: 1.2; }\n"
      "  nav, .nicht-drucken, form, .sprung, .fuss { display: none; }\n"
      "  .formular h2 { margin: 0 0 0.2rem; }\n"
      "  .formular h3 { font-size: 10pt; margin: 0.3rem 0 0.1rem; }\n"
      "  .formular p, .formular pre { margin: 0.15rem 0; }\n"
      "  .formular td.feld, .formular .posten td { height: 0.62cm; padding: 0 0.3rem; }\n"
      "  .formular th { padding: 0 0.3rem; }\n"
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
// The offline search: the words of ?q= (up to three) in the lines of the texts, in any mix of
// small and capital letters, as whole or partial words. The texts come in the parts of the
// search index (suchindex.js, then the part each one names), each a script that hands its texts
// to VELKORA_TEIL; scripts load from file:// where fetching files does not. The index is loaded
// only when there is a query, so the search page alone loads nothing; the parts load one after
// the other, so the hits show and grow while the rest is still loading.
(function () {
  var limit = 500;
  var query = (new URLSearchParams(window.location.search).get("q") || "").trim();
  var field = document.getElementById("q");
  var note = document.getElementById("hinweis");
  var list = document.getElementById("treffer");
  field.value = query;
  if (!query) {
    note.textContent = "Bis zu drei Suchworte eingeben. Gefunden werden die Zeilen, " +
        "die alle Worte enthalten, auch als Teil eines Wortes, gleich ob in kleinen " +
        "oder gro\u00dfen Buchstaben.";
    return;
  }
  var words = query.split(/\s+/).slice(0, 3).map(function (w) { return w.toUpperCase(); });
  // Appends the line with each place of a word marked. A capital can be longer than its small
  // letter (\u00df becomes SS), so each place in the capitals is led back to the line's own.
  function appendMarked(parent, line) {
    var upper = "";
    var from = [];
    for (var i = 0; i < line.length; ++i) {
      var capital = line[i].toUpperCase();
      upper += capital;
      for (var k = 0; k < capital.length; ++k) from.push(i);
    }
    var marks = [];
    words.forEach(function (word) {
      for (var at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1))
        marks.push([from[at], from[at + word.length - 1] + 1]);
    });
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
  function lineCount(count) {
    return count + (count === 1 ? " Zeile" : " Zeilen");
  }
  function searchTexts(texts) {
    texts.forEach(function (text) {
      var lines = text.z.split("\n");
      var found = [];
      lines.forEach(function (line, index) {
        var upper = line.toUpperCase();
        if (words.every(function (word) { return upper.indexOf(word) >= 0; })) found.push(index);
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
  }
  function load(name) {
    var script = document.createElement("script");
    script.src = name;
    script.onload = function () { script.remove(); };
    script.onerror = function () {
      script.remove();
      note.textContent = "Der Teil " + name + " des Suchindex fehlt; " + (hits ?
          "bis dahin " + lineCount(hits) + " gefunden." : "die Suche ist nicht m\u00f6glich.");
    };
    document.body.appendChild(script);
  }
  window.VELKORA_TEIL = function (texts, next) {
    searchTexts(texts);
    if (next) {
      note.textContent = "Die Suche l\u00e4uft \u2026 bisher " + lineCount(hits) + " gefunden.";
      load(next);
      return;
    }
    note.textContent = hits ? lineCount(hits) + " gefunden." :
        (words.length > 1 ? "Keine Zeile enth\u00e4lt alle Suchworte." : "Keine Zeile enth\u00e4lt das Suchwort.");
  };
  note.textContent = "Die Suche l\u00e4uft \u2026";
  load("suchindex.js");
})();
)JS";
}
