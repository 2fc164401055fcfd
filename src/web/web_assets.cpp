/*
 * Makes the style sheet and the two scripts of the exported site as text; no state is kept between
 * calls. StyleSheet joins fixed rules with the colour classes of the palette and the corrected
 * pairs that ReadablePairs works out from the contrast of text and background. SearchScript gives
 * the script that looks words up in an index loaded in parts, MarkScript the one that marks those
 * words in a text opened from the hits. Both split a query with the letters of kLetters, so that
 * the marks fit the hits.
 */
#include "web/web_assets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The sixteen text-mode colours as 0xRRGGBB. A colour's place in the array is the number that the
// classes .f0 to .f15 and .b0 to .b15 carry, so another order would change what each class shows.
constexpr std::array<unsigned, 16> kPalette{
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};

// Undoes the sRGB encoding of one channel, 0 to 255, and gives its light from 0 to 1. Channels up
// to 10 lie on the straight part near black (10 / 255 = 0.0392), the others on the power curve:
// 0xaa is 0.667 of the scale but only about 0.402 of the light.
double Linear(unsigned channel) {
  double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The relative luminance of WCAG, 0 for black and 1 for white. The weights add up to 1 and green
// counts most: 0x00aa00 gives about 0.29, 0x0000aa only 0.03.
double Luminance(unsigned rgb) {
  return 0.2126 * Linear(rgb >> 16 & 255) + 0.7152 * Linear(rgb >> 8 & 255) +
         0.0722 * Linear(rgb & 255);
}
// The contrast ratio of WCAG, from 1 for equal colours to 21 for black and white (1.05 / 0.05).
// The greater luminance goes on top, so the order of the arguments does not matter.
double Contrast(unsigned a, unsigned b) {
  double x = Luminance(a), y = Luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
// A colour moved a step towards black (toward = 0) or white (toward = 255).
unsigned Toward(unsigned rgb, unsigned toward) {
  // All three channels move by the same 8, so a colour also pales on its way to white: 0xaa0000
  // becomes 0xb20808, but 0xa20000 towards black.
  unsigned out = 0;
  // The shift is signed because the loop ends when it reaches -8; an unsigned one would never fall
  // below zero.
  for (int shift = 16; shift >= 0; shift -= 8) {
    unsigned c = rgb >> shift & 255;
    // The channel stops exactly at 255 or 0, wherever it started: ReadablePairs compares with
    // 0xffffff and 0 to see that the text can go no further. The test for more than 8 comes before
    // the subtraction because an unsigned channel would wrap round below zero.
    c = toward ? std::min(255u, c + 8) : (c > 8 ? c - 8 : 0);
    out |= c << shift;
  }
  return out;
}
std::string Hex(unsigned rgb) {
  // Just enough for the hash sign, six digits and the closing zero, so the colour must fit in 24
  // bits. The padding keeps leading zeros: 0x0000aa gives #0000aa.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb);
  return text;
}

// The screen's colour pairs that a reader cannot tell apart well enough (below 4.5:1), with the
// colours the web shows instead: the text lightened or darkened first, then the background.
std::string ReadablePairs() {
  std::string css;
  // Each text colour is tried on the backgrounds 0 to 7; .b8 to .b15 get only the plain rules
  // StyleSheet writes.
  for (unsigned f = 0; f < 16; ++f)
    for (unsigned b = 0; b < 8; ++b) {
      unsigned fore = kPalette[f], back = kPalette[b];
      // Text in the colour of its background has a contrast of 1 and would be made readable below;
      // it is passed over, so that it stays as unseen as on the screen. A pair that is good enough
      // needs no rule: grey 7 on blue 1 has about 5.7 (0.452 / 0.079).
      if (fore == back || Contrast(fore, back) >= 4.5) continue;
      // Settled before either colour moves, so that both loops pull the two apart. On equal
      // luminance the text is lightened.
      bool lighter = Luminance(fore) >= Luminance(back);
      // Red 4 on black 0 starts at about 2.7; seven steps make the text #e23838 at about 4.9, and
      // the background stays. White 15 on cyan 3 starts at about 2.9 with no room left for the
      // text, so the second loop darkens the background in five steps to #008282. That loop needs
      // no limit of its own: it runs only when the text is already pure white or black, and
      // against either the background passes 4.5 before it reaches the opposite end.
      while (Contrast(fore, back) < 4.5 && fore != (lighter ? 0xffffffu : 0u))
        fore = Toward(fore, lighter ? 255 : 0);
      while (Contrast(fore, back) < 4.5) back = Toward(back, lighter ? 0 : 255);
      // Both classes stand in one selector, so the rule outweighs the single .f and .b rules
      // wherever it stands in the sheet, and leaves the same text colour on other backgrounds
      // alone.
      css += ".f" + std::to_string(f) + ".b" + std::to_string(b) + " { color: " + Hex(fore) + ";";
      // Written only when the background was moved; otherwise the .b rule still gives it. White on
      // cyan gets both colours, red on black only the text's.
      if (back != kPalette[b]) css += " background: " + Hex(back) + ";";
      css += " }\n";
    }
  return css;
}

}  // namespace

// The parts are joined in the order the cascade needs: of two selectors of equal weight the later
// wins, and a media query adds no weight. The base rules come first and end with the reading view
// for narrow windows; the colour classes follow; the print rules close the sheet, so that their
// .text, .seite and nav can undo the screen's.
std::string StyleSheet() {
  // Some rules lean on others. [hidden] needs its !important because form sets display: flex,
  // which would show a form that still has the attribute; SearchScript clears it. The yellow ring
  // of .menue must stay after the black one, which names the same links. Eighty characters of
  // about 0.6 em are some 48 em wide, hence the division by 49: with 16 px to the rem, a window of
  // 720 px gives (720 - 19.2) / 49, about 14.3 px, where the reading view takes over, and from
  // about 803 px the limit of 16 px holds.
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
      /* On the grey and cyan bars and the white form the ring is black (8:1 and more); the
         footer stands on the black page and keeps the yellow ring. */
      "nav a:focus-visible, .menue a:focus-visible, .seite :focus-visible { outline-color: #000; }\n"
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
  // Number 4 gives .f4 with #aa0000 as text and .b4 with it as background; an element shows a
  // screen's pair by carrying one class of each kind.
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    css += ".f" + std::to_string(i) + " { color: " + Hex(kPalette[i]) + "; }\n";
    css += ".b" + std::to_string(i) + " { background: " + Hex(kPalette[i]) + "; }\n";
  }
  // Worked out from the same palette as the classes above, so a changed colour brings its
  // corrected pairs with it.
  css += ReadablePairs();
  // Under the class bestellen the boxes of class seite vanish on paper, except those that are also
  // formular, whose selector has one class more and so wins. The heights in centimetres keep room
  // in the printed form for writing by hand. The .f and .b classes are not named here and keep
  // their colours as far as the browser prints them.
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

namespace {

// The letters of a search word, as a script's string: those the index keeps, folded.
constexpr const char* kLetters =
    R"JS("0123456789abcdefghijklmnopqrstuvwxyz\u00e7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5" +
      "\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00e6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00e1" +
      "\u00ed\u00f3\u00fa\u00f1\u00df")JS";

}  // namespace

// Control runs through load and its callbacks: first the main index, then the word parts partOf
// names, and when the last has arrived search sorts the texts into `all` and `some`. showRound
// draws five texts in turn; each calls next only when it is done, so the hits keep their order
// however the parts arrive. A part's script reports through arrived, and the name built there must
// equal the one given to load letter for letter, or the waiting callbacks never run. A name asked
// for twice is loaded once, and both callers are served.
std::string SearchScript() {
  return R"JS("use strict";
// The offline search by word. The words of ?q= (up to three, of two letters or more) are looked
// up in the parts of the index their first two letters name; a word finds the words it begins.
// Texts that hold every word come first, with the lines that hold all of them; a text's line
// positions and lines are loaded only when the text is shown, a few texts at a time. Parts are
// scripts that hand their data to the functions below (scripts load from file://).
(function () {
  var perRound = 5, perText = 50;
  var form = document.querySelector("form[role=search]");
  var query = (new URLSearchParams(window.location.search).get("q") || "").trim();
  var field = document.getElementById("q");
  var note = document.getElementById("hinweis");
  var list = document.getElementById("treffer");
  form.hidden = false;
  field.value = query;
  var letters = )JS" + std::string(kLetters) + R"JS(;
  var words = [];
  var word = "";
  (query.toLowerCase() + " ").split("").forEach(function (c) {
    if (letters.indexOf(c) >= 0) { word += c; return; }
    if (word.length >= 2 && words.indexOf(word) < 0) words.push(word);
    word = "";
  });
  words = words.slice(0, 3);
  if (!words.length) {
    note.textContent = (query ? "Suchworte brauchen mindestens zwei Buchstaben. " : "") +
        "Bis zu drei Suchworte eingeben. Gefunden werden die Texte und Zeilen, die alle Worte " +
        "enthalten, auch als Anfang eines l\u00e4ngeren Wortes, gleich ob in kleinen oder " +
        "gro\u00dfen Buchstaben.";
    return;
  }
  var loaded = [];
  var waiting = {}, have = {};
  function load(name, done) {
    if (have[name]) { done(); return; }
    if (waiting[name]) { waiting[name].push(done); return; }
    waiting[name] = [done];
    loaded.push(name);
    list.setAttribute("data-geladen", loaded.join(" "));
    var script = document.createElement("script");
    script.src = name;
    script.onload = function () { script.remove(); };
    script.onerror = function () {
      script.remove();
      note.textContent = "Der Teil " + name + " des Suchindex fehlt; die Suche ist nicht m\u00f6glich.";
    };
    document.body.appendChild(script);
  }
  function arrived(name) {
    have[name] = true;
    var calls = waiting[name] || [];
    delete waiting[name];
    calls.forEach(function (call) { call(); });
  }
  var base = list.getAttribute("data-index").replace(/\.js$/, "");
  var index = null, parts = {}, places = {}, lines = {};
  function hex(text) {
    return Array.prototype.map.call(new TextEncoder().encode(text), function (b) {
      return (b < 16 ? "0" : "") + b.toString(16);
    }).join("");
  }
  window.VELKORA_INDEX = function (data) { index = data; arrived(base + ".js"); };
  window.VELKORA_WORTE = function (part, data) { parts[part] = data; arrived(base + "-w-" + part + ".js"); };
  // The part that holds the words of a key, 0 for none.
  function partOf(key) {
    for (var i = 0; i < index.w.length; ++i) if (index.w[i].indexOf(key) >= 0) return i + 1;
    return 0;
  }
  window.VELKORA_STELLEN = function (file, data) { places[file] = data; arrived(partName("p", file)); };
  window.VELKORA_ZEILEN = function (file, chunk, data) {
    lines[file + "-" + chunk] = data;
    arrived(partName("z", file, chunk));
  };
  function three(file) { return ("00" + file).slice(-3); }
  function partName(kind, file, chunk) {
    return base + "-" + kind + "-" + three(file) + (chunk ? "-" + chunk : "") + ".js";
  }
  // For each word, the texts that hold a word it begins: file -> lines counted.
  function textsOf(word) {
    var found = {};
    var part = parts[partOf(hex(word.slice(0, 2)))] || {};
    Object.keys(part).forEach(function (entry) {
      if (entry.indexOf(word) !== 0) return;
      part[entry].split(",").forEach(function (pair) {
        var at = pair.indexOf(":");
        var file = pair.slice(0, at);
        found[file] = (found[file] || 0) + Number(pair.slice(at + 1));
      });
    });
    return found;
  }
  function linesOf(file, word) {
    var set = {};
    var data = places[file];
    Object.keys(data).forEach(function (entry) {
      if (entry.indexOf(word) !== 0) return;
      var line = 0;
      data[entry].split(",").forEach(function (step) { line += parseInt(step, 36); set[line] = true; });
    });
    return set;
  }
  function appendMarked(parent, line) {
    var lower = line.toLowerCase();
    var marks = [];
    words.forEach(function (w) {
      for (var at = lower.indexOf(w); at >= 0; at = lower.indexOf(w, at + 1))
        marks.push([at, at + w.length]);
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
  var titles = {};
  var all = [], some = [];
  var shown = 0;
  var more = document.createElement("button");
  more.type = "button";
  more.textContent = "Weitere Texte zeigen";
  more.addEventListener("click", function () { more.remove(); showRound(); });
  function showText(file, next) {
    load(partName("p", file), function () {
      var found = null;
      words.forEach(function (w) {
        var set = linesOf(file, w);
        if (!found) { found = set; return; }
        var both = {};
        Object.keys(found).forEach(function (line) { if (set[line]) both[line] = true; });
        found = both;
      });
      var numbers = Object.keys(found).map(Number).sort(function (a, b) { return a - b; });
      var item = document.createElement("li");
      var title = document.createElement("a");
      title.href = "text-" + three(file) + ".html";
      title.textContent = titles[file];
      item.appendChild(title);
      list.appendChild(item);
      if (!list.hasAttribute("data-erste"))  // when the first hit showed, for the benchmark
        list.setAttribute("data-erste", Math.round(performance.now()));
      if (!numbers.length) {
        item.appendChild(document.createTextNode(" \u2013 alle Worte im Text, aber in verschiedenen Zeilen"));
        next();
        return;
      }
      var chunks = [];
      numbers.slice(0, perText).forEach(function (line) {
        var chunk = Math.floor((line - 1) / index.n) + 1;
        if (chunks.indexOf(chunk) < 0) chunks.push(chunk);
      });
      var left = chunks.length;
      chunks.forEach(function (chunk) {
        load(partName("z", file, chunk), function () {
          if (--left) return;
          var lineList = document.createElement("ul");
          numbers.slice(0, perText).forEach(function (line) {
            var entry = document.createElement("li");
            var link = document.createElement("a");
            link.href = "text-" + three(file) + ".html?suche=" +
                encodeURIComponent(words.join(" ")) + "#z" + line;
            link.textContent = "Zeile " + line;
            entry.appendChild(link);
            entry.appendChild(document.createTextNode(": "));
            var chunk = lines[file + "-" + (Math.floor((line - 1) / index.n) + 1)];
            appendMarked(entry, chunk[(line - 1) % index.n].trim());
            lineList.appendChild(entry);
          });
          if (numbers.length > perText) {
            var rest = document.createElement("li");
            rest.textContent = "\u2026 und " + (numbers.length - perText) + " weitere Zeilen";
            lineList.appendChild(rest);
          }
          item.appendChild(lineList);
          next();
        });
      });
    });
  }
  function showRound() {
    var round = all.slice(shown, shown + perRound);
    shown += round.length;
    var i = 0;
    (function next() {
      if (i < round.length) { showText(round[i++], next); return; }
      if (shown < all.length) { list.parentNode.insertBefore(more, list.nextSibling); return; }
      if (some.length) {
        var item = document.createElement("li");
        item.textContent = "Nur einen Teil der Worte enthalten: ";
        some.forEach(function (file, k) {
          if (k) item.appendChild(document.createTextNode(", "));
          var link = document.createElement("a");
          link.href = "text-" + three(file) + ".html";
          link.textContent = titles[file];
          item.appendChild(link);
        });
        list.appendChild(item);
      }
    })();
  }
  function search() {
    index.t.forEach(function (text) { titles[text[0]] = text[1]; });
    var counts = words.map(textsOf);
    index.t.forEach(function (text) {
      var file = String(text[0]);
      var holding = counts.filter(function (c) { return c[file]; }).length;
      if (holding === words.length) all.push(file);
      else if (holding) some.push(file);
    });
    if (!all.length) {
      note.textContent = words.length > 1 ? "Kein Text enth\u00e4lt alle Suchworte." :
          "Kein Text enth\u00e4lt das Suchwort.";
    } else {
      note.textContent = (all.length === 1 ? "1 Text enth\u00e4lt " : all.length + " Texte enthalten ") +
          (words.length > 1 ? "alle Suchworte." : "das Suchwort.");
    }
    showRound();
  }
  note.textContent = "Die Suche l\u00e4uft \u2026";
  load(base + ".js", function () {
    var wanted = [];
    words.forEach(function (w) {
      var part = partOf(hex(w.slice(0, 2)));
      if (part && wanted.indexOf(part) < 0) wanted.push(part);
    });
    var left = wanted.length;
    if (!left) { search(); return; }
    wanted.forEach(function (part) {
      load(base + "-w-" + part + ".js", function () { if (!--left) search(); });
    });
  });
})();
)JS";
}

// The hit list's links carry the words in suche, joined by blanks, and the line as #z with its
// number. The words are taken apart here by the same steps as in SearchScript: lower case, the
// letters of kLetters, at least two, none twice, the first three. A change to the splitting
// belongs in both scripts, or the marks no longer fit the hits. The blank added to the query ends
// its last word, which would otherwise never be stored.
std::string MarkScript() {
  return R"JS("use strict";
// A text opened from the search's hit list (?suche=words): the words are marked in its lines as
// the hit list marks them; the line of the hit stands out by itself (:target).
(function () {
  var query = (new URLSearchParams(window.location.search).get("suche") || "").toLowerCase();
  var letters = )JS" + std::string(kLetters) + R"JS(;
  var words = [];
  var word = "";
  (query + " ").split("").forEach(function (c) {
    if (letters.indexOf(c) >= 0) { word += c; return; }
    if (word.length >= 2 && words.indexOf(word) < 0) words.push(word);
    word = "";
  });
  words = words.slice(0, 3);
  if (!words.length) return;
  document.querySelectorAll("pre.text > span[id]").forEach(function (line) {
    var text = line.textContent;
    var lower = text.toLowerCase();
    var marks = [];
    words.forEach(function (w) {
      for (var at = lower.indexOf(w); at >= 0; at = lower.indexOf(w, at + 1))
        marks.push([at, at + w.length]);
    });
    if (!marks.length) return;
    marks.sort(function (a, b) { return a[0] - b[0]; });
    var marked = document.createDocumentFragment();
    var done = 0;
    marks.forEach(function (m) {
      if (m[0] < done) return;
      marked.appendChild(document.createTextNode(text.slice(done, m[0])));
      var mark = document.createElement("mark");
      mark.textContent = text.slice(m[0], m[1]);
      marked.appendChild(mark);
      done = m[1];
    });
    marked.appendChild(document.createTextNode(text.slice(done)));
    line.textContent = "";
    line.appendChild(marked);
  });
})();
)JS";
}
