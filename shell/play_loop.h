#pragma once
#include "play/outcomes.h" // PlayOutcome

namespace sw {
// One game, level after level, until it is over, suspended or the window closes.
void playGame();
// A frame's end-of-level checks after its flip: death first, else the exit.
int32_t checkLevelEnd();
} // namespace sw
