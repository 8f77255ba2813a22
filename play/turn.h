// A turn of play: the arrows, the step with its hunger.
#pragma once
#include <cstdint>

namespace sw {

// 1 when the player asked to leave the game (Escape held), else 0.
int32_t handleTurnInput();
// Moves the Player onto the free cell (nx, ny) with everything a step brings.
void makeStep(int32_t nx, int32_t ny);
// Removes at most one timed entity whose lifetime has run out.
void expireEntities();

} // namespace sw
