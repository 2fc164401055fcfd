#include "web/web_export.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/media/diskette.h"
#include "platform/dos/dos.h"
#include "platform/dos/paged_file.h"
#include "web/site_folder.h"
#include "platform/console/video.h"
#include "viewer/kat_text.h"
#include "viewer/title_screen.h"
#include "viewer/view_screen.h"
#include "web/web_assets.h"
#include "web/web_pages.h"
#include "web/web_search_index.h"

volatile std::sig_atomic_t WebExportStop = 0;

namespace {

// The file number a menu entry links, 0 when it opens no KAT file.
int FileOf(const MenuEntry& entry) {
  if (entry.kind != MenuEntry::Kind::kChoice || entry.link.size() != 1) return 0;
  return static_cast<unsigned char>(entry.link[0]);
}

// What the site holds: for each rubric the files of its entries, and one text per file, in the
// order the rubrics first name them.
struct SitePlan {
  std::vector<std::vector<int>> entryFiles;  // per rubric, per entry
  std::vector<int> titleFiles;               // per rubric: the file its title line opens
  std::vector<WebText> texts;
};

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
  return plan;
}

std::string Utf8(std::string_view cp437) {
  return Cp437ToUtf8(cp437);
}

std::string SizeText(std::uint64_t bytes) {
  char text[48];
  if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%llu KB",
                  static_cast<unsigned long long>((bytes + 1023) / 1024));
  } else {
    double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::snprintf(text, sizeof text, "%.1f MB", megabytes);
    for (char* c = text; *c; ++c)
      if (*c == '.') *c = ',';
  }
  return text;
}

class Export {
 public:
  Export(char drive, std::string folder, std::FILE* out, std::FILE* err)
      : drive_(drive), folder_(std::move(folder)), out_(out), err_(err) {
    progress_ = isatty(fileno(out)) != 0;
  }

  int Run() {
    std::string problem = ReadCatalogue();
    if (!problem.empty()) {
      std::fprintf(err_, "velkora-view: %s\n", problem.c_str());
      return kWebExportUnreadable;
    }
    std::fprintf(out_, "Der Katalog von Laufwerk %c: wird als Website geschrieben: %s\n", drive_,
                 folder_.c_str());
    std::fflush(out_);
    if (!site_.Begin(folder_, kWebIndexPage, kWebGeneratorMark)) return Unwritable();
    SitePlan plan = PlanSite(catalogue_);
    if (!WriteFixedPages(plan)) return Unwritable();
    int status = WriteTexts(plan);
    if (status != kWebExportWritten) return status;
    if (Stopped()) return Cancelled();
    if (!site_.Commit()) return Unwritable();
    if (progress_) std::fputs("\r\033[K", out_);
    std::fprintf(out_, "Fertig: %d Seiten und %d weitere Dateien, zusammen %s, in %s.\n", pages_,
                 site_.FilesWritten() - pages_, SizeText(site_.BytesWritten()).c_str(),
                 folder_.c_str());
    return kWebExportWritten;
  }

 private:
  std::string DriveName() const { return std::string(1, drive_) + ":"; }
  // Why a diskette of the set cannot be read, after "Die Diskette N": the box holds no image of
  // it, or it is none of the drive's format.
  std::string Unreadable(DisketteState state) const {
    return state == DisketteState::kNoDiskette || state == DisketteState::kNothingMounted
               ? "liegt nicht in Laufwerk " + DriveName()
                                               : "in Laufwerk " + DriveName() + " ist nicht lesbar";
  }
  bool WholeSetOnDrive() const { return drive_ == 'C'; }

  std::string ReadCatalogue() {
    if (!WholeSetOnDrive()) {
      if (DisketteState state = CheckInsertedDiskette(drive_, 1).state;
          state != DisketteState::kReady)
        return "Die erste Diskette " + Unreadable(state) + ".";
      disk_ = 1;
    }
    std::string problem = LoadControlFile(DriveName(), catalogue_);
    return problem.empty() ? "" : Utf8(problem);
  }

  int Unwritable() {
    if (progress_) std::fputs("\r\033[K", out_);
    std::fprintf(err_, "velkora-view: Die Website konnte nicht geschrieben werden: %s.\n",
                 site_.Problem().c_str());
    site_.Abandon();
    return kWebExportUnwritable;
  }
  int Cancelled() {
    if (progress_) std::fputs("\r\033[K", out_);
    std::fputs("velkora-view: abgebrochen; der Zielordner ist unver\u00e4ndert.\n", err_);
    site_.Abandon();
    return kWebExportCancelled;
  }
  bool Stopped() const { return WebExportStop != 0; }

  bool WritePage(const std::string& name, const std::string& html) {
    ++pages_;
    return site_.WriteFile(name, html);
  }

  bool WriteFixedPages(const SitePlan& plan) {
    if (!site_.WriteFile(kWebStyleSheet, StyleSheet())) return false;
    if (!site_.WriteFile(kWebSearchScript, SearchScript())) return false;
    // The title screen as the viewer draws it, with the main menu bar on its first row.
    DrawTitleScreen(catalogue_);
    FillBox(1, 1, 1, kScreenColumns, ' ', kBarAttribute);
    WriteMarked(1, 1, catalogue_.menuBar.empty() ? kDefaultMenuBar : catalogue_.menuBar,
                kBarAttribute, kBarHotkeyAttribute);
    if (!WritePage(kWebIndexPage, IndexPage(catalogue_, Video()))) return false;
    for (std::size_t r = 0; r < catalogue_.menus.size(); ++r)
      if (!WritePage(RubricPageName(r),
                     RubricPage(catalogue_, r, plan.entryFiles[r], plan.titleFiles[r])))
        return false;
    return WritePage(kWebOrderPage, OrderPage(catalogue_)) &&
           WritePage(kWebSearchPage, SearchPage());
  }

  // Texts are read diskette by diskette, so that each diskette of a set goes in once.
  int WriteTexts(const SitePlan& plan) {
    std::vector<const WebText*> order;
    for (const WebText& text : plan.texts) order.push_back(&text);
    std::stable_sort(order.begin(), order.end(), [&](const WebText* a, const WebText* b) {
      return DiskOf(a->file) < DiskOf(b->file);
    });
    if (!StartIndexPart()) return Unwritable();
    std::size_t done = 0;
    for (const WebText* text : order) {
      if (Stopped()) return Cancelled();
      if (progress_) {
        std::fprintf(out_, "\r  Text %zu von %zu: %03d.KAT", ++done, order.size(), text->file);
        std::fflush(out_);
      }
      if (indexPartBytes_ >= WebSearchPartBytes) {
        if (!EndIndexPart(SearchIndexPartName(indexPart_ + 1)) || !StartIndexPart())
          return Unwritable();
      }
      int status = WriteText(*text);
      if (status != kWebExportWritten) return status;
    }
    if (!EndIndexPart("")) return Unwritable();
    return kWebExportWritten;
  }

  bool StartIndexPart() {
    ++indexPart_;
    indexPartBytes_ = 0;
    return site_.Create(SearchIndexPartName(indexPart_), index_) && index_.Write(SearchIndexHead());
  }
  bool EndIndexPart(const std::string& next) {
    return index_.Write(SearchIndexFoot(next)) && index_.Close();
  }
  bool WriteIndex(const std::string& bytes) {
    indexPartBytes_ += bytes.size();
    return index_.Write(bytes);
  }

  int DiskOf(int file) const {
    return WholeSetOnDrive() ? 1 : DiskOfLink(catalogue_, std::string(1, static_cast<char>(file)));
  }

  int WriteText(const WebText& text) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.KAT", text.file);
    int disk = DiskOf(text.file);
    if (!WholeSetOnDrive() && disk != disk_) {
      if (DisketteState state = CheckInsertedDiskette(drive_, disk).state;
          state != DisketteState::kReady) {
        if (progress_) std::fputs("\r\033[K", out_);
        std::fprintf(err_, "velkora-view: Die Diskette %d %s.\n", disk, Unreadable(state).c_str());
        return kWebExportUnreadable;
      }
      disk_ = disk;
    }
    KatText kat;
    if (!kat.Open(DriveName() + "\\" + name)) {
      if (progress_) std::fputs("\r\033[K", out_);
      bool missing = PagedFileMissing();
      std::fprintf(err_, "velkora-view: Die Datei %s %s Laufwerk %s", name,
                   missing ? "fehlt auf" : "auf", DriveName().c_str());
      if (!WholeSetOnDrive()) std::fprintf(err_, " (Diskette %d)", disk);
      if (missing) {
        std::fputs(".\n", err_);
      } else {
        std::fprintf(err_, " ist nicht lesbar: %s.\n", Utf8(DosLastErrorText()).c_str());
      }
      return kWebExportUnreadable;
    }
    kat.ScanAll();
    std::size_t count = std::min(kat.Count(), kWebMaxTextLines);
    if (kat.Damaged() || kat.Count() > kWebMaxTextLines) {
      if (progress_) std::fputs("\r\033[K", out_);
      std::fprintf(err_, "velkora-view: Warnung: %s ist besch\u00e4digt; ", name);
      if (kat.Count() > kWebMaxTextLines) {
        std::fprintf(err_, "die Website zeigt die ersten %zu von %zu S\u00e4tzen.\n", count,
                     kat.Count());
      } else {
        std::fputs("die lesbaren Teile sind \u00fcbernommen.\n", err_);
      }
    }
    SiteFile page;
    if (!site_.Create(TextPageName(text.file), page)) return Unwritable();
    ++pages_;
    std::string html = TextPageHead(catalogue_, text, count);
    std::string entry = SearchIndexEntryHead(text, indexPartBytes_ == 0);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& line = kat.Line(i);
      AppendTextLine(html, i, line);
      AppendSearchIndexLine(entry, line, i == 0);
      if (html.size() >= kChunkBytes) {
        if (!page.Write(html)) return Unwritable();
        html.clear();
      }
      if (entry.size() >= kChunkBytes) {
        if (!WriteIndex(entry)) return Unwritable();
        entry.clear();
      }
    }
    html += TextPageFoot(catalogue_, text);
    entry += SearchIndexEntryFoot();
    if (!page.Write(html) || !page.Close() || !WriteIndex(entry)) return Unwritable();
    return kWebExportWritten;
  }

  static constexpr std::size_t kChunkBytes = 1 << 16;

  char drive_;
  std::string folder_;
  std::FILE* out_;
  std::FILE* err_;
  bool progress_ = false;
  Catalogue catalogue_;
  SiteFolder site_;
  SiteFile index_;  // the part of the search index being written
  int indexPart_ = 0;
  std::uint64_t indexPartBytes_ = 0;
  int disk_ = 0;
  int pages_ = 0;
};

}  // namespace

int ExportWebSite(char drive, const std::string& folder, std::FILE* out, std::FILE* err) {
  ReadDiskettesOnly();  // the set is only read: a missing diskette image is never made
  Export run(drive, folder, out, err);
  return run.Run();
}
