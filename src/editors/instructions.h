#pragma once
// F1: the two pages of instructions.
void ShowInstructions();
