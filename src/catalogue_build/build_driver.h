#pragma once
// F3: the catalogue build, from its two questions to the offer to start the catalogue program.
void RunBuild();
