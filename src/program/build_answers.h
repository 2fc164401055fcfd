#pragma once
// The build run as one command: its prompts are answered as a dealer who wants the build would
// answer them (J to both questions, the table on the printer or none, RETURN to every page and
// diskette prompt, N to starting the catalogue program), read from the prompt's allowed keys and
// the screen it stands on. What a page gives the dealer to read is passed on as lines.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"

// Thrown out of the build when it asks what no one here can answer (a diskette to be changed
// without a terminal, a question the command does not know); what() says so in German (UTF-8).
class BuildStopped : public std::runtime_error {
 public:
  explicit BuildStopped(const std::string& why) : std::runtime_error(why) {}
};

class BuildAnswers : public KeySource {
 public:
  struct Choices {
    bool printTable = false;  // the comparison table to LPT1: as well
    // A drive whose media are changed by hand (a device, or a folder drive such as a stick's):
    // each medium is asked for. With a terminal the dealer is asked there (RETURN or ESC);
    // without one only the first counts as in the drive, and a set that needs more stops (on a
    // device before the first is written).
    bool deviceDrive = false;
    bool terminal = false;
  };
  // tell gets each line the build gave to read (UTF-8); diskettesNeeded counts the diskettes a
  // set needs before the first one is written (for a device drive without a terminal).
  BuildAnswers(Choices choices, std::function<void(const std::string&)> tell,
               std::function<int()> diskettesNeeded);

  Key WaitForKey() override;
  bool PollKey(Key&) override { return false; }

  // A notice of the build report that was told already: a page that shows it again leaves it out.
  void NoticeTold(const std::string& utf8) { notices_.push_back(utf8); }

  // The build reached its last question: conversion, table, control file and set are complete.
  bool Finished() const { return finished_; }

 private:
  Key AnswerDiskettePrompt(const std::string& prompt, bool mayEscape);
  void TellPage(bool alertsOnly);

  Choices choices_;
  std::function<void(const std::string&)> tell_;
  std::function<int()> diskettesNeeded_;
  bool finished_ = false;
  int diskettesAsked_ = 0;
  std::vector<std::string> told_;     // the lines of the page told last
  std::vector<std::string> notices_;  // the notices of the report told so far
};

// The rows of the screen as UTF-8 without trailing blanks, row 1 first.
std::vector<std::string> ScreenRows();
// Asks on the terminal (standard input and output) for RETURN or ESC; true for RETURN. The
// terminal's modes are given back, also when a signal ends the wait.
bool AskReturnOrEscape(const std::string& prompt);
