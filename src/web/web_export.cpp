#include "web/web_export.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <fstream>
#include <ctime>
#include <filesystem>
#include <set>
#include <optional>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "platform/media/diskette.h"
#include "platform/dos/dos.h"
#include "platform/dos/paged_file.h"
#include "platform/dos/drives.h"
#include "platform/host/settings.h"
#include "web/site_folder.h"
#include "web/site_manifest.h"
#include "web/site_plan.h"
#include "web/web_page_frame.h"
#include "platform/console/video.h"
#include "viewer/kat_text.h"
#include "viewer/title_screen.h"
#include "viewer/view_screen.h"
#include "web/web_assets.h"
#include "web/web_pages.h"
#include "web/web_search_index.h"
#include "web/web_text_job.h"

volatile std::sig_atomic_t WebExportStop = 0;

void ResetWebExport() {
  WebExportStop = 0;
}

namespace {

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
    // A file in the target that no export wrote (one the dealer added by hand) is never lost.
    if (std::vector<std::string> foreign = ForeignFiles(folder_, kWebGeneratorMark);
        !foreign.empty()) {
      std::string names;
      for (std::size_t i = 0; i < foreign.size() && i < 20; ++i)
        names += (i ? ", " : "") + foreign[i];
      if (foreign.size() > 20) names += " und " + std::to_string(foreign.size() - 20) + " weitere";
      std::fprintf(err_,
                   "velkora-view: Die Website konnte nicht geschrieben werden: im Ordner %s "
                   "stehen Dateien, die keine fr\u00fchere Ausgabe geschrieben hat: %s; der Ordner "
                   "bleibt, wie er ist. Eigene Dateien f\u00fcr die Website geh\u00f6ren in den Ordner "
                   "web/ des Katalogordners.\n",
                   folder_.c_str(), names.c_str());
      return kWebExportUnwritable;
    }
    bool listed = std::filesystem::exists(std::filesystem::path(folder_) / kWebManifest);
    if (!site_.Begin(folder_, listed ? kWebManifest : kWebIndexPage,
                     listed ? kWebManifestHead : kWebGeneratorMark))
      return Unwritable();
    SitePlan plan = PlanSite(catalogue_);
    if (!WriteDealerFiles()) return Unwritable();
    PrepareSiteInfo();
    if (!WriteFixedPages(plan)) return Unwritable();
    int status = WriteTexts(plan);
    if (status != kWebExportWritten) return status;
    if (Stopped()) return Cancelled();
    if (!WriteFindability(plan)) return Unwritable();
    written_.push_back(kWebManifest);
    if (!site_.WriteFile(kWebManifest, ManifestText(written_))) return Unwritable();
    if (!site_.Commit()) return Unwritable();
    if (progress_) std::fputs("\r\033[K", out_);
    std::fprintf(out_, "Fertig: %d Seiten und %d weitere Dateien, zusammen %s, in %s.\n", pages_,
                 site_.FilesWritten() - pages_, SizeText(site_.BytesWritten()).c_str(),
                 folder_.c_str());
    Summary();
    return kWebExportWritten;
  }

  // After the work: what a clean-up left behind (the old site, the abandoned new one) is named;
  // the exit code stays the work's.
  void TellLeftOver() {
    site_.Abandon();
    if (!site_.LeftOver().empty())
      std::fprintf(err_, "velkora-view: Hinweis: %s.\n", site_.LeftOver().c_str());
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
  bool WholeSetOnDrive() const { return drive_ == kProgramDrive; }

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

  // The dealer's file of this name stands in the site instead of the generated one.
  bool Dealers(const std::string& name) {
    if (!dealerNames_.count(name)) return false;
    replaced_.push_back(name);
    return true;
  }
  bool WriteFile(const std::string& name, const std::string& bytes) {
    if (Dealers(name)) return true;
    written_.push_back(name);
    return site_.WriteFile(name, bytes);
  }
  bool WritePage(const std::string& name, const std::string& html) {
    if (Dealers(name)) return true;
    ++pages_;
    written_.push_back(name);
    return site_.WriteFile(name, html);
  }

  std::filesystem::path DealerFolder() const { return ProgramFolder() / "web"; }

  // The dealer's own files (web/ in the catalogue folder) go into the site as they are.
  bool WriteDealerFiles() {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(DealerFolder(), folder_, error)) return true;  // refused as not empty
    for (const std::string& name : DealerFiles(DealerFolder(), kWebGeneratorMark)) {
      if (name == kWebManifest) continue;  // the list of the site's files is the export's own
      for (std::size_t slash = name.find('/'); slash != std::string::npos;
           slash = name.find('/', slash + 1))
        if (!site_.CreateFolder(name.substr(0, slash))) return false;
      std::ifstream in(DealerFolder() / name, std::ios::binary);
      SiteFile file;
      if (!in || !site_.Create(name, file)) {
        if (!in) {
          std::fprintf(err_, "velkora-view: Warnung: %s ist nicht lesbar und fehlt in der Website.\n",
                       (DealerFolder() / name).c_str());
          continue;
        }
        return false;
      }
      std::string chunk(kChunkBytes, '\0');
      while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!file.Write(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount()))))
          return false;
      }
      if (!file.Close()) return false;
      dealerNames_.insert(name);
      written_.push_back(name);
    }
    return true;
  }

  // The date of the build (the control file's), the icon, the dealer's settings.
  void PrepareSiteInfo() {
    WebSiteInfo info;
    info.web = PlatformIni().web;
    std::vector<DirEntry> entries;
    if (Drive* drive = DriveFor(drive_)) {
      // A listing that failed (the control file is there: it was just read) is tried once more.
      entries = drive->List("");
      if (entries.empty()) entries = drive->List("");
    }
    for (const DirEntry& entry : entries)
        if (entry.name == "VELKORA.ASS" && entry.modifiedUnix > 0) {
          std::time_t when = static_cast<std::time_t>(entry.modifiedUnix);
          std::tm local{};
          char date[32];
          if (localtime_r(&when, &local) && std::strftime(date, sizeof date, "%d.%m.%Y", &local))
            info.stand = date;
        }
    for (const char* icon : {"favicon.ico", "favicon.svg", "favicon.png"})
      if (dealerNames_.count(icon) && info.icon.empty()) info.icon = icon;
    if (info.icon.empty()) info.icon = "favicon.svg";
    SetWebSiteInfo(info);
  }

  bool WriteFindability(const SitePlan& plan) {
    if (!dealerNames_.count("favicon.svg") && SiteInfo().icon == "favicon.svg" &&
        !WriteFile("favicon.svg", FaviconSvg(catalogue_)))
      return false;
    if (SiteInfo().web.address.empty()) return true;
    std::vector<std::string> pages = {kWebIndexPage};
    for (std::size_t r = 0; r < catalogue_.menus.size(); ++r) pages.push_back(RubricPageName(r));
    for (const WebText& text : plan.texts) pages.push_back(TextPageName(text.file));
    for (const char* page : {kWebOrderPage, kWebSearchPage, kWebImpressumPage}) pages.push_back(page);
    if (!WriteFile("sitemap.xml", Sitemap(pages))) return false;
    return dealerNames_.count("robots.txt") || WriteFile("robots.txt", Robots());
  }

  void Summary() {
    if (!dealerNames_.empty()) {
      std::fprintf(out_, "Eigene Dateien aus %s: %zu \u00fcbernommen.\n", DealerFolder().c_str(),
                   dealerNames_.size());
      if (!replaced_.empty()) {
        std::string names;
        for (const std::string& name : replaced_) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(out_, "Statt der erzeugten Seiten stehen die eigenen: %s.\n", names.c_str());
      }
    }
    std::vector<std::string> missing = ImpressumMissing(catalogue_);
    if (!missing.empty() && !dealerNames_.count(kWebImpressumPage)) {
      std::string list;
      for (const std::string& item : missing) list += (list.empty() ? "" : "; ") + item;
      std::fprintf(out_, "Im Impressum fehlt noch, was das Gesetz verlangt: %s.\n", list.c_str());
    }
  }

  bool WriteFixedPages(const SitePlan& plan) {
    if (!WriteFile(kWebStyleSheet, StyleSheet())) return false;
    if (!WriteFile(kWebSearchScript, SearchScript())) return false;
    if (!WriteFile(kWebMarkScript, MarkScript())) return false;
    if (!SiteInfo().web.email.empty() && !WriteFile(kWebOrderScript, OrderScript())) return false;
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
           WritePage(kWebSearchPage, SearchPage(catalogue_, SearchIndexName(version_))) &&
           WritePage(kWebImpressumPage, ImpressumPage(catalogue_)) &&
           WritePage(kWebNotFoundPage, NotFoundPage(catalogue_));
  }

  // Texts are read diskette by diskette, so that each diskette of a set goes in once. Reading
  // stays on this thread (diskettes, messages, the order of the site's files); the pages and
  // index files of the texts read are made by a few threads side by side, and their words go
  // into the word index in the order of the texts, so that the site is the same byte for byte.
  int WriteTexts(const SitePlan& plan) {
    std::vector<const WebText*> order;
    for (const WebText& text : plan.texts) order.push_back(&text);
    std::stable_sort(order.begin(), order.end(), [&](const WebText* a, const WebText* b) {
      return DiskOf(a->file) < DiskOf(b->file);
    });
    const std::size_t helpers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostHelpers);
    std::deque<std::pair<std::unique_ptr<TextJob>, std::future<bool>>> running;
    bool written = true;
    auto finishOldest = [&]() {
      auto [job, done] = std::move(running.front());
      running.pop_front();
      if (done.get() && written) {
        index_.AddText(*job->text, *job->index);
      } else {
        written = false;
      }
    };
    auto finishAll = [&]() {
      while (!running.empty()) finishOldest();
      return written;
    };
    std::size_t done = 0;
    for (const WebText* text : order) {
      ++done;
      if (Stopped()) {
        finishAll();
        return Cancelled();
      }
      if (progress_) {
        std::fprintf(out_, "\r  Text %zu von %zu: %03d.KAT", done, order.size(), text->file);
        std::fflush(out_);
      }
      auto job = std::make_unique<TextJob>();
      int status = ReadText(*text, *job);
      if (status != kWebExportWritten) {
        finishAll();
        return status;
      }
      if (done <= 1 && running.empty()) {
        // The first text is made on this thread: the tables that the pages and the index build
        // at their first use are made once, before any helper runs.
        if (!WriteTextFiles(*job, catalogue_, site_)) {
          written = false;
          break;
        }
        index_.AddText(*job->text, *job->index);
        continue;
      }
      if (running.size() >= helpers) finishOldest();
      if (!written) break;
      TextJob* work = job.get();
      running.emplace_back(std::move(job), std::async(std::launch::async, [this, work] {
                             return WriteTextFiles(*work, catalogue_, site_);
                           }));
    }
    if (!finishAll() || !index_.Finish()) return Unwritable();
    return kWebExportWritten;
  }

  int DiskOf(int file) const {
    return WholeSetOnDrive() ? 1 : DiskOfLink(catalogue_, std::string(1, static_cast<char>(file)));
  }

  int ReadText(const WebText& text, TextJob& job) {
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
    if (kat.ReadFailed()) return ReadFailure(name, disk);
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
    job.text = &text;
    job.count = count;
    job.ends.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      job.bytes += kat.Line(i);
      job.ends.push_back(job.bytes.size());
    }
    if (kat.ReadFailed()) return ReadFailure(name, disk);
    job.pageName = TextPageName(text.file);
    job.ownPage = !Dealers(job.pageName);
    if (job.ownPage) {
      ++pages_;
      written_.push_back(job.pageName);
    }
    index_.NameFilesOf(text.file, count);
    job.index = std::make_unique<TextIndex>(site_, index_.Version());
    return kWebExportWritten;
  }

  // A KAT file whose reading failed part-way: the site is not made (the old one stays), and the
  // cause is a read error, not damage.
  int ReadFailure(const char* name, int disk) {
    if (progress_) std::fputs("\r\033[K", out_);
    std::fprintf(err_, "velkora-view: Die Datei %s auf Laufwerk %s", name, DriveName().c_str());
    if (!WholeSetOnDrive()) std::fprintf(err_, " (Diskette %d)", disk);
    std::fprintf(err_, " kann nicht gelesen werden: %s.\n", Utf8(DosLastErrorText()).c_str());
    return kWebExportUnreadable;
  }

  static constexpr std::size_t kChunkBytes = kWebChunkBytes;
  static constexpr std::size_t kMostHelpers = 6;

  char drive_;
  std::string folder_;
  std::FILE* out_;
  std::FILE* err_;
  bool progress_ = false;
  Catalogue catalogue_;
  mutable SiteFolder site_;  // written from the helper threads too
  std::string version_ = NewSearchIndexVersion();
  int disk_ = 0;
  int pages_ = 0;
  std::vector<std::string> written_;     // every file of the site, for its manifest
  std::set<std::string> dealerNames_;    // the dealer's own files in it
  std::vector<std::string> replaced_;    // generated files the dealer's stand instead of
  WordIndex index_{site_, version_, written_};
};

}  // namespace

int ExportWebSite(char drive, const std::string& folder, std::FILE* out, std::FILE* err) {
  ReadDiskettesOnly();  // the set is only read: a missing diskette image is never made
  Export run(drive, folder, out, err);
  int status = run.Run();
  run.TellLeftOver();
  return status;
}
