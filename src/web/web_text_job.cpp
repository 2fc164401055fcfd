// The page and the index files of one text of the web export, made from its lines read whole;
// this runs on a helper thread, beside the others.
#include "web/web_text_job.h"

#include "web/web_page_frame.h"

bool WriteTextFiles(TextJob& job, const Catalogue& catalogue, SiteFolder& site) {
  SiteFile page;
  if (job.ownPage && !site.Create(job.pageName, page)) return false;
  std::string firstLines;
  for (std::size_t i = 0; i < job.count && firstLines.size() < 400; ++i) {
    firstLines += job.Line(i);
    firstLines += ' ';
  }
  std::string html = TextPageHead(catalogue, *job.text, job.count, DescriptionText(firstLines));
  if (!job.index->Begin(job.text->file)) return false;
  for (std::size_t i = 0; i < job.count; ++i) {
    const std::string_view line = job.Line(i);
    AppendTextLine(html, i, line);
    if (!job.index->AddLine(i, line)) return false;
    if (html.size() >= kWebChunkBytes) {
      if (job.ownPage && !page.Write(html)) return false;
      html.clear();
    }
  }
  html += TextPageFoot(catalogue, *job.text);
  return (!job.ownPage || (page.Write(html) && page.Close())) && job.index->End();
}
