#pragma once
#include <cstdint>

namespace sw {
int32_t ringDistance(int32_t x, int32_t y); // Chebyshev distance from the Player
void markSeen();
void drawMap();
} // namespace sw
