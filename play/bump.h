// Walking into a blocked cell: digging, unlocking and fighting.
#pragma once
#include "levels/world_model.h"

#include <cstdint>

namespace sw {

void bump(int32_t x, int32_t y);

// The dice of a fight once the brawl is over, r being the brawl's last draw;
// (ox, oy) is where the Player stood before it. True when the Player died.
// Kept apart from the animation so it can be measured and tested alone.
bool resolveFight(EntityList::iterator foe, int32_t r, int32_t ox, int32_t oy);

} // namespace sw
