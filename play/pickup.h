// What the Player takes from the cell it has just stepped onto.
#pragma once
#include <cstdint>

namespace sw {
void pickUp(int32_t x, int32_t y);
} // namespace sw
