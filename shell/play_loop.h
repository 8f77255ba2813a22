#pragma once
#include "play/outcomes.h" // PlayOutcome

namespace sw {
// One game, level after level, until it is over, suspended or the window closes.
void playGame();
} // namespace sw
