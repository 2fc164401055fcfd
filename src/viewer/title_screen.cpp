/*
 * Paints the opening picture in layers, each covering what lies beneath: the background over the
 * whole screen, the logo box, the dealer's and the orderer's windows, and the edition line on the
 * last row. Positions, colours and texts come from the catalogue, which is only read. Nothing here
 * waits for a key.
 */
#include "viewer/title_screen.h"

#include <algorithm>

#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "viewer/view_screen.h"

namespace {

constexpr int kLogoColumn = 4;
constexpr int kLogoWidth = 74;  // 72 characters and the frame
constexpr int kLogoHeight = 12;
constexpr int kWindowWidth = 32;  // 30 characters and the frame
constexpr int kWindowHeight = 8;
// A fresh installation stores 0 for both logo colours; black on black would hide the logo.
constexpr int kLogoTextFallback = 0x1E;
constexpr int kLogoFrameFallback = 0x1F;

// Counts bytes, which are cells in code page 437; a shorter text comes back whole.
std::string Cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

void DrawWindow(int row, int column, std::string_view heading,
                const std::vector<std::string>& lines, int attribute) {
  DrawBox(row, column, kWindowHeight, kWindowWidth, 1, attribute, attribute);
  // Overwrites part of the top frame, so it has to follow DrawBox.
  WriteTextAttr(row, column + 2, " "_cp + std::string(heading) + " "_cp, attribute);
  // Six lines fit inside the frame. A window at column 5 has text in columns 7 to 34 and its right
  // frame at 36.
  for (std::size_t i = 0; i < lines.size() && i < kWindowHeight - 2; ++i)
    WriteTextAttr(row + 1 + static_cast<int>(i), column + 2, Cut(lines[i], kWindowWidth - 4),
                  attribute);
}

// Takes 1 to 127; 0 and values with the high bit set, such as 0x80, give way to the fallback.
int UsableAttribute(int attribute, int fallback) {
  return attribute >= 1 && attribute <= 127 ? attribute : fallback;
}

}  // namespace

void DrawTitleScreen(const Catalogue& catalogue) {
  const TitleSettings& title = catalogue.title;
  FillBox(1, 1, kScreenRows, kScreenColumns, static_cast<char>(title.backgroundCharacter),
          title.backgroundAttribute);
  const WindowLayout& place = title.layout;

  const Logo& logo = catalogue.logo;
  int textAttribute = UsableAttribute(logo.textAttribute, kLogoTextFallback);
  int frameAttribute = UsableAttribute(logo.frameAttribute, kLogoFrameFallback);
  // An unknown shape means no frame here, whereas DrawBox would clamp 12 to shape 9.
  int shape = logo.frameShape >= 0 && logo.frameShape <= 9 ? logo.frameShape : 0;
  // Without a frame the border cells are blanks, so they take the text colour to merge with the
  // inside.
  DrawBox(place.logoTop, kLogoColumn, kLogoHeight, kLogoWidth, shape,
          shape == 0 ? textAttribute : frameAttribute, textAttribute);
  for (std::size_t i = 0; i < logo.lines.size() && i < 10; ++i)
    WriteTextAttr(place.logoTop + 1 + static_cast<int>(i), kLogoColumn + 1,
                  Cut(logo.lines[i], kLogoWidth - 2), textAttribute);

  std::vector<std::string> dealer(catalogue.dealerAddress.begin(), catalogue.dealerAddress.end());
  DrawWindow(place.dealerTop, place.dealerLeft, "Händler"_cp, dealer, title.dealerAttribute);
  std::vector<std::string> orderer(catalogue.sampleAddress.begin(), catalogue.sampleAddress.end());
  DrawWindow(place.ordererTop, place.ordererLeft, "Besteller"_cp, orderer, title.ordererAttribute);

  FillBox(kScreenRows, 1, 1, kScreenColumns, ' ', kBarAttribute);
  std::string edition =
      catalogue.edition.empty() ? "VELKORA-Katalog"_cp : Cut(catalogue.edition, 78);
  // On 80 columns an edition of 20 characters starts at column 31.
  WriteTextAttr(kScreenRows, (kScreenColumns - static_cast<int>(edition.size())) / 2 + 1, edition,
                kBarAttribute);
}
