#include "catalogue_build/build_report_pages.h"

#include <string>
#include <vector>

#include "catalogue_build/build_report.h"
#include "platform/console/video.h"
#include "platform/text/cp437.h"
#include "ui/screen.h"

namespace {

// Rows 7 to 20: the headline and an empty row above, an empty row, the file's name and the
// prompt below.
constexpr std::size_t kRowsPerPage = 14;
// A notice stands from column 3 on; a longer one goes on from column 5, broken at a blank.
constexpr std::size_t kFirstWidth = 77;
constexpr std::size_t kMoreWidth = 75;

std::vector<std::string> ScreenRows(const std::string& notice) {
  std::vector<std::string> rows;
  std::string_view rest = notice;
  std::string indent = "  ";
  std::size_t width = kFirstWidth;
  while (!rest.empty()) {
    std::size_t take = rest.size();
    if (take > width) {
      std::size_t blank = rest.substr(0, width + 1).rfind(' ');
      take = blank == std::string_view::npos || blank == 0 ? width : blank;
    }
    rows.push_back(indent + std::string(rest.substr(0, take)));
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    indent = "    ";
    width = kMoreWidth;
  }
  return rows;
}

std::string Headline(std::size_t count, std::size_t page, std::size_t pages) {
  std::string line = "  " + std::to_string(count) +
                     (count == 1 ? " Hinweis zu diesem Aufbau"_cp : " Hinweise zu diesem Aufbau"_cp);
  if (pages > 1) line += " (Seite " + std::to_string(page) + " von " + std::to_string(pages) + ")";
  return line + ":";
}

}  // namespace

void ShowBuildReport() {
  const std::vector<std::string>& notices = BuildNotices();
  if (notices.empty()) return;
  // Pages of whole notices, unless one alone is longer than a page.
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& notice : notices) {
    std::vector<std::string> rows = ScreenRows(notice);
    if (!pages.back().empty() && pages.back().size() + rows.size() > kRowsPerPage)
      pages.emplace_back();
    for (std::string& row : rows) {
      if (pages.back().size() == kRowsPerPage) pages.emplace_back();
      pages.back().push_back(std::move(row));
    }
  }
  for (std::size_t page = 0; page < pages.size(); ++page) {
    DrawFrame();
    WriteLine(Headline(notices.size(), page + 1, pages.size()));
    EndLine();
    for (const std::string& row : pages[page]) WriteLine(row);
    for (std::size_t row = pages[page].size(); row < kRowsPerPage; ++row) EndLine();
    EndLine();
    WriteLine("  Die Hinweise stehen auch in VELKORA.LOG im Katalogordner."_cp);
    WriteLine("  Weiter mit RETURN..."_cp);
    WaitKey("\r");
  }
}
