#include "platform/console/palette.h"

namespace {

struct Rgb {
  int red, green, blue;
};

// The VGA text palette in PC order.
constexpr std::array<Rgb, 16> kVgaPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// PC colour 0-7 to the ANSI colour of the same name (the PC counts blue first, ANSI red).
constexpr std::array<short, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

Rgb Xterm256Colour(int index) {
  if (index < 232) {
    constexpr std::array<int, 6> kLevels{0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    return {kLevels[static_cast<std::size_t>(cube / 36)],
            kLevels[static_cast<std::size_t>(cube / 6 % 6)],
            kLevels[static_cast<std::size_t>(cube % 6)]};
  }
  int grey = 8 + 10 * (index - 232);
  return {grey, grey, grey};
}

// The xterm-256 colour nearest to an RGB value, from the cube and the grey ramp (16-255: the
// first 16 are the user's own palette and may be anything).
short NearestXterm256(Rgb wanted) {
  short best = 16;
  int bestDistance = 1 << 30;
  for (int index = 16; index < 256; ++index) {
    Rgb c = Xterm256Colour(index);
    int distance = (c.red - wanted.red) * (c.red - wanted.red) +
                   (c.green - wanted.green) * (c.green - wanted.green) +
                   (c.blue - wanted.blue) * (c.blue - wanted.blue);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<short>(index);
    }
  }
  return best;
}

// Perceived brightness of a VGA colour, 0 to 255.
int Brightness(int pc) {
  const Rgb& c = kVgaPalette[static_cast<std::size_t>(pc)];
  return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000;
}

// ANSI green, yellow, cyan and white are light grounds; black, red, blue and magenta dark ones.
bool LightAnsi(int ansi) {
  return ansi == 2 || ansi == 3 || ansi == 6 || ansi == 7;
}

}  // namespace

FixedColours FixedColoursOf(std::uint8_t attribute, int colours) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x0F;
  bool sixteen = colours >= 16;
  // The PC shows text and ground in one colour only when they are one colour: a bright ground
  // under the same dark text (grey on white) is two, though 8 colours lose the brightness.
  const bool samePc = foreground == background;
  if (!sixteen) background &= 7;
  int ground = background & 7;
  int groundAnsi = background == 6 ? 1 : kAnsiOfPc[static_cast<std::size_t>(ground)];
  int textAnsi = kAnsiOfPc[static_cast<std::size_t>(foreground & 7)];
  bool bright = foreground >= 8;
  FixedColours fixed;
  fixed.background = static_cast<short>(groundAnsi + (sixteen && background >= 8 ? 8 : 0));
  if (textAnsi == groundAnsi && !samePc) {
    textAnsi = LightAnsi(groundAnsi) ? 0 : 7;
    bright = textAnsi == 7 && foreground != 8;  // dark grey text stays dim
  }
  fixed.foreground = static_cast<short>(textAnsi + (sixteen && bright ? 8 : 0));
  fixed.bold = !sixteen && bright;
  return fixed;
}

attr_t MonochromeAttributes(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x0F;
  attr_t attributes = A_NORMAL;
  if (Brightness(background) > Brightness(foreground)) attributes |= A_REVERSE;
  if (foreground >= 8) attributes |= A_BOLD;
  return attributes;
}

std::optional<std::string> RicherTerminalType(const std::string& term, int colours,
                                              const char* (*getVariable)(const char*)) {
  if (colours >= 256) return std::nullopt;
  std::string family = term.substr(0, term.find_first_of("-."));
  if (family != "xterm" && family != "screen" && family != "tmux") return std::nullopt;
  bool drawsMore = false;
  for (const char* name : {"COLORTERM", "XTERM_VERSION", "VTE_VERSION", "KONSOLE_VERSION"}) {
    const char* value = getVariable(name);
    if (value && *value) drawsMore = true;
  }
  if (!drawsMore) return std::nullopt;
  return family + "-256color";
}

void Palette::SetUp(bool raisedTo256) {
  if (!has_colors() || start_color() == ERR) return;
  int colours = COLORS;
  bool canChange = can_change_color() && !raisedTo256;
  for (int pc = 0; pc < 16; ++pc) {
    auto ansi = static_cast<short>(kAnsiOfPc[static_cast<std::size_t>(pc & 7)] + (pc & 8));
    colourIndex_[static_cast<std::size_t>(pc)] = ansi;
  }
  if (colours >= 16 && canChange) {
    mode_ = ColourMode::kSixteen;
    redefine_ = true;
  } else if (colours >= 256) {
    mode_ = ColourMode::kXterm256;
    for (std::size_t pc = 0; pc < 16; ++pc) colourIndex_[pc] = NearestXterm256(kVgaPalette[pc]);
  } else if (colours >= 16) {
    mode_ = ColourMode::kSixteen;
  } else if (colours >= 8) {
    mode_ = ColourMode::kEight;
    redefine_ = canChange;
  }
  Define();
}

// On a terminal that lets us, the ANSI colours become the VGA ones (brown, not olive). ncurses
// puts the user's palette back when it ends.
void Palette::Define() {
  if (!redefine_) return;
  int count = mode_ == ColourMode::kEight ? 8 : 16;
  for (int pc = 0; pc < count; ++pc) {
    const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(pc)];
    init_color(colourIndex_[static_cast<std::size_t>(pc)], static_cast<short>(rgb.red * 1000 / 255),
               static_cast<short>(rgb.green * 1000 / 255),
               static_cast<short>(rgb.blue * 1000 / 255));
  }
}

short Palette::PairFor(short foreground, short background) {
  int key = foreground * 256 + background;
  for (const auto& [known, pair] : pairs_)
    if (known == key) return pair;
  auto pair = static_cast<short>(pairs_.size() + 1);
  if (pair < COLOR_PAIRS && init_pair(pair, foreground, background) != ERR) {
    pairs_.emplace_back(key, pair);
    return pair;
  }
  // Out of pairs (an 8-colour terminal has 63 for 64 combinations): the background matters most.
  for (const auto& [known, existing] : pairs_)
    if (known % 256 == background) return existing;
  return pairs_.empty() ? 0 : pairs_.front().second;
}

CellStyle Palette::StyleOf(std::uint8_t attribute) {
  auto& cached = styles_[attribute];
  if (cached) return *cached;
  int foreground = attribute & 0x0F;
  int background = attribute >> 4;
  CellStyle style;
  switch (mode_) {
    case ColourMode::kMonochrome:
      style.attributes = MonochromeAttributes(attribute);
      break;
    case ColourMode::kEight:
      if (!redefine_) {
        FixedColours fixed = FixedColoursOf(attribute, 8);
        style.pair = PairFor(fixed.foreground, fixed.background);
        if (fixed.bold) style.attributes |= A_BOLD;
        break;
      }
      style.pair = PairFor(colourIndex_[static_cast<std::size_t>(foreground & 7)],
                           colourIndex_[static_cast<std::size_t>(background & 7)]);
      if (foreground >= 8) style.attributes |= A_BOLD;
      break;
    case ColourMode::kSixteen:
      if (!redefine_) {
        FixedColours fixed = FixedColoursOf(attribute, 16);
        style.pair = PairFor(fixed.foreground, fixed.background);
        break;
      }
      style.pair = PairFor(colourIndex_[static_cast<std::size_t>(foreground)],
                           colourIndex_[static_cast<std::size_t>(background)]);
      break;
    case ColourMode::kXterm256:
      style.pair = PairFor(colourIndex_[static_cast<std::size_t>(foreground)],
                           colourIndex_[static_cast<std::size_t>(background)]);
      break;
  }
  cached = style;
  return style;
}
