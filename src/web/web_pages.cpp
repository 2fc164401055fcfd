#include "web/web_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "ui/screen.h"
#include "version.h"
#include "viewer/view_screen.h"
#include "web/web_escape.h"

const char* const kWebIndexPage = "index.html";
const char* const kWebOrderPage = "bestellen.html";
const char* const kWebSearchPage = "suche.html";
const char* const kWebStyleSheet = "stil.css";
const char* const kWebSearchScript = "suche.js";
const char* const kWebSearchIndex = "suchindex.js";
const char* const kWebGeneratorMark = "<meta name=\"generator\" content=\"velkora-view";

namespace {

std::string Amount(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%02d DM", hundredths / 100, hundredths % 100);
  return text;
}

std::string PageStart(std::string_view titleHtml, std::string_view bodyClass = "") {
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
  return catalogue.edition.empty() ? "VELKORA-Katalog" : Html(catalogue.edition);
}

// A menu text with its hotkey marked where the text first holds it, as the menu boxes show it.
std::string MarkedEntry(const MenuEntry& entry) {
  std::string upper = ToUpper(entry.text);
  std::size_t at = entry.hotkey && entry.hotkey != ' '
                       ? upper.find(ToUpper(std::string(1, entry.hotkey)))
                       : std::string::npos;
  if (at == std::string::npos) return Html(entry.text);
  return Html(entry.text.substr(0, at)) + "<span class=\"taste\">" +
         Html(entry.text.substr(at, 1)) + "</span>" + Html(entry.text.substr(at + 1));
}

std::string AccessKey(const MenuEntry& entry) {
  auto key = static_cast<unsigned char>(entry.hotkey);
  if (key <= ' ' || key == 255) return "";
  return " accesskey=\"" + Html(std::string(1, entry.hotkey)) + "\"";
}

// One line of a menu list: a link, a separator line, a marker line or an entry without a text.
void AppendMenuLine(std::string& out, const MenuEntry& entry, const std::string& href) {
  switch (entry.kind) {
    case MenuEntry::Kind::kSeparator:
      out += "<li class=\"trenn\" aria-hidden=\"true\">" + Html(std::string(60, entry.text[0])) +
             "</li>\n";
      return;
    case MenuEntry::Kind::kMarker:
      out += "<li class=\"marke\">" + Html(entry.text) + "</li>\n";
      return;
    case MenuEntry::Kind::kChoice:
      break;
  }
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
  std::string cells;
  for (int row = firstRow; row <= lastRow; ++row) {
    int column = 1;
    while (column <= kScreenColumns) {
      std::uint8_t attribute = video.At(row, column).attribute;
      char classes[24];
      std::snprintf(classes, sizeof classes, "f%d b%d", attribute & 0x0F, (attribute >> 4) & 0x0F);
      out += "<span class=\"";
      out += classes;
      out += "\">";
      cells.clear();
      for (; column <= kScreenColumns && video.At(row, column).attribute == attribute; ++column)
        cells += static_cast<char>(video.At(row, column).character);
      AppendHtml(out, cells);
      out += "</span>";
    }
    out += '\n';
  }
}

void AppendTextNav(std::string& out, const Catalogue& catalogue, const WebText& text) {
  out += "<nav class=\"weg\"><a href=\"index.html\">Start</a> <span>&#8250;</span> <a href=\"" +
         RubricPageName(text.rubric) + "\">";
  if (text.rubric < catalogue.menus.size()) out += Html(catalogue.menus[text.rubric].title.text);
  out += "</a>";
  if (text.previous)
    out += " <a href=\"" + TextPageName(text.previous) + "\" rel=\"prev\">&#171; voriger Text</a>";
  if (text.next)
    out +=
        " <a href=\"" + TextPageName(text.next) + "\" rel=\"next\">n&#228;chster Text &#187;</a>";
  out += "</nav>\n";
}

}  // namespace

std::string RubricPageName(std::size_t rubric) {
  char name[48];
  std::snprintf(name, sizeof name, "rubrik-%02zu.html", rubric + 1);
  return name;
}

std::string TextPageName(int file) {
  char name[48];
  std::snprintf(name, sizeof name, "text-%03d.html", file);
  return name;
}

std::string IndexPage(const Catalogue& catalogue, const VideoMemory& titleScreen) {
  std::string out = PageStart(CatalogueName(catalogue), "titel");
  out += "<h1>" + CatalogueName(catalogue) + "</h1>\n";
  out +=
      "<div class=\"bildschirm\"><pre class=\"schirm\" aria-label=\"Titelbild des "
      "Katalogs\">";
  AppendScreen(out, titleScreen, 1, kScreenRows);
  out += "</pre></div>\n";
  out += "<h2 id=\"rubriken\">Rubriken</h2>\n";
  if (catalogue.rubrics.empty()) {
    out += "<p>Dieser Katalog hat keine Rubriken.</p>\n";
  } else {
    out += "<ul class=\"menue\">\n";
    for (std::size_t r = 0; r < catalogue.rubrics.size(); ++r)
      AppendMenuLine(out, catalogue.rubrics[r], RubricPageName(r));
    out += "</ul>\n";
  }
  out +=
      "<p>Mit der Taste der roten Buchstaben (im Browser mit Alt oder Alt+Umschalt) "
      "\u00f6ffnet sich die Rubrik direkt.</p>\n";
  out += PageEnd();
  return out;
}

std::string RubricPage(const Catalogue& catalogue, std::size_t rubric,
                       const std::vector<int>& entryFiles, int titleFile) {
  const FileMenu& menu = catalogue.menus[rubric];
  std::string out = PageStart(Html(menu.title.text) + " &#8211; " + CatalogueName(catalogue));
  out += "<nav class=\"weg\"><a href=\"index.html\">Start</a> <span>&#8250;</span> <span>" +
         Html(menu.title.text) + "</span>";
  if (rubric > 0)
    out += " <a href=\"" + RubricPageName(rubric - 1) + "\" rel=\"prev\">&#171; vorige Rubrik</a>";
  if (rubric + 1 < catalogue.menus.size())
    out += " <a href=\"" + RubricPageName(rubric + 1) +
           "\" rel=\"next\">n&#228;chste Rubrik &#187;</a>";
  out += "</nav>\n<h1>" + Html(menu.title.text) + "</h1>\n";
  if (titleFile)
    out += "<p><a href=\"" + TextPageName(titleFile) + "\">Text der Rubrik lesen</a></p>\n";
  if (menu.entries.empty()) {
    if (!titleFile) out += "<p>Diese Rubrik enth\u00e4lt keine Eintr\u00e4ge.</p>\n";
  } else {
    out += "<ul class=\"menue\">\n";
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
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
  for (const std::string& line : catalogue.dealerAddress)
    if (!Trim(line).empty()) out += Html(Trim(line)) + "<br>\n";
  out += "</p>\n<h3>Absender</h3>\n<table class=\"felder\">\n";
  std::vector<std::string> labels = catalogue.addressLabels;
  if (labels.empty())
    labels = {"Kunden-Nr."_cp, "Name"_cp,       "Straße+Nr."_cp,
              "PLZ. + Ort"_cp, "Telefonnr."_cp, "Geboren am"_cp};
  for (std::string label : labels) {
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
  if (!order.media.empty()) {
    out += "<p>Datentr\u00e4ger: ";
    for (const Medium& medium : order.media)
      out += "<span class=\"wahl\">\u2610 " + Html(medium.name) + "</span> ";
    out += "</p>\n";
  }
  if (!order.payments.empty()) {
    out += "<p>Zahlungsweise: ";
    for (const PaymentType& payment : order.payments)
      out += "<span class=\"wahl\">\u2610 " + Html(payment.name) + "</span> ";
    out += "</p>\n";
  }
  out +=
      "<p><span class=\"wahl\">\u2610 Inlandsbestellung</span> "
      "<span class=\"wahl\">\u2610 Auslandsbestellung</span></p>\n";
  for (const std::string& line : order.orderFootLines)
    if (!line.empty()) out += "<pre>" + Html(line) + "</pre>\n";
  if (order.orderFootLines.empty())
    out += "<p>Datum und Unterschrift: _______________________________</p>\n";
  out += "</section>\n";
  out += PageEnd();
  return out;
}

std::string SearchPage() {
  std::string out = PageStart("Suche", "suche");
  out +=
      "<section class=\"seite\">\n<h1>Suche in allen Texten</h1>\n"
      "<form action=\"suche.html\" method=\"get\" role=\"search\">\n"
      "<label for=\"q\">Suchworte</label>\n"
      "<input id=\"q\" name=\"q\" type=\"search\" size=\"30\" maxlength=\"100\">\n"
      "<button type=\"submit\">Suchen</button>\n</form>\n"
      "<p id=\"hinweis\">Die Suche braucht JavaScript. Ohne Skript \u00f6ffnen Sie einen "
      "Text \u00fcber die Rubriken und suchen darin mit der Suchfunktion des Browsers "
      "(Strg+F).</p>\n<ul id=\"treffer\"></ul>\n</section>\n"
      "<script src=\"suche.js\"></script>\n";
  out += PageEnd();
  return out;
}

std::string TextPageHead(const Catalogue& catalogue, const WebText& text, std::size_t lineCount) {
  std::string out = PageStart(Html(text.title) + " &#8211; " + CatalogueName(catalogue), "lesen");
  AppendTextNav(out, catalogue, text);
  out += "<h1 class=\"kopf\"><span>" + Html(text.title) +
         "</span><span>S\u00e4tze: " + std::to_string(lineCount) + "</span></h1>\n";
  out += "<div class=\"bildschirm\"><pre class=\"text\">";
  if (lineCount == 0) out += "<span class=\"leer\"> (Dieser Text ist leer.)</span>\n";
  return out;
}

void AppendTextLine(std::string& out, std::size_t index, std::string_view cp437Line) {
  out += "<span id=\"z";
  char digits[24];
  char* end = digits + sizeof digits;
  char* start = end;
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
