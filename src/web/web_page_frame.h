#pragma once
// What every page of the web site shares: its head (title, description, canonical link, icon),
// the bar on top with the skip link, <main>, the foot with "Stand:" and the Impressum link; and
// the dealer's settings the pages name (platform.ini [web]).
#include <string>
#include <string_view>

#include "platform/host/settings.h"
#include "viewer/catalogue_model.h"

// Set once per export, before the pages are built.
struct WebSiteInfo {
  WebSettings web;
  std::string stand;  // the build date of the control file, "02.01.2027"; empty when unknown
  std::string icon;   // the icon the pages name: the dealer's favicon.ico or the drawn one
  std::string indexVersion;  // in the names of the search index parts
};
void SetWebSiteInfo(const WebSiteInfo& info);
const WebSiteInfo& SiteInfo();

struct PageHead {
  std::string titleHtml;
  std::string descriptionHtml;  // one or two sentences
  std::string name;             // the page's file name, for its canonical link
  std::string_view bodyClass;
};
std::string PageStart(const PageHead& head);
std::string PageEnd();

std::string CatalogueName(const Catalogue& catalogue);
// The currency named beside the amounts: [web] currency, else the catalogue's own "DM".
std::string WebCurrency();
std::string Amount(int hundredths);
// A cost text of the catalogue ("9.50 DM") with a German comma and the currency named.
std::string CostText(std::string_view cp437Cost);
// The dealer's address as lines of HTML: a phone number a tel: link, an e-mail a mailto: link.
std::string AddressLineHtml(std::string_view cp437Line);
// "tel:+49621123" from a written number; empty when it holds too few digits.
std::string TelHref(std::string_view number);
// Text for a description: blanks folded, frame characters dropped, cut at about `most` bytes.
std::string DescriptionText(std::string_view cp437, std::size_t most = 150);
