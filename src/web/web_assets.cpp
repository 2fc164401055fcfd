#include "web/web_assets.h"

#include <array>

std::string StyleSheet() {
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
      /* Each run of cells is a box exactly one row high, so that the rows meet without a seam
         and no row's background covers the descenders of the row above; the frame and block
         glyphs are a little taller than the row, so that the frames join. */
      ".schirm span { display: inline-block; height: 1.15em; vertical-align: top; }\n"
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
      /* The form is filled in by hand: the item's name gets most of the row. */
      ".formular .posten { width: 100%; }\n"
      ".formular .posten th:nth-child(2) { width: 55%; }\n"
      /* A choice to tick stays on one line where it fits. */
      ".wahl { display: inline-block; margin-right: 1.2em; }\n"
      ".formular pre { white-space: pre-wrap; margin: 0.3rem 0; font-family: inherit; }\n"
      "form { margin: 0.5rem 0; display: flex; flex-wrap: wrap; gap: 0.4rem; }\n"
      "input, button { font: inherit; }\n"
      "#treffer li { margin: 0.2rem 0; overflow-wrap: anywhere; }\n"
      "mark { background: #aa0000; color: #ffff55; }\n");
  static constexpr std::array<const char*, 16> kPalette{
      "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    css += ".f" + std::to_string(i) + " { color: " + kPalette[i] + "; }\n";
    css += ".b" + std::to_string(i) + " { background: " + kPalette[i] + "; }\n";
  }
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
        "die eines der Worte enthalten, auch als Teil eines Wortes, gleich ob in kleinen " +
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
        "Keine Zeile enth\u00e4lt eines der Suchworte.";
  };
  note.textContent = "Die Suche l\u00e4uft \u2026";
  load("suchindex.js");
})();
)JS";
}
