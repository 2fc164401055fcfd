/*
 * Builds the start, rubric, search and text pages as strings of HTML; it writes no files. The
 * first three come back whole, framed by PageStart and PageEnd. A text page is made in steps:
 * TextPageHead leaves its pre element open, AppendTextLine adds the lines in order, and
 * TextPageFoot closes it. Links between rubrics and texts get their names from RubricPageName and
 * TextPageName. The frame reads the dealer's settings, so these must be set before a page is
 * built.
 */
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
#include "web/web_page_frame.h"

// PageStart, PageEnd and the page bodies write several of these names out literally, so renaming
// one here means changing it there too.
const char* const kWebIndexPage = "index.html";
const char* const kWebOrderPage = "bestellen.html";
const char* const kWebSearchPage = "suche.html";
const char* const kWebStyleSheet = "stil.css";
const char* const kWebSearchScript = "suche.js";
const char* const kWebMarkScript = "markieren.js";
const char* const kWebImpressumPage = "impressum.html";
const char* const kWebNotFoundPage = "404.html";
const char* const kWebOrderScript = "bestellen.js";
// The beginning of the generator line that PageStart writes, broken off before the version so that
// it matches pages of any VELKORA_VERSION. The two texts must stay the same up to that point.
const char* const kWebGeneratorMark = "<meta name=\"generator\" content=\"velkora-view";

namespace {

// A menu text with its hotkey marked where the text first holds it, as the menu boxes show it.
std::string MarkedEntry(const MenuEntry& entry) {
  // The search runs on an upper-case copy, but the pieces are cut from the text itself, so its
  // spelling stays: "Spiele" with hotkey i is found at 2 and gives "Sp", the marked "i" and "ele".
  // A hotkey of zero or a blank marks nothing.
  std::string upper = ToUpper(entry.text);
  std::size_t at = entry.hotkey && entry.hotkey != ' '
                       ? upper.find(ToUpper(std::string(1, entry.hotkey)))
                       : std::string::npos;
  if (at == std::string::npos) return Html(entry.text);
  // The position counts characters of the raw text, so the three pieces are cut first and escaped
  // one by one; escaping first could shift it.
  return Html(entry.text.substr(0, at)) + "<span class=\"taste\">" +
         Html(entry.text.substr(at, 1)) + "</span>" + Html(entry.text.substr(at + 1));
}

// The access key of a rubric: its hotkey, unless another rubric has the same letter (the browser
// would then open only one of them).
std::string AccessKey(const std::vector<MenuEntry>& rubrics, const MenuEntry& entry) {
  auto key = static_cast<unsigned char>(entry.hotkey);
  // No access key for a missing hotkey, a control character, a blank or 255, the hard blank of
  // CP437.
  if (key <= ' ' || key == 255) return "";
  std::string upper = ToUpper(std::string(1, entry.hotkey));
  // The count includes the entry itself, so 1 means that no other choice uses the letter. Upper
  // and lower case count as the same.
  int sharing = 0;
  for (const MenuEntry& other : rubrics)
    if (other.kind == MenuEntry::Kind::kChoice && ToUpper(std::string(1, other.hotkey)) == upper)
      ++sharing;
  if (sharing != 1) return "";
  return " accesskey=\"" + Html(std::string(1, entry.hotkey)) + "\"";
}

// One line of a menu list: a link, a separator line, a marker line or an entry without a text.
void AppendMenuLine(std::string& out, const MenuEntry& entry, const std::string& href,
                    const std::string& accessKey = "") {
  switch (entry.kind) {
    // Only the first character of a separator's text is used, repeated 60 times; aria-hidden keeps
    // screen readers from reading it out.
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
  // An empty href is how callers say that a choice has no text; it stays in the list, but without
  // a link.
  if (href.empty()) {
    out += "<li class=\"ohne\">" + MarkedEntry(entry) +
           " <small>(kein Text im Katalog)</small></li>\n";
    return;
  }
  out +=
      "<li><a href=\"" + href + "\"" + accessKey + ">" + MarkedEntry(entry) + "</a></li>\n";
}

// Rows of video memory as text in their colours: runs of one attribute become one span.
void AppendScreen(std::string& out, const VideoMemory& video, int firstRow, int lastRow) {
  std::string cells;
  for (int row = firstRow; row <= lastRow; ++row) {
    int column = 1;
    while (column <= kScreenColumns) {
      // The low four bits are the foreground and the high four the background, so 0x1F gives the
      // classes f15 and b1.
      std::uint8_t attribute = video.At(row, column).attribute;
      char classes[24];
      std::snprintf(classes, sizeof classes, "f%d b%d", attribute & 0x0F, (attribute >> 4) & 0x0F);
      out += "<span class=\"";
      out += classes;
      out += "\">";
      // The cell at the current column matches its own attribute, so each run takes at least one
      // cell and the outer loop moves on.
      cells.clear();
      for (; column <= kScreenColumns && video.At(row, column).attribute == attribute; ++column)
        cells += static_cast<char>(video.At(row, column).character);
      AppendHtml(out, cells);
      out += "</span>";
    }
    out += '\n';
  }
}

void AppendTextNav(std::string& out, const Catalogue& catalogue, const WebText& text,
                   const char* label) {
  // A text page carries this bar twice, and the label tells the two apart for screen readers.
  // Previous and next are file numbers, 0 meaning there is none.
  out += std::string("<nav class=\"weg\" aria-label=\"") + label + "\"><a href=\"index.html\">Start</a> <span>&#8250;</span> <a href=\"" +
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
  // Names count from 1 while the index counts from 0: rubric 0 is rubrik-01.html. Links and
  // canonical names are made here, so the file of a rubric has to bear this name.
  std::snprintf(name, sizeof name, "rubrik-%02zu.html", rubric + 1);
  return name;
}

std::string TextPageName(int file) {
  char name[48];
  std::snprintf(name, sizeof name, "text-%03d.html", file);
  return name;
}

std::string IndexPage(const Catalogue& catalogue, const VideoMemory& titleScreen) {
  std::string description = CatalogueName(catalogue) + ": Rubriken ";
  for (std::size_t r = 0; r < catalogue.rubrics.size() && r < 8; ++r)
    description += (r ? ", " : "") + DescriptionText(catalogue.rubrics[r].text, 40);
  std::string out = PageStart({CatalogueName(catalogue) + " &#8211; Katalog", description,
                               kWebIndexPage, "titel"});
  out += "<h1>" + CatalogueName(catalogue) + "</h1>\n";
  // The screen is a picture: it is read as its words, not as 2000 cells of frames.
  std::string words;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string cells;
    for (int column = 1; column <= kScreenColumns; ++column)
      cells += static_cast<char>(titleScreen.At(row, column).character);
    // Each row of the picture is reduced to its words for the aria-label. Rows that only draw come
    // out empty and are skipped; the others are joined by slashes.
    std::string line = DescriptionText(cells, 200);
    if (!line.empty()) words += (words.empty() ? "" : " / ") + line;
  }
  out += "<div class=\"bildschirm\"><pre class=\"schirm\" role=\"img\" aria-label=\"Titelbild: " +
         words + "\">";
  AppendScreen(out, titleScreen, 1, kScreenRows);
  out += "</pre></div>\n";
  out += "<h2 id=\"rubriken\">Rubriken</h2>\n";
  if (catalogue.rubrics.empty()) {
    out += "<p>Dieser Katalog hat keine Rubriken.</p>\n";
  } else {
    out += "<ul class=\"menue\">\n";
    // The position in rubrics gives the page name, so rubrics and menus have to run in parallel:
    // entry r links to the page that RubricPage builds from menus[r].
    for (std::size_t r = 0; r < catalogue.rubrics.size(); ++r)
      AppendMenuLine(out, catalogue.rubrics[r], RubricPageName(r),
                     AccessKey(catalogue.rubrics, catalogue.rubrics[r]));
    out += "</ul>\n";
  }
  out +=
      "<p>Mit der Taste der roten Buchstaben (im Browser mit Alt oder Alt+Umschalt) "
      "\u00f6ffnet sich die Rubrik direkt, wo nur eine Rubrik diesen Buchstaben hat.</p>\n";
  out += PageEnd();
  return out;
}

std::string RubricPage(const Catalogue& catalogue, std::size_t rubric,
                       const std::vector<int>& entryFiles, int titleFile) {
  // The rubric must be below menus.size(), which is not checked here. In titleFile and entryFiles,
  // 0 stands for no text.
  const FileMenu& menu = catalogue.menus[rubric];
  std::string description = "Rubrik " + DescriptionText(menu.title.text, 60) + " im Katalog " +
                            CatalogueName(catalogue) + ":";
  // The length is tested before an entry is added, so the last one may carry the description past
  // 140 bytes.
  for (std::size_t i = 0; i < menu.entries.size() && description.size() < 140; ++i)
    if (menu.entries[i].kind == MenuEntry::Kind::kChoice)
      description += " " + DescriptionText(menu.entries[i].text, 40) + ";";
  // Takes off the last semicolon, or the colon if no entry was added; one of the two is there in
  // either case.
  description.pop_back();
  std::string out = PageStart({"Rubrik " + Html(menu.title.text) + " &#8211; " +
                                   CatalogueName(catalogue),
                               description, RubricPageName(rubric), ""});
  out += "<nav class=\"weg\" aria-label=\"Rubriken\"><a href=\"index.html\">Start</a> <span>&#8250;</span> <span>" +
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
      // entryFiles runs parallel to the entries but may be shorter; choices beyond its end are
      // listed as having no text.
      int file = i < entryFiles.size() ? entryFiles[i] : 0;
      AppendMenuLine(out, menu.entries[i], file ? TextPageName(file) : "");
    }
    out += "</ul>\n";
  }
  out += PageEnd();
  return out;
}

std::string SearchPage(const Catalogue& catalogue, const std::string& index) {
  std::string out = PageStart({"Suche &#8211; " + CatalogueName(catalogue),
                               "Suche in allen Texten des Katalogs " + CatalogueName(catalogue) + ".",
                               kWebSearchPage, "suche"});
  // The index string goes into data-index unescaped, so the caller must pass one that fits into an
  // attribute.
  out +=
      "<section class=\"seite\">\n<h1>Suche in allen Texten</h1>\n"
      // Without script the form would do nothing: it shows only when the script runs.
      "<form action=\"suche.html\" method=\"get\" role=\"search\" hidden>\n"
      "<label for=\"q\">Suchworte</label>\n"
      "<input id=\"q\" name=\"q\" type=\"search\" size=\"30\" maxlength=\"100\">\n"
      "<button type=\"submit\">Suchen</button>\n</form>\n"
      "<p id=\"hinweis\">Die Suche braucht JavaScript. Ohne Skript \u00f6ffnen Sie einen "
      "Text \u00fcber die Rubriken und suchen darin mit der Suchfunktion des Browsers "
      "(Strg+F).</p>\n<ul id=\"treffer\" data-index=\"" + index + "\"></ul>\n</section>\n"
      "<script src=\"suche.js\"></script>\n";
  out += PageEnd();
  return out;
}

std::string TextPageHead(const Catalogue& catalogue, const WebText& text, std::size_t lineCount,
                         std::string_view descriptionHtml) {
  // The title has to tell the pages apart: the rubric's name is added unless it equals the text's
  // own, and titleShared adds the file number, as in "(Text 12)".
  std::string title = Html(text.title);
  if (text.rubric < catalogue.menus.size() &&
      Trim(catalogue.menus[text.rubric].title.text) != Trim(text.title))
    title += " &#8211; " + Html(catalogue.menus[text.rubric].title.text);
  if (text.titleShared) title += " (Text " + std::to_string(text.file) + ")";
  std::string out =
      PageStart({title + " &#8211; " + CatalogueName(catalogue),
                 descriptionHtml.empty() ? "Text " + Html(text.title) : std::string(descriptionHtml),
                 TextPageName(text.file), "lesen"});
  AppendTextNav(out, catalogue, text, "Texte oben");
  out += "<h1 class=\"kopf\"><span>" + Html(text.title) +
         "</span><span>S\u00e4tze: " + std::to_string(lineCount) + "</span></h1>\n";
  // The pre element stays open for the caller's lines. An empty text gets a notice instead, so the
  // page does not show a blank screen.
  out += "<div class=\"bildschirm\"><pre class=\"text\">";
  if (lineCount == 0) out += "<span class=\"leer\"> (Dieser Text ist leer.)</span>\n";
  return out;
}

void AppendTextLine(std::string& out, std::size_t index, std::string_view cp437Line) {
  out += "<span id=\"z";
  // The digits come out last one first, so they are written backwards from the end of the buffer:
  // index 41 gives the id z42. The 24 bytes are enough for a 64-bit number, which has at most 20
  // digits.
  char digits[24];
  char* end = digits + sizeof digits;
  char* start = end;
  for (std::size_t number = index + 1; number > 0 || start == end; number /= 10)
    *--start = static_cast<char>('0' + number % 10);
  out.append(start, static_cast<std::size_t>(end - start));
  // A line that only draws (a frame, a rule) may give way on a narrow screen.
  static const std::array<std::uint8_t, 256> kKind = [] {
    // Filled once, on the first call. The set of drawing characters is not the one in
    // DescriptionText, which keeps ~, + and | as text.
    std::array<std::uint8_t, 256> kind{};  // 0 a character of words, 1 a blank, 2 drawing
    kind[' '] = 1;
    for (int b = 176; b <= 223; ++b) kind[static_cast<std::size_t>(b)] = 2;
    for (int b : {45, 61, 95, 42, 126, 43, 124, 254}) kind[static_cast<std::size_t>(b)] = 2;  // - = _ * ~ + | ■
    return kind;
  }();
  // Collects the kinds as bits: a rule with blanks gives 3 and so the class r, while a line of
  // blanks alone gives 1 and no class. The first character of a word clears the bits and ends the
  // loop.
  std::uint8_t seen = 0;
  for (char c : cp437Line) {
    std::uint8_t kind = kKind[static_cast<unsigned char>(c)];
    if (kind == 0) {
      seen = 0;
      break;
    }
    seen |= kind;
  }
  out += (seen & 2) ? "\" class=\"r\">" : "\">";
  AppendHtml(out, cp437Line);
  out += "</span>\n";
}

std::string TextPageFoot(const Catalogue& catalogue, const WebText& text) {
  std::string out = "</pre></div>\n";
  AppendTextNav(out, catalogue, text, "Texte unten");
  out += "<script src=\"markieren.js\"></script>\n";
  out += PageEnd();
  return out;
}
