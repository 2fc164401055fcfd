#pragma once
// F3: the catalogue build, from its two questions to the offer to start the catalogue program.

// What comes after the build: the main menu again, or the end of the run (the dealer asked for
// the catalogue program, whose keys are stuffed already; the caller runs the exit sequence).
enum class AfterBuild { kMainMenu, kEndRun };
AfterBuild RunBuild();
