#pragma once
// The pages of the catalogue's web site: HTML5 in UTF-8, one shared style sheet, relative links
// only, and every text of the catalogue escaped (web_escape). Pages are built as strings; a text
// page is built line by line, so that a long text costs one line at a time.
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/video.h"
#include "viewer/catalogue_model.h"

// Names of the site's files.
extern const char* const kWebIndexPage;   // index.html
extern const char* const kWebOrderPage;   // bestellen.html
extern const char* const kWebSearchPage;  // suche.html
extern const char* const kWebStyleSheet;  // stil.css
extern const char* const kWebSearchScript;
extern const char* const kWebMarkScript;     // markieren.js
extern const char* const kWebImpressumPage;  // impressum.html
extern const char* const kWebNotFoundPage;   // 404.html
extern const char* const kWebOrderScript;    // bestellen.js
// What marks index.html as written by this export (an existing site may be replaced).
extern const char* const kWebGeneratorMark;

std::string RubricPageName(std::size_t rubric);  // from 0: rubrik-01.html
std::string TextPageName(int file);              // text-003.html

// One text of the site as the pages link it: its file, its title, where it belongs.
struct WebText {
  int file = 0;
  std::string title;  // code page 437, the menu entry's text
  std::size_t rubric = 0;
  int previous = 0;  // file numbers of the neighbours in the rubric, 0 for none
  int next = 0;
  bool titleShared = false;  // another text has the same title: the page's title names the file
};

// The title screen in its colours (rows 1 to 25 of the video memory as drawn), and the rubrics.
std::string IndexPage(const Catalogue& catalogue, const VideoMemory& titleScreen);
// A rubric's file menu; entryFiles[i] is the file number whose page entry i links, 0 none.
std::string RubricPage(const Catalogue& catalogue, std::size_t rubric,
                       const std::vector<int>& entryFiles, int titleFile);
std::string OrderPage(const Catalogue& catalogue);
std::string OrderScript();
// `index`: the first part of the search index, which the search loads once there is a query.
std::string SearchPage(const Catalogue& catalogue, const std::string& index);
// The dealer's Impressum and what it still lacks of what the law asks (German, for the summary).
std::string ImpressumPage(const Catalogue& catalogue);
std::vector<std::string> ImpressumMissing(const Catalogue& catalogue);
std::string NotFoundPage(const Catalogue& catalogue);
// With [web] address: the sitemap of the given pages, and a robots.txt that names it.
std::string Sitemap(const std::vector<std::string>& pages);
std::string Robots();
// An icon drawn in the title screen's colours (background and dealer window).
std::string FaviconSvg(const Catalogue& catalogue);

// A text page in three steps: the head, each line (from 0), the foot.
std::string TextPageHead(const Catalogue& catalogue, const WebText& text, std::size_t lineCount,
                         std::string_view descriptionHtml);
void AppendTextLine(std::string& out, std::size_t index, std::string_view cp437Line);
std::string TextPageFoot(const Catalogue& catalogue, const WebText& text);
