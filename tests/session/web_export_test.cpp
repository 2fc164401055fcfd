// velkora-view --html on real builds: the demo catalogue, a two-diskette set and a hostile
// catalogue, written as a web site and read back page by page: every link resolves, every text
// page holds its KAT text, every catalogue text is escaped.
#include "web_export_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace web_export_test;

TEST_F(WebExport, DemoCatalogueBecomesASiteWhoseLinksAllResolve) {
  BuildDemo(session_);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  Catalogue catalogue = ReadCatalogue();

  for (const char* name :
       {"index.html", "bestellen.html", "suche.html", "stil.css", "suche.js", "impressum.html",
        "404.html", "favicon.svg", "velkora-dateien.txt"})
    EXPECT_TRUE(site.count(name)) << name;
  for (std::size_t r = 0; r < catalogue.menus.size(); ++r)
    EXPECT_TRUE(site.count(RubricPageName(r))) << r;
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  EXPECT_EQ(UnsafeBytes(site), std::vector<std::string>{});
  ExpectTextPagesHoldTheirKatFiles(site, session_.Folder());
  EXPECT_TRUE(site.count(IndexNamedBySearchPage(site))) << IndexNamedBySearchPage(site);
  // The search page itself loads no index: the search script loads it once there is a query.
  // Without script, the page says how to search with the browser.
  const std::string& search = site["suche.html"];
  EXPECT_EQ(search.find("src=\"suchindex"), std::string::npos);
  EXPECT_NE(search.find("<form action=\"suche.html\" method=\"get\""), std::string::npos);
  EXPECT_NE(search.find("<p id=\"hinweis\">Die Suche braucht JavaScript."), std::string::npos);
  EXPECT_NE(search.find("(Strg+F)"), std::string::npos);

  // Every page: HTML5, UTF-8, the one style sheet, nothing from outside.
  for (const auto& [name, bytes] : site) {
    if (!name.ends_with(".html")) continue;
    EXPECT_TRUE(bytes.starts_with("<!DOCTYPE html>\n<html lang=\"de\">")) << name;
    EXPECT_NE(bytes.find("<meta charset=\"utf-8\">"), std::string::npos) << name;
    EXPECT_NE(bytes.find("<link rel=\"stylesheet\" href=\"stil.css\">"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("style="), std::string::npos) << name;
  }
  EXPECT_EQ(site["stil.css"].find("url("), std::string::npos);
  EXPECT_EQ(site["stil.css"].find("@import"), std::string::npos);
  EXPECT_NE(site["stil.css"].find("@media print"), std::string::npos);

  // The title page: the title screen's logo and windows, the rubrics with their hotkeys.
  const std::string& index = site["index.html"];
  ASSERT_FALSE(catalogue.rubrics.empty());
  for (std::size_t r = 0; r < catalogue.rubrics.size(); ++r) {
    const MenuEntry& rubric = catalogue.rubrics[r];
    std::string accessKey = "accesskey=\"" + Html(std::string(1, rubric.hotkey)) + "\"";
    std::string link = "<a href=\"" + RubricPageName(r) + "\" " + accessKey + ">";
    EXPECT_NE(index.find(link), std::string::npos) << link;
    EXPECT_NE(WithoutHotkeyMarks(index).find(Html(rubric.text)), std::string::npos)
        << Cp437ToUtf8(rubric.text);
  }
  EXPECT_NE(index.find("Händler"), std::string::npos);
  EXPECT_NE(index.find("Besteller"), std::string::npos);
  EXPECT_NE(index.find("╔"), std::string::npos);  // the logo's frame
  for (const std::string& line : catalogue.logo.lines)
    if (!line.empty()) {
      EXPECT_NE(index.find(Html(line.substr(0, 20))), std::string::npos);
    }

  // The order page: media, tiers, payment types, the dealer's address on the form.
  const std::string& order = site["bestellen.html"];
  for (const Medium& medium : catalogue.order.media)
    EXPECT_NE(order.find(Html(medium.name)), std::string::npos) << Cp437ToUtf8(medium.name);
  for (const PaymentType& payment : catalogue.order.payments)
    EXPECT_NE(order.find(Html(payment.name)), std::string::npos) << Cp437ToUtf8(payment.name);
  EXPECT_NE(order.find("Bestellformular"), std::string::npos);
  EXPECT_NE(order.find(Html(Trim(catalogue.dealerAddress[0]))), std::string::npos);

  EXPECT_NE(output_.find("Fertig: "), std::string::npos) << output_;
  EXPECT_NE(output_.find(" Seiten "), std::string::npos) << output_;
}

// An empty text says so on its page, as the reader says it.
TEST_F(WebExport, AnEmptyTextSaysSo) {
  BuildDemo(session_);
  session_.WriteFile("002.KAT", "");
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  const std::string& page = site["text-002.html"];
  EXPECT_NE(page.find("Sätze: 0<"), std::string::npos) << page;
  EXPECT_NE(page.find("<pre class=\"text\"><span class=\"leer\"> (Dieser Text ist leer.)</span>"),
            std::string::npos)
      << page;
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

// The index by word: each word of a text (folded to small letters, umlauts kept) stands in the
// part its first two letters name, with the text and its count of lines, and in the text's part
// of places with each line that holds it. Each export has its own version in the parts' names,
// and the parts of the export before are gone.
TEST_F(WebExport, SearchIndexComesInPartsByWordAndText) {
  BuildDemo(session_);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  std::string first = IndexNamedBySearchPage(site);
  ASSERT_TRUE(site.count(first)) << first;
  std::string base = first.substr(0, first.size() - 3);
  EXPECT_TRUE(site[first].starts_with("VELKORA_INDEX({t:[[")) << site[first];
  EXPECT_EQ(SearchWords("Gr\x94\xe1" "e \x8e \x99L-Preis 45,00 DM x"),
            (std::vector<std::string>{"gr\x94\xe1" "e", "\x94l", "preis", "45", "00", "dm"}));
  std::vector<std::string> lines = ReadKatFile(session_.ReadFile("001.KAT"));
  std::map<std::string, std::set<std::size_t>> placesOf;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const std::string& word : SearchWords(lines[i])) placesOf[word].insert(i + 1);
  ASSERT_GT(placesOf.size(), 20u);
  const std::string& places = site[base + "-p-001.js"];
  for (const auto& [word, at] : placesOf) {
    std::string utf8 = Cp437ToUtf8(word);
    std::string part;
    for (const auto& [name, bytes] : site)
      if (name.starts_with(base + "-w-") && bytes.find("\"" + utf8 + "\":") != std::string::npos)
        part = bytes;
    std::smatch texts;
    ASSERT_TRUE(std::regex_search(part, texts, std::regex("\"" + utf8 + "\":\"([0-9:,]+)\"")))
        << utf8 << " in no part";
    EXPECT_NE(("," + texts[1].str() + ",").find(",1:" + std::to_string(at.size()) + ","),
              std::string::npos)
        << utf8 << ": " << texts[1];
    std::smatch steps;
    ASSERT_TRUE(std::regex_search(places, steps, std::regex("\"" + utf8 + "\":\"([0-9a-z,]+)\"")))
        << utf8;
    std::set<std::size_t> decoded;
    std::size_t line = 0;
    std::string list = steps[1].str() + ",";
    for (std::size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1)
      decoded.insert(line += std::stoul(list.substr(from, comma - from), nullptr, 36));
    EXPECT_EQ(decoded, at) << utf8;
  }
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site again = ReadSite(SiteFolder());
  EXPECT_NE(IndexNamedBySearchPage(again), first);
  for (const auto& [name, bytes] : again) EXPECT_FALSE(name.starts_with(base)) << name;
}

TEST_F(WebExport, TwoDisketteSetIsReadDisketteByDiskette) {
  SKIP_WITHOUT_MTOOLS();
  ASSERT_NO_FATAL_FAILURE(
      BuildDemoOnTwoDiskettes(session_,
                              "══ Rubrik 4\r\n         X Archiv\r\nARCHIV1  1 Archiv eins\r\n"
                              "ARCHIV2  2 Archiv zwei\r\n"));
  // The KAT files are read from the diskettes only.
  fs::path copies = session_.Folder() / "kat";
  fs::create_directories(copies);
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    if (entry.path().extension() == ".KAT") {
      fs::copy_file(entry.path(), copies / entry.path().filename());
      fs::remove(entry.path());
    }

  ASSERT_EQ(Export('A', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  ExpectTextPagesHoldTheirKatFiles(site, copies);
  EXPECT_TRUE(site.count(TextPageName(std::stoi(FileTable[1][1])))) << FileTable[1][1];
  std::string rubric = site[RubricPageName(3)];
  EXPECT_NE(rubric.find("Archiv eins"), std::string::npos);
  EXPECT_NE(rubric.find("Archiv zwei"), std::string::npos);

  // Without the second diskette (the box's image of it lost) the export names the diskette,
  // leaves the site of before and makes no image in the box: the set is only read.
  fs::remove(BoxImage(session_.Folder(), 2));
  EXPECT_EQ(Export('A', SiteFolder()), kWebExportUnreadable);
  EXPECT_NE(errors_.find("Die Diskette 2 liegt nicht in Laufwerk A:."), std::string::npos)
      << errors_;
  EXPECT_EQ(ReadSite(SiteFolder()), site);
  EXPECT_FALSE(fs::exists(BoxImage(session_.Folder(), 2)));
  // Nor without the first one.
  fs::remove(BoxImage(session_.Folder(), 1));
  EXPECT_NE(Export('A', SiteFolder()), kWebExportWritten);
  EXPECT_NE(errors_.find("Die erste Diskette liegt nicht in Laufwerk A:."), std::string::npos)
      << errors_;
  EXPECT_FALSE(fs::exists(BoxImage(session_.Folder(), 1)));
  EXPECT_EQ(ReadSite(SiteFolder()), site);
}

TEST_F(WebExport, HostileCatalogueTextsComeOutEscaped) {
  CopyDemo(session_.Folder());
  session_.WriteFile("BOESE.TXT",
                     "<script>alert(\"x\")</script> & \"Zitat\" 'a' </pre><!--\r\n"
                     "\x1b[31mrot\x07 & mehr\r\n");
  session_.WriteFile("VELKORA.MEN", Cp("═\r\n         R <b>&\"Rubrik\"</b>\r\n"
                                       "BOESE    S <script>x</script> & \"Eintrag\"\r\n"
                                       "         @ @<i>Marke</i>\r\n"));
  Build();
  // An address label of a control file that no build of this program wrote: markup, an ampersand
  // and quotes, on the order page as the form's label and as the printed form's field.
  std::string control = session_.ReadFile("VELKORA.ASS");
  const std::string label = std::string("3Kunden-Nr.") + '\x10';
  ASSERT_EQ(control.find(label), control.rfind(label));
  ASSERT_NE(control.find(label), std::string::npos);
  control.replace(control.find(label), label.size(), std::string("3<b>K&\"N\"</b>") + '\x10');
  session_.WriteFile("VELKORA.ASS", control);
  PlatformIni().web.email = "bestellung@example.de";  // the order page's mail form too
  // A KAT file with bytes a build never writes: 0, 1, a run of a control byte, a lone 255.
  std::string kat = session_.ReadFile("001.KAT");
  kat += Bytes({0, 1, 60, 115, 62, 5, 7, 255, 27, 91, 52, 255, 62, 60, 38});
  session_.WriteFile("001.KAT", kat);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());

  EXPECT_EQ(UnsafeBytes(site), std::vector<std::string>{});
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  const std::string& text = site["text-001.html"];
  EXPECT_NE(text.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &quot;Zitat&quot; "
                      "&#39;a&#39; &lt;/pre&gt;&lt;!--"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("&lt;s&gt;"), std::string::npos) << text;  // the damaged record
  EXPECT_NE(
      WithoutHotkeyMarks(site["index.html"]).find("&lt;b&gt;&amp;&quot;Rubrik&quot;&lt;/b&gt;"),
      std::string::npos);
  std::string rubric = WithoutHotkeyMarks(site["rubrik-01.html"]);
  EXPECT_NE(rubric.find("&lt;script&gt;x&lt;/script&gt; &amp; &quot;Eintrag&quot;"),
            std::string::npos)
      << rubric;
  EXPECT_NE(rubric.find("&lt;i&gt;Marke&lt;/i&gt;"), std::string::npos) << rubric;
  const std::string& order = site["bestellen.html"];
  EXPECT_NE(order.find(">&lt;b&gt;K&amp;&quot;N&quot;&lt;/b&gt;</label>"), std::string::npos)
      << order;
  EXPECT_NE(order.find("<th>&lt;b&gt;K&amp;&quot;N&quot;&lt;/b&gt;</th>"), std::string::npos)
      << order;
  EXPECT_EQ(order.find("<b>K"), std::string::npos) << order;
  PlatformIni().web.email.clear();
  // In the search index every text stays inside its string: no quote, no angle bracket.
  const std::string index = SearchIndex(site);
  EXPECT_EQ(index.find('<'), std::string::npos);
  EXPECT_NE(index.find("\\u003cscript\\u003ealert(\\u0022x\\u0022)"), std::string::npos) << index;
  EXPECT_NE(errors_.find("001.KAT ist beschädigt"), std::string::npos) << errors_;
}


}  // namespace
