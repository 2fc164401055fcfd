// The web site of the demo catalogue in a real browser: Debian's chromium, headless. The title
// page shows the rubrics, the search page finds the lines a search over the KAT files finds, and
// the title and a text page are photographed (into the build folder, to be looked at).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "demo_catalogue.h"
#include "platform/host/settings.h"
#include "host_tools.h"
#include "kat_bytes.h"
#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "session.h"
#include "ui/screen.h"
#include "viewer/catalogue_model.h"
#include "web/web_export.h"
#include "web/web_pages.h"
#include "web/web_search_index.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program with its arguments (no shell) and returns what it wrote to its output; a run
// longer than the time allowed is ended.
std::string RunProgram(const std::vector<std::string>& arguments, int timeoutSeconds = 60) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    dup2(output[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{output[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
      kill(child, SIGKILL);
      break;
    }
    char buffer[65536];
    ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

class WebBrowser : public ::testing::Test {
 public:
  void SetUp() override {
    chromium_ = FindHostTool("chromium");
    ASSERT_NO_FATAL_FAILURE(BuildDemo(session_));
    site_ = session_.Folder() / "web";
    std::FILE* quiet = std::fopen("/dev/null", "w");
    ASSERT_EQ(ExportWebSite('C', site_.string(), quiet, quiet), kWebExportWritten);
    std::fclose(quiet);
  }

  // The browser's fixed switches: headless, nothing from the network, a fresh profile. As root
  // chromium refuses to start without --no-sandbox. Its temporary folder is the session's, where
  // nothing of it outlives the test.
  std::vector<std::string> Browser(std::vector<std::string> more) {
    fs::path profile = session_.Folder() / ("profil" + std::to_string(++runs_));
    std::vector<std::string> arguments = {"/usr/bin/env",
                                          "TMPDIR=" + session_.Folder().string(),
                                          chromium_,
                                          "--headless",
                                          "--disable-gpu",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--user-data-dir=" + profile.string()};
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  std::string Url(const std::string& page) const { return "file://" + (site_ / page).string(); }
  std::string DumpDom(const std::string& page, const char* size = "1280,1000") {
    return RunProgram(Browser({"--dump-dom", std::string("--window-size=") + size, Url(page)}));
  }
  // The page as the browser lays it out at a window width: a copy of it with a script that
  // measures, run in the browser; returns what the script found ("name=number ...").
  std::string Measure(const std::string& pageAndAnchor, const char* size) {
    std::string page = pageAndAnchor.substr(0, pageAndAnchor.find('#'));
    std::string anchor = pageAndAnchor.substr(page.size());
    std::string html = Contents(site_ / page);
    std::size_t end = html.rfind("</body>");
    if (end == std::string::npos) return "";
    html.insert(end, std::string("<script>") + kLayoutProbe + "</script>\n");
    std::string probe = "messung-" + page;
    std::ofstream(site_ / probe, std::ios::binary) << html;
    std::string dom = DumpDom(probe + anchor, size);
    fs::remove(site_ / probe);
    std::size_t at = dom.find("<pre id=\"messung\">");
    if (at == std::string::npos) return "";
    at += 18;
    return dom.substr(at, dom.find('<', at) - at);
  }
  static double Figure(const std::string& figures, const std::string& name) {
    std::size_t at = figures.find(name + "=");
    return at == std::string::npos ? -1e9 : std::atof(figures.c_str() + at + name.size() + 1);
  }

  // Measures, in CSS pixels: how far the page reaches past the window's width; for a title
  // screen, how far the background of a row reaches into the next one (overlap) or stops short
  // of it (seam), and how much shorter than the row pitch the frame glyph is.
  static constexpr const char* kLayoutProbe = R"JS(
window.addEventListener("load", function () {
  var figures = "breiter=" + (document.documentElement.scrollWidth - window.innerWidth);
  var target = document.querySelector(":target");
  if (target) figures += " ziel=" + target.id + " zielfarbe=" + getComputedStyle(target).backgroundColor.replace(/ /g, "");
  var items = document.querySelector("table.posten");
  if (items)
    figures += " bezeichnung=" + (items.rows[0].cells[1].getBoundingClientRect().width /
        items.getBoundingClientRect().width).toFixed(2);
  var choices = document.querySelectorAll(".wahl");
  var broken = 0;
  choices.forEach(function (choice) {
    var boxes = choice.getClientRects();
    var lineHeight = 1.6 * parseFloat(getComputedStyle(choice).fontSize);
    if (boxes.length > 1 || boxes[0].height > lineHeight) ++broken;
  });
  figures += " wahl=" + choices.length + " umbrochen=" + broken;
  var text = document.querySelector("pre.text");
  if (text) {
    var spans = text.querySelectorAll("span[id]"), shown = 0, beyond = 0;
    spans.forEach(function (span) {
      var box = span.getBoundingClientRect();
      if (getComputedStyle(span).display === "none") return;
      ++shown;
      if (box.right > window.innerWidth + 0.5 || box.left < -0.5) ++beyond;
    });
    figures += " schrift=" + parseFloat(getComputedStyle(text).fontSize) + " zeilen=" +
        spans.length + " gezeigt=" + shown + " zeichnend=" + text.querySelectorAll("span.r").length +
        " ueberstand=" + beyond;
  }
  var screen = document.querySelector("pre.schirm");
  if (screen) {
    var rows = [{top: 1e9, bottom: -1e9}];
    screen.childNodes.forEach(function (node) {
      if (node.nodeType === 3) {
        if (node.data.indexOf("\n") >= 0) rows.push({top: 1e9, bottom: -1e9});
        return;
      }
      var box = node.getBoundingClientRect();
      var row = rows[rows.length - 1];
      row.top = Math.min(row.top, box.top);
      row.bottom = Math.max(row.bottom, box.bottom);
    });
    rows = rows.filter(function (row) { return row.bottom > row.top; });
    var overlap = 0, seam = 0;
    for (var i = 0; i + 1 < rows.length; ++i) {
      overlap = Math.max(overlap, rows[i].bottom - rows[i + 1].top);
      seam = Math.max(seam, rows[i + 1].top - rows[i].bottom);
    }
    var pitch = rows.length > 1 ? (rows[rows.length - 1].top - rows[0].top) / (rows.length - 1) : 0;
    var canvas = document.createElement("canvas").getContext("2d");
    var style = getComputedStyle(screen);
    canvas.font = style.fontSize + " " + style.fontFamily;
    var frame = canvas.measureText("\u2551");
    var glyph = frame.actualBoundingBoxAscent + frame.actualBoundingBoxDescent;
    figures += " reihen=" + rows.length + " ueberlappung=" + overlap.toFixed(2) + " fuge=" +
        seam.toFixed(2) + " rahmenluecke=" + (pitch - glyph).toFixed(2);
  }
  var out = document.createElement("pre");
  out.id = "messung";
  out.textContent = figures;
  document.body.appendChild(out);
});
)JS";
  // A photograph of a page, kept in the build folder.
  fs::path Screenshot(const std::string& page, const std::string& name, const char* size) {
    fs::path shots = fs::path(VELKORA_BINARY_DIR) / "web-screenshots";
    fs::create_directories(shots);
    fs::path file = shots / name;
    fs::remove(file);
    RunProgram(Browser({"--screenshot=" + file.string(), std::string("--window-size=") + size,
                        "--hide-scrollbars", Url(page)}));
    return file;
  }

  Session session_;
  std::string chromium_;
  fs::path site_;
  int runs_ = 0;
};

TEST_F(WebBrowser, TitlePageShowsTheRubricsAndTheSearchFindsTheLinesOfTheTexts) {
  REQUIRE_OR_SKIP(!chromium_.empty(), "chromium (Debian package chromium)");
  Catalogue catalogue;
  ASSERT_EQ(ReadControlFile(session_.ReadFile("VELKORA.ASS"), catalogue), "");

  std::string index = DumpDom("index.html");
  ASSERT_NE(index.find("</html>"), std::string::npos) << "chromium showed no page";
  for (std::size_t r = 0; r < catalogue.rubrics.size(); ++r) {
    std::string link = "<a href=\"" + RubricPageName(r) + "\" accesskey=\"" +
                       Cp437ToUtf8(std::string(1, catalogue.rubrics[r].hotkey)) + "\">";
    EXPECT_NE(index.find(link), std::string::npos) << link;
  }

  // The word's lines: those with a word that begins with it, in any mix of small and capital
  // letters.
  const std::string word = "preis";
  std::set<std::string> expected;
  for (const auto& entry : fs::directory_iterator(site_)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("text-")) continue;
    std::vector<std::string> lines = ReadKatFile(session_.ReadFile(name.substr(5, 3) + ".KAT"));
    for (std::size_t i = 0; i < lines.size(); ++i)
      for (const std::string& found : SearchWords(lines[i]))
        if (found.starts_with(word)) expected.insert(name + "#z" + std::to_string(i + 1));
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), 50u);
  auto linesFound = [](const std::string& search) {
    std::set<std::string> found;
    for (std::size_t at = search.find("href=\"text-"); at != std::string::npos;
         at = search.find("href=\"text-", at + 1)) {
      std::string link = search.substr(at + 6, search.find('"', at + 6) - at - 6);
      // A hit opens its text with the search words, to be marked there.
      if (std::size_t words = link.find("?suche="); words != std::string::npos)
        link.erase(words, link.find('#') - words);
      if (link.find('#') != std::string::npos) found.insert(link);
    }
    return found;
  };
  std::string search = DumpDom("suche.html?q=" + word);
  EXPECT_EQ(linesFound(search), expected) << search;
  EXPECT_NE(search.find("<mark>"), std::string::npos);
  std::set<std::string> texts;
  for (const std::string& hit : expected) texts.insert(hit.substr(0, hit.find('#')));
  EXPECT_NE(search.find(std::to_string(texts.size()) + " Texte enthalten das Suchwort."),
            std::string::npos)
      << search;
  // The text opened from a hit marks the word in its lines.
  const std::string& hit = *expected.begin();
  std::string opened = DumpDom(hit.substr(0, hit.find('#')) + "?suche=" + word + hit.substr(hit.find('#')));
  std::smatch marked;
  ASSERT_TRUE(std::regex_search(opened, marked, std::regex("<mark>([^<]*)</mark>"))) << opened;
  std::string markedWord = marked[1].str();
  for (char& c : markedWord) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(markedWord, word) << opened;
  EXPECT_NE(opened.find("<span id=\"" + hit.substr(hit.find('#') + 1) + "\">"), std::string::npos);
  std::string unmarked = DumpDom(hit.substr(0, hit.find('#')));
  EXPECT_EQ(unmarked.find("<mark>"), std::string::npos);
  std::string nothing = DumpDom("suche.html?q=xyzzyquux");
  EXPECT_NE(nothing.find("Kein Text enthält das Suchwort."), std::string::npos) << nothing;
  // An umlaut or ß stays itself in a word, in any case.
  std::string sharp = DumpDom("suche.html?q=MA%C3%9FST");
  EXPECT_NE(sharp.find("<mark>Maßst</mark>ab"), std::string::npos) << sharp;
  // Without a query the page loads no part of the index.
  std::string empty = DumpDom("suche.html");
  EXPECT_NE(empty.find("Bis zu drei Suchworte eingeben."), std::string::npos) << empty;
  EXPECT_EQ(empty.find("src=\"suchindex"), std::string::npos) << empty;

  // The parts loaded are let go; a missing part is told.
  EXPECT_EQ(search.find("<script src=\"suchindex"), std::string::npos) << search;
  std::smatch first;
  std::string searchPage = Contents(site_ / "suche.html");
  ASSERT_TRUE(std::regex_search(searchPage, first, std::regex("data-index=\"(suchindex-[0-9a-z]+)\\.js\"")));
  std::string missing = first[1].str() + "-p-" + texts.begin()->substr(5, 3) + ".js";
  ASSERT_TRUE(fs::remove(site_ / missing)) << missing;
  search = DumpDom("suche.html?q=" + word);
  EXPECT_NE(search.find("Der Teil " + missing + " des Suchindex fehlt"), std::string::npos)
      << search;

  for (auto [page, name, size] : {std::tuple{"index.html", "titel.png", "1280,1000"},
                                  std::tuple{"text-001.html", "text.png", "1280,1000"},
                                  std::tuple{"index.html", "titel-telefon.png", "412,900"}}) {
    fs::path shot = Screenshot(page, name, size);
    std::string png = Contents(shot);
    EXPECT_TRUE(png.starts_with("\x89PNG")) << shot;
    EXPECT_GT(png.size(), 5000u) << shot;
  }
}

// The title screen's rows meet as on the PC screen: no row's background covers the descenders of
// the row above, no seam shows between two rows, and the double frame joins from row to row. The
// order form has room to write in. No page is wider than a phone's window; only the screens
// scroll sideways in their boxes.
TEST_F(WebBrowser, TitleScreenRowsMeetTheFormHasRoomAndNoPageIsWiderThanAPhone) {
  REQUIRE_OR_SKIP(!chromium_.empty(), "chromium (Debian package chromium)");
  for (const char* size : {"1280,1000", "412,900"}) {
    std::string figures = Measure("index.html", size);
    ASSERT_FALSE(figures.empty()) << "the browser measured nothing at " << size;
    EXPECT_EQ(Figure(figures, "reihen"), kScreenRows) << figures;
    EXPECT_LE(Figure(figures, "ueberlappung"), 0.5) << size << ": " << figures;
    EXPECT_LE(Figure(figures, "fuge"), 0.5) << size << ": " << figures;
    EXPECT_LE(Figure(figures, "rahmenluecke"), 0.0) << size << ": " << figures;
  }
  // A search hit's link marks its line in the text page, black on cyan as the reader's current
  // line.
  std::string target = Measure("text-001.html#z7", "1280,1000");
  EXPECT_NE(target.find("ziel=z7 zielfarbe=rgb(0,170,170)"), std::string::npos) << target;
  // The order form leaves room to write the items' names, and no choice to tick is split.
  for (const char* size : {"1280,1000", "360,800"}) {
    std::string figures = Measure("bestellen.html", size);
    EXPECT_GE(Figure(figures, "bezeichnung"), 0.4) << size << ": " << figures;
    EXPECT_GT(Figure(figures, "wahl"), 2) << size << ": " << figures;
    EXPECT_EQ(Figure(figures, "umbrochen"), 0) << size << ": " << figures;
  }
  for (const char* page :
       {"index.html", "rubrik-01.html", "text-001.html", "bestellen.html", "suche.html"}) {
    for (const char* size : {"360,800", "412,900"}) {
      std::string figures = Measure(page, size);
      ASSERT_FALSE(figures.empty()) << page << " measured nothing at " << size;
      EXPECT_LE(Figure(figures, "breiter"), 0) << page << " at " << size << ": " << figures;
    }
  }
}

// At the widths of phones, a tablet and a desktop no page is wider than the window, also with a
// text of full 80-column lines with price columns; on a phone a text reads at 14 px or more with
// every line that holds words shown whole (only lines that draw a frame or rule give way).
TEST_F(WebBrowser, PagesFitEveryWindowAndTextsReadOnAPhone) {
  REQUIRE_OR_SKIP(!chromium_.empty(), "chromium (Debian package chromium)");
  std::vector<std::string> kat = {"\xc9" + std::string(78, '\xcd') + "\xbb"};
  for (int i = 1; i <= 40; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "T-%03d  Programmname mit langem Titel Nummer %-6d Shareware %5d,00 DM",
                  i, i, i * 5);
    kat.push_back(line);
    kat.push_back(std::string(80, '-'));
  }
  session_.WriteFile("001.KAT", KatBytesOf(kat));
  std::FILE* quiet = std::fopen("/dev/null", "w");
  ASSERT_EQ(ExportWebSite('C', site_.string(), quiet, quiet), kWebExportWritten);
  std::fclose(quiet);
  for (const char* size : {"360,800", "412,900", "768,1000", "1280,1000"}) {
    bool phone = size[0] != '7' && size[0] != '1';
    for (const char* page : {"index.html", "rubrik-01.html", "text-001.html", "text-002.html",
                             "bestellen.html", "suche.html", "impressum.html", "404.html"}) {
      std::string figures = Measure(page, size);
      ASSERT_FALSE(figures.empty()) << page << " measured nothing at " << size;
      EXPECT_LE(Figure(figures, "breiter"), 0) << page << " at " << size << ": " << figures;
      if (std::string(page).starts_with("text-")) {
        EXPECT_EQ(Figure(figures, "ueberstand"), 0) << page << " at " << size << ": " << figures;
        if (phone) {
          EXPECT_GE(Figure(figures, "schrift"), 14) << page << " at " << size << ": " << figures;
          EXPECT_EQ(Figure(figures, "gezeigt") + Figure(figures, "zeichnend"),
                    Figure(figures, "zeilen"))
              << page << " at " << size << ": " << figures;
        } else {
          EXPECT_EQ(Figure(figures, "gezeigt"), Figure(figures, "zeilen")) << figures;
        }
      }
    }
  }
  // The lines that give way draw only: no letter or digit stands in them.
  std::string page = Contents(site_ / "text-001.html");
  std::regex drawing("<span id=\"z[0-9]+\" class=\"r\">([^<]*)</span>");
  int drawn = 0;
  for (std::sregex_iterator at(page.begin(), page.end(), drawing), end; at != end; ++at, ++drawn)
    EXPECT_FALSE(std::regex_search((*at)[1].str(), std::regex("[A-Za-z0-9]"))) << (*at)[0];
  EXPECT_EQ(drawn, 41);
}

// The order page prints on one A4 sheet, with and without the order by e-mail; with an e-mail
// set, the form's mailto: link holds what the customer chose.
TEST_F(WebBrowser, TheOrderPagePrintsOnOneA4SheetAndMailsTheChosenItems) {
  REQUIRE_OR_SKIP(!chromium_.empty(), "chromium (Debian package chromium)");
  std::string pdfinfo = FindHostTool("pdfinfo");
  REQUIRE_OR_SKIP(!pdfinfo.empty(), "pdfinfo (Debian package poppler-utils)");
  // The demo's page, and one of a catalogue with all ten media, nine tiers and five payment
  // types filled with long names.
  Catalogue full;
  ASSERT_EQ(ReadControlFile(session_.ReadFile("VELKORA.ASS"), full), "");
  full.order.media.clear();
  full.order.tierStarts.clear();
  for (int tier = 1; tier <= 9; ++tier) full.order.tierStarts.push_back(std::to_string(tier * 10));
  for (int medium = 1; medium <= 10; ++medium)
    full.order.media.push_back({"Datentr\x84ger Nummer " + std::to_string(medium) + " mit langem Namen",
                                std::vector<int>(9, 12345)});
  full.order.payments.clear();
  for (int payment = 1; payment <= 5; ++payment)
    full.order.payments.push_back({'Z', "Zahlungsart " + std::to_string(payment) +
                                             " mit einem Namen von vierundvierzig",
                                   "99.99 DM"});
  for (const char* email : {"", "bestellung@pd-sonnenberg.de"}) {
    PlatformIni().web.email = email;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    ASSERT_EQ(ExportWebSite('C', site_.string(), quiet, quiet), kWebExportWritten);
    std::fclose(quiet);
    std::ofstream(site_ / "bestellen-voll.html", std::ios::binary) << OrderPage(full);
    for (const char* page : {"bestellen.html", "bestellen-voll.html"}) {
      fs::path pdf = session_.Folder() / "bestellen.pdf";
      fs::remove(pdf);
      RunProgram(Browser({"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string(), Url(page)}));
      std::string info = RunProgram({pdfinfo, pdf.string()});
      EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n")))
          << page << " " << email << ": " << info;
      EXPECT_NE(info.find("(A4)"), std::string::npos) << page << " " << email << ": " << info;
    }
    fs::remove(site_ / "bestellen-voll.html");  // no file of the export's: the next one refuses it
  }
  std::string dom = DumpDom("bestellen.html?anzahl=3&posten=G-301+PIXELWERK%0D%0AG-302+BILDSCHAU"
                            "&zahlung=Vorkasse+per+Verrechnungsscheck&a2=Erika+Mustermann");
  PlatformIni().web.email.clear();
  std::smatch link;
  ASSERT_TRUE(std::regex_search(dom, link, std::regex("id=\"mailto\" href=\"([^\"]+)\""))) << dom;
  std::string href = link[1];
  EXPECT_TRUE(href.starts_with("mailto:bestellung@pd-sonnenberg.de?subject=Bestellung&amp;body="))
      << href;
  for (const char* item : {"Anzahl%3A%203", "G-301%20PIXELWERK", "G-302%20BILDSCHAU",
                           "Zahlungsweise%3A%20Vorkasse%20per%20Verrechnungsscheck",
                           "Name%3A%20Erika%20Mustermann"})
    EXPECT_NE(href.find(item), std::string::npos) << item << " in " << href;
  EXPECT_EQ(dom.find("<form id=\"mailform\" class=\"mailform\" hidden"), std::string::npos) << dom;
}

// Two words narrow the hits: only lines that hold both.
TEST_F(WebBrowser, TwoWordsFindOnlyTheLinesHoldingBoth) {
  REQUIRE_OR_SKIP(!chromium_.empty(), "chromium (Debian package chromium)");
  std::set<std::string> expected;
  for (const auto& entry : fs::directory_iterator(site_)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("text-")) continue;
    std::vector<std::string> lines = ReadKatFile(session_.ReadFile(name.substr(5, 3) + ".KAT"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bool shareware = false, price = false;
      for (const std::string& found : SearchWords(lines[i])) {
        shareware = shareware || found.starts_with("shareware");
        price = price || found.starts_with("45");
      }
      if (shareware && price) expected.insert(name + "#z" + std::to_string(i + 1));
    }
  }
  ASSERT_FALSE(expected.empty());
  std::string search = DumpDom("suche.html?q=shareware+45");
  EXPECT_NE(search.find("alle Suchworte."), std::string::npos) << search;
  std::set<std::string> found;
  std::regex hit("href=\"(text-[0-9]+\\.html)\\?suche=shareware%2045(#z[0-9]+)\"");
  for (std::sregex_iterator at(search.begin(), search.end(), hit), end; at != end; ++at)
    found.insert((*at)[1].str() + (*at)[2].str());
  EXPECT_EQ(found, expected) << search;
}

}  // namespace
