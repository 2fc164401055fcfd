#include "catalogue_build/conversion_notices.h"

#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "ui/screen.h"

namespace {

// Rows 4 to 20: below them an empty row, the footer and the prompt still fit.
constexpr std::size_t kNoticeRowsPerPage = 17;

}  // namespace

void ShowNoticePages(const std::string& headline, const std::vector<std::string>& notices,
                     const std::vector<std::string>& footer) {
  std::size_t at = 0;
  do {
    ClearScreen();
    EndLine();
    WriteLine(headline);
    EndLine();
    for (std::size_t row = 0; row < kNoticeRowsPerPage && at < notices.size(); ++row, ++at) {
      // Cut to 79 columns, so that no notice wraps into the next row.
      WriteLine(std::string_view(notices[at]).substr(0, kScreenColumns - 1));
    }
    EndLine();
    for (const std::string& line : footer) WriteLine(line);
    WriteLine("Weiter mit RETURN..."_cp);
    WaitKey("\r");
  } while (at < notices.size());
}
