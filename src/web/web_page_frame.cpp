/*
 * Supplies the frame of the pages and the small text conversions their builders share.
 * SetWebSiteInfo stores the settings in one object for the whole process, which PageStart, PageEnd
 * and WebCurrency read through SiteInfo, so a page built earlier would show the defaults.
 * PageStart leaves the main element open and PageEnd closes it, so they are used as a pair.
 * CostText, AddressLineHtml and DescriptionText take CP437 text and return finished HTML.
 */
#include "web/web_page_frame.h"

#include <cstdio>

#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "version.h"
#include "web/web_escape.h"

namespace {

WebSiteInfo& Info() {
  static WebSiteInfo info;
  return info;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void SetWebSiteInfo(const WebSiteInfo& info) {
  Info() = info;
}
const WebSiteInfo& SiteInfo() {
  return Info();
}

std::string PageStart(const PageHead& head) {
  const WebSiteInfo& info = SiteInfo();
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"velkora-view " VELKORA_VERSION "\">\n<title>";
  // Title and description go in as they come, so callers must pass finished HTML.
  out += head.titleHtml;
  out += "</title>\n<meta name=\"description\" content=\"" + head.descriptionHtml + "\">\n";
  if (!info.web.address.empty() && !head.name.empty()) {
    // The address gets a closing slash if it lacks one, and index.html is dropped, so the start
    // page is named by its folder alone.
    std::string base = info.web.address;
    if (!base.ends_with("/")) base += "/";
    out += "<link rel=\"canonical\" href=\"" + Utf8Html(base) +
           (head.name == "index.html" ? "" : head.name) + "\">\n";
  }
  if (!info.icon.empty()) out += "<link rel=\"icon\" href=\"" + info.icon + "\">\n";
  out += "<link rel=\"stylesheet\" href=\"stil.css\">\n</head>\n<body";
  if (!head.bodyClass.empty()) out += " class=\"" + std::string(head.bodyClass) + "\"";
  out += ">\n<a class=\"sprung\" href=\"#inhalt\">Zum Inhalt</a>\n";
  out +=
      "<nav class=\"leiste\" aria-label=\"Katalog\"><a href=\"index.html\">Start</a> "
      "<a href=\"bestellen.html\">Bestellen</a> <a href=\"suche.html\">Suche</a> "
      "<a href=\"impressum.html\">Impressum</a></nav>\n<main id=\"inhalt\">\n";
  return out;
}

std::string PageEnd() {
  const WebSiteInfo& info = SiteInfo();
  std::string out = "</main>\n<footer class=\"fuss\">";
  if (!info.stand.empty()) out += "Stand: " + info.stand + " &#183; ";
  out += "<a href=\"impressum.html\">Impressum</a></footer>\n</body>\n</html>\n";
  return out;
}

std::string CatalogueName(const Catalogue& catalogue) {
  return catalogue.edition.empty() ? "VELKORA-Katalog" : Html(catalogue.edition);
}

std::string WebCurrency() {
  return SiteInfo().web.currency.empty() ? "DM" : Utf8Html(SiteInfo().web.currency);
}

std::string Amount(int hundredths) {
  char text[32];
  // Whole numbers throughout, so nothing is rounded: 950 gives "9,50" and 5 gives "0,05". The
  // blank at the end sets off the currency.
  std::snprintf(text, sizeof text, "%d,%02d ", hundredths / 100, hundredths % 100);
  return text + WebCurrency();
}

std::string CostText(std::string_view cp437Cost) {
  std::string cost = Trim(cp437Cost);
  for (char& c : cost)
    if (c == '.') c = ',';
  // DM is cut off so that the currency of the settings can take its place: "9.50 DM" becomes
  // "9,50", then WebCurrency is appended. A text that does not end in a digit, such as "frei",
  // gets no currency.
  if (cost.ends_with("DM")) cost = TrimRight(cost.substr(0, cost.size() - 2));
  std::string out = Html(cost);
  if (!out.empty() && IsDigit(cost.back())) out += " " + WebCurrency();
  return out;
}

std::string TelHref(std::string_view number) {
  std::string digits;
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (IsDigit(number[i])) digits += number[i];
    else if (number[i] == '+' && digits.empty()) digits += '+';
  }
  // A plus is kept only ahead of the first digit and does not count. From 6 to 15 digits make a
  // link; fewer or more give an empty string.
  std::size_t count = digits.size() - (digits.starts_with("+") ? 1 : 0);
  return count >= 6 && count <= 15 ? "tel:" + digits : "";
}

std::string AddressLineHtml(std::string_view cp437Line) {
  // Words are links where they are an e-mail address or (with what follows) a phone number.
  std::string line = Trim(cp437Line);
  std::string out;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      out += ' ';
      ++at;
      continue;
    }
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(at, end - at);
    std::size_t atSign = word.find('@');
    if (atSign != std::string::npos && atSign > 0 && word.find('.', atSign) != std::string::npos &&
        word.find_first_of("<>\"'&") == std::string::npos) {
      std::string address = word;
      // Punctuation behind the address stays out of the link but is shown after it. The loop
      // cannot empty the address, since the @ in it stops it at the latest.
      while (address.back() == ',' || address.back() == ';' || address.back() == '.')
        address.pop_back();
      out += "<a href=\"mailto:" + Html(address) + "\">" + Html(address) + "</a>" +
             Html(word.substr(address.size()));
      at = end;
      continue;
    }
    if (IsDigit(word[0]) || ((word[0] == '+' || word[0] == '(') && word.size() > 1 &&
                             IsDigit(word[1]))) {
      // A number runs over blanks, slashes and dashes: "0621 / 12 34-5".
      std::size_t stop = at;
      while (stop < line.size() && (IsDigit(line[stop]) || line[stop] == ' ' || line[stop] == '/' ||
                                    line[stop] == '-' || line[stop] == '+' || line[stop] == '(' ||
                                    line[stop] == ')'))
        ++stop;
      while (stop > at && !IsDigit(line[stop - 1])) --stop;
      // Blanks and signs at the end of the run have been given back by now. "0621 / 12 34-5"
      // becomes one link to tel:062112345.
      std::string number = line.substr(at, stop - at);
      std::string href = TelHref(number);
      // A postcode and town ("68159 Mannheim") has too few digits to be a number to call.
      if (!href.empty()) {
        out += "<a href=\"" + href + "\">" + Html(number) + "</a>";
        at = stop;
        continue;
      }
    }
    // A word that starts with a digit but gave no number to call lands here too: that one word is
    // used up and the search goes on behind it.
    out += Html(word);
    at = end;
  }
  return out;
}

std::string DescriptionText(std::string_view cp437, std::size_t most) {
  std::string words;
  bool blank = true;
  for (char c : cp437) {
    auto b = static_cast<unsigned char>(c);
    // Frames, blocks and rules draw; they say nothing.
    bool drawing = (b >= 176 && b <= 223) || b == 254 || b < 0x20 || c == '-' || c == '=' ||
                   c == '_' || c == '*';
    // Drawing characters act as blanks and a run of them folds into one: "a--- b" becomes "a b". A
    // hyphen inside a word splits it likewise.
    if (c == ' ' || drawing) {
      if (!blank) words += ' ';
      blank = true;
      continue;
    }
    words += c;
    blank = false;
  }
  words = Trim(words);
  if (words.size() > most) {
    // Cuts at the last blank at or before the limit, or inside a word if there is none; the dots
    // come on top. Cutting before Html keeps an entity from being split.
    std::size_t cut = words.rfind(' ', most);
    words = words.substr(0, cut == std::string::npos ? most : cut) + " ...";
  }
  return Html(words);
}
