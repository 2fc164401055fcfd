#pragma once
// velkora-setup --build: the whole build of F3 without the screens, for scripts and cron. It runs
// the build's own code on a display that shows nothing, with its prompts answered as a dealer who
// wants the build would answer them, and saves the parameter set afterwards as the exit does.

// Exit statuses of the command.
constexpr int kBuildComplete = 0;    // the set is complete (notices may stand in the report)
constexpr int kBuildFailed = 1;      // the build failed or could not start; the message says why
constexpr int kBuildWrongCall = 2;   // an unknown option or argument
constexpr int kBuildWebFailed = 3;   // the set is complete, the web export of --html failed

// True when one of the arguments is --build.
bool AsksForBuild(int argc, char** argv);
// Runs the command in the program folder, whose drives the host entry has set up.
int RunBuildCommand(int argc, char** argv);
