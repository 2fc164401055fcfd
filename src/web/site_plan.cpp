// The plan of the exported site: the texts the rubrics' entries open, each once, with their
// neighbours within their rubric.
#include "web/site_plan.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/text/runtime.h"

namespace {

// The file number a menu entry links, 0 when it opens no KAT file.
int FileOf(const MenuEntry& entry) {
  if (entry.kind != MenuEntry::Kind::kChoice || entry.link.size() != 1) return 0;
  return static_cast<unsigned char>(entry.link[0]);
}

}  // namespace

SitePlan PlanSite(const Catalogue& catalogue) {
  SitePlan plan;
  std::map<int, std::size_t> textOfFile;
  for (std::size_t r = 0; r < catalogue.menus.size(); ++r) {
    const FileMenu& menu = catalogue.menus[r];
    std::vector<int> files;  // the rubric's texts in menu order, each once
    auto take = [&](const MenuEntry& entry) {
      int file = FileOf(entry);
      if (!file) return 0;
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
      if (!textOfFile.count(file)) {
        textOfFile[file] = plan.texts.size();
        WebText text;
        text.file = file;
        text.title = entry.text;
        text.rubric = r;
        plan.texts.push_back(text);
      }
      return file;
    };
    plan.titleFiles.push_back(take(menu.title));
    std::vector<int> entryFiles;
    for (const MenuEntry& entry : menu.entries) entryFiles.push_back(take(entry));
    plan.entryFiles.push_back(std::move(entryFiles));
    // Neighbours within the rubric, for the texts that belong to it.
    for (std::size_t i = 0; i < files.size(); ++i) {
      WebText& text = plan.texts[textOfFile[files[i]]];
      if (text.rubric != r) continue;
      text.previous = i > 0 ? files[i - 1] : 0;
      text.next = i + 1 < files.size() ? files[i + 1] : 0;
    }
  }
  std::map<std::string, int> titles;
  for (const WebText& text : plan.texts) ++titles[Trim(text.title)];
  for (WebText& text : plan.texts) text.titleShared = titles[Trim(text.title)] > 1;
  return plan;
}
