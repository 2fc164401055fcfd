#include "program/build_answers.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "platform/console/video.h"
#include "platform/host/host_process.h"
#include "platform/text/cp437.h"

namespace {

bool Has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string_view Trimmed(std::string_view row) {
  row.remove_prefix(std::min(row.find_first_not_of(' '), row.size()));
  return row;
}

// A row that says something went wrong or needs the dealer's eye.
bool IsAlert(std::string_view row) {
  row = Trimmed(row);
  for (std::string_view word : {"FEHLER", "ACHTUNG", "WARNUNG", "HINWEIS"})
    if (row.starts_with(word) && !row.starts_with("ACHTUNG - ACHTUNG")) return true;
  return false;
}

// Rows of a page that only show the build's way (progress, prompts), not what it tells.
bool IsRoutine(std::string_view row) {
  row = Trimmed(row);
  for (std::string_view start :
       {"Weiter mit RETURN", "Kopiere...", "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt",
        "Beim Schreiben von [VELKORA.ASS] fiel Folgendes auf", "Schreibe Disknummer", "Jetzt lege ich",
        "Sind genügend", "Sind alle Ihre", "(ESC = Abbruch", "VELKORA-SETUP", "═", "Bitte die "})
    if (row.starts_with(start)) return true;
  return row.empty();
}

int PromptRow() {
  return std::clamp(Video().cursorRow, 1, kScreenRows);
}

// The number in "Bitte die  2. Diskette ...", 0 when there is none.
int DisketteNumberOf(std::string_view prompt) {
  auto at = prompt.find("Bitte die ");
  if (at == std::string_view::npos) return 0;
  int number = 0;
  for (char c : prompt.substr(at + 10)) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  return number;
}

struct termios savedModes {};
volatile std::sig_atomic_t modesChanged = 0;

// The modes back and the line ended, then what every ending signal of the command does: helpers and temporary
// files (a CD drive's folder) gone.
void GiveBackModesAndEnd(int signal) {
  if (modesChanged) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    // The question's line ends, so that the shell's next line starts at its left.
    ssize_t written = write(STDOUT_FILENO, "\n", 1);
    (void)written;
  }
  CleanUpHostFromSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = Cp437ToUtf8(ReadScreenText(row, 1, kScreenColumns));
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(std::move(text));
  }
  return rows;
}

bool AskReturnOrEscape(const std::string& prompt) {
  std::fputs(prompt.c_str(), stdout);
  std::fputs(" (RETURN/ESC=Abbruch): ", stdout);
  std::fflush(stdout);
  if (tcgetattr(STDIN_FILENO, &savedModes) != 0) return false;
  struct sigaction ending {};
  sigemptyset(&ending.sa_mask);
  ending.sa_handler = GiveBackModesAndEnd;
  struct sigaction previous[3]{};
  const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &ending, &previous[i]);
  struct termios modes = savedModes;
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  modesChanged = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  bool answer = false;
  for (;;) {
    unsigned char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1) break;  // the terminal is gone: no diskette
    if (byte == '\r' || byte == '\n') {
      answer = true;
      break;
    }
    if (byte != 27) continue;
    // ESC alone, not the start of a cursor key's sequence.
    struct pollfd more {STDIN_FILENO, POLLIN, 0};
    if (poll(&more, 1, 50) <= 0) break;
    unsigned char rest[16];
    while (poll(&more, 1, 10) > 0 && read(STDIN_FILENO, rest, sizeof rest) > 0) {
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  modesChanged = 0;
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  return answer;
}

BuildAnswers::BuildAnswers(Choices choices, std::function<void(const std::string&)> tell,
                           std::function<int()> diskettesNeeded)
    : choices_(choices), tell_(std::move(tell)), diskettesNeeded_(std::move(diskettesNeeded)) {}

// The page the build waits on, as lines to read: from its first alert on when it has one, else
// what it says besides its progress rows and prompts.
void BuildAnswers::TellPage(bool alertsOnly) {
  std::vector<std::string> screen = ScreenRows();
  screen.resize(static_cast<std::size_t>(PromptRow()));
  // A line wider than the screen went on in the next row: it is one line again.
  std::vector<std::string> rows;
  bool continues = false;
  for (std::size_t at = 0; at < screen.size(); ++at) {
    if (continues) {
      rows.back() += screen[at];
    } else {
      rows.push_back(screen[at]);
    }
    // A row filled to its last column goes on in the next one, unless that row starts a line
    // of its own (the build's lines begin with two blanks).
    continues = Video().At(static_cast<int>(at) + 1, kScreenColumns).character != ' ' &&
                !(at + 1 < screen.size() && screen[at + 1].starts_with("  "));
  }
  auto first = std::find_if(rows.begin(), rows.end(), [](const std::string& r) {
    return IsAlert(r);
  });
  if (first == rows.end() && alertsOnly) return;
  if (first == rows.end()) first = rows.begin();
  std::vector<std::string> lines;
  auto toldAsNotice = [this](std::string_view line) {
    return std::any_of(notices_.begin(), notices_.end(),
                       [line](const std::string& notice) { return Has(notice, line); });
  };
  for (auto row = first; row != rows.end(); ++row)
    if (!IsRoutine(*row) && !toldAsNotice(Trimmed(*row))) lines.emplace_back(Trimmed(*row));
  // A page asked again still shows what was told at its first prompt: only what follows that
  // is new.
  std::size_t start = 0;
  if (!told_.empty() && lines.size() >= told_.size()) {
    for (std::size_t at = lines.size() - told_.size() + 1; at-- > 0;) {
      if (std::equal(told_.begin(), told_.end(), lines.begin() + static_cast<long>(at))) {
        start = at + told_.size();
        break;
      }
    }
  }
  for (std::size_t i = start; i < lines.size(); ++i) tell_(lines[i]);
  if (start < lines.size()) told_ = lines;
}

Key BuildAnswers::AnswerDiskettePrompt(const std::string& prompt, bool mayEscape) {
  const int number = DisketteNumberOf(prompt);
  const std::string wanted = std::to_string(number) + ". Diskette";
  ++diskettesAsked_;
  if (choices_.deviceDrive && choices_.terminal) {
    if (mayEscape) TellPage(true);
    std::string question(Trimmed(prompt));
    question = question.substr(0, question.find(" !!!"));
    if (AskReturnOrEscape(question))
      return keys::kEnter;
    if (mayEscape) return keys::kEscape;
    throw BuildStopped("Abgebrochen: die " + wanted + " wurde nicht eingelegt.");
  }
  if (mayEscape) {
    // The drive did not take a diskette, or a copy failed: without hands nothing changes.
    TellPage(false);
    return keys::kEscape;
  }
  if (!choices_.deviceDrive) return keys::kEnter;
  if (number == 1 && diskettesAsked_ == 1) {
    int needed = diskettesNeeded_ ? diskettesNeeded_() : 1;
    if (needed <= 1) return keys::kEnter;  // the diskette in the drive takes the whole set
    throw BuildStopped("Der Satz braucht " + std::to_string(needed) +
                       " Disketten: ohne Terminal kann niemand die 2. Diskette einlegen. "
                       "Es wurde keine Diskette beschrieben.");
  }
  throw BuildStopped("Ohne Terminal kann niemand die " + wanted + " einlegen.");
}

Key BuildAnswers::WaitForKey() {
  const std::optional<std::string>& expected = ExpectedKeys();
  std::vector<std::string> rows = ScreenRows();
  int at = PromptRow();
  while (at > 1 && rows[static_cast<std::size_t>(at - 1)].empty()) --at;
  const std::string prompt = rows[static_cast<std::size_t>(at - 1)];
  if (!expected) throw BuildStopped("Die Einrichtung erwartet eine Eingabe in ein Feld.");
  const std::string& allowed = *expected;
  if (allowed == "JNjn" || allowed == "jnJN") {
    if (Has(prompt, "Soll VELKORA.EXE gleich aufgerufen werden")) {
      finished_ = true;
      return keys::Char('N');
    }
    if (Has(prompt, "Sind genügend formatierte Disketten") || Has(prompt, "Sind alle Ihre Info"))
      return keys::Char('J');
  } else if (allowed == "012") {
    return keys::Char(choices_.printTable ? '2' : '0');
  } else if (Has(prompt, "(RETURN=START)") && (allowed == "\r" || allowed == "\r\x1b")) {
    return AnswerDiskettePrompt(prompt, allowed == "\r\x1b");
  } else if (allowed == "\r") {
    // The comparison table's RETURN tells only a print that failed; every other page is read.
    bool table = std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
      return Has(row, "Möchten Sie eine Vergleichstabelle haben ?");
    });
    TellPage(table);
    return keys::kEnter;
  }
  throw BuildStopped("Die Einrichtung fragt, was ohne Bildschirm niemand beantworten kann: " +
                     std::string(Trimmed(prompt)));
}
