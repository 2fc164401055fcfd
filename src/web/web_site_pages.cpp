// The pages around the catalogue: the Impressum, the page for a missing address, the sitemap, the
// rules for robots and the drawn icon.
#include <array>
#include <cstdio>

#include "platform/text/runtime.h"
#include "web/web_escape.h"
#include "web/web_page_frame.h"
#include "web/web_pages.h"

namespace {

bool HasAddress(const Catalogue& catalogue) {
  int lines = 0;
  for (const std::string& line : catalogue.dealerAddress)
    if (!Trim(line).empty()) ++lines;
  return lines >= 2;  // a name alone is no address to serve
}

// Ends in a slash, so that a page name can be appended directly. An unset address stays empty,
// which NotFoundPage takes as not known.
std::string BaseAddress() {
  std::string base = SiteInfo().web.address;
  if (!base.empty() && !base.ends_with("/")) base += "/";
  return base;
}

}  // namespace

// Built from two sources: the owner, contact, tax number and free text come from the settings, the
// address from the catalogue. An empty setting leaves out its part together with the heading, so
// the page shows no empty sections; what is absent is reported by ImpressumMissing.
std::string ImpressumPage(const Catalogue& catalogue) {
  const WebSettings& web = SiteInfo().web;
  std::string out = PageStart({"Impressum &#8211; " + CatalogueName(catalogue),
                               "Impressum und Anbieter des Katalogs " + CatalogueName(catalogue) +
                                   ".",
                               kWebImpressumPage, "impressum"});
  out += "<section class=\"seite\">\n<h1>Impressum</h1>\n<h2>Anbieter</h2>\n<p>";
  if (!web.owner.empty()) out += Utf8Html(web.owner) + "<br>\n";
  // Blank lines of the address are skipped, as in HasAddress, so they leave no gaps in the page.
  for (const std::string& line : catalogue.dealerAddress)
    if (!Trim(line).empty()) out += AddressLineHtml(line) + "<br>\n";
  out += "</p>\n";
  if (!web.email.empty() || !web.phone.empty()) {
    out += "<h2>Kontakt</h2>\n<p>";
    if (!web.phone.empty()) {
      // An empty href means that no link could be made of the number, which is then shown as plain
      // text.
      std::string href = TelHref(web.phone);
      out += "Telefon: " +
             (href.empty() ? Utf8Html(web.phone)
                           : "<a href=\"" + href + "\">" + Utf8Html(web.phone) + "</a>") +
             "<br>\n";
    }
    if (!web.email.empty())
      out += "E-Mail: <a href=\"mailto:" + Utf8Html(web.email) + "\">" + Utf8Html(web.email) +
             "</a><br>\n";
    out += "</p>\n";
  }
  if (!web.vatId.empty())
    out += "<h2>Umsatzsteuer</h2>\n<p>Umsatzsteuer-Identifikationsnummer: " +
           Utf8Html(web.vatId) + "</p>\n";
  if (!web.text.empty()) out += "<p>" + Utf8Html(web.text) + "</p>\n";
  out += "</section>\n";
  out += PageEnd();
  return out;
}

// Reads the same settings and address as ImpressumPage, but only reports: each entry names, for
// the person running the export, the place where the value is to be filled in. An empty list means
// that nothing was found lacking.
std::vector<std::string> ImpressumMissing(const Catalogue& catalogue) {
  const WebSettings& web = SiteInfo().web;
  std::vector<std::string> missing;
  if (web.owner.empty()) missing.push_back("der Name des Anbieters ([web] owner)");
  if (!HasAddress(catalogue)) missing.push_back("die Anschrift (H\u00e4ndleradresse im Katalog)");
  if (web.email.empty()) missing.push_back("eine E-Mail-Adresse ([web] email)");
  if (web.phone.empty() && web.email.empty())
    missing.push_back("ein zweiter schneller Weg zum Anbieter, z. B. Telefon ([web] phone)");
  if (web.vatId.empty())
    missing.push_back("die USt-IdNr., falls es eine gibt ([web] vat_id)");
  return missing;
}

std::string NotFoundPage(const Catalogue& catalogue) {
  std::string out = PageStart({"Seite nicht gefunden &#8211; " + CatalogueName(catalogue),
                               "Diese Seite gibt es im Katalog " + CatalogueName(catalogue) +
                                   " nicht.",
                               "", ""});
  out +=
      "<section class=\"seite\">\n<h1>Seite nicht gefunden</h1>\n<p>Diese Seite gibt es in "
      "diesem Katalog nicht (mehr). Weiter geht es auf der <a href=\"index.html\">Startseite"
      "</a> mit den Rubriken oder mit der <a href=\"suche.html\">Suche</a>.</p>\n</section>\n";
  out += PageEnd();
  // A server shows this page for any missing address, also one in a folder below the site: where
  // the site's address is known, its links lead there from any depth.
  if (!BaseAddress().empty()) {
    // The base must stand before the links it is to govern, so it goes right behind the charset
    // line near the top. PageStart has to write exactly this line; 23 is its length with the
    // newline, so the text and the number change together.
    std::size_t head = out.find("<meta charset=\"utf-8\">\n");
    out.insert(head + 23, "<base href=\"" + Utf8Html(BaseAddress()) + "\">\n");
  }
  return out;
}

std::string Sitemap(const std::vector<std::string>& pages) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  // Escaped once for all entries, as the address stands in XML. The page names are appended as
  // they are, so they must need no escaping.
  const std::string base = Utf8Html(BaseAddress());
  // The index page is listed as the bare address: "index.html" adds nothing, while "suche.html" is
  // put behind the base.
  for (const std::string& page : pages)
    out += "<url><loc>" + base + (page == kWebIndexPage ? "" : page) + "</loc></url>\n";
  out += "</urlset>\n";
  return out;
}

std::string Robots() {
  // This is plain text, so the address is not escaped here as it is in Sitemap.
  return "User-agent: *\nAllow: /\nSitemap: " + BaseAddress() + "sitemap.xml\n";
}

std::string FaviconSvg(const Catalogue& catalogue) {
  // Indexed by the colour number of a text-mode attribute.
  static constexpr std::array<const char*, 16> kPalette{
      "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  std::uint8_t back = catalogue.title.backgroundAttribute;
  std::uint8_t dealer = catalogue.title.dealerAttribute;
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
      "<rect width=\"16\" height=\"16\" fill=\"";
  // Bits 4 to 6 of an attribute are the background and bits 0 to 3 the foreground; bit 7 is masked
  // out. An attribute of 0x1e gives background 1, #0000aa, and foreground 14, #ffff55. The masks
  // also keep the index inside the palette.
  out += kPalette[(back >> 4) & 7];
  out += "\"/><rect x=\"2\" y=\"3\" width=\"12\" height=\"10\" fill=\"";
  out += kPalette[(dealer >> 4) & 7];
  out += "\" stroke=\"";
  out += kPalette[dealer & 15];
  out += "\" stroke-width=\"1\"/><rect x=\"4\" y=\"6\" width=\"8\" height=\"1.5\" fill=\"";
  out += kPalette[dealer & 15];
  out += "\"/><rect x=\"4\" y=\"9\" width=\"5\" height=\"1.5\" fill=\"";
  out += kPalette[dealer & 15];
  out += "\"/></svg>\n";
  return out;
}
