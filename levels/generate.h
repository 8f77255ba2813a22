#pragma once
#include <cstdint>

namespace sw {
void advanceLevel();
void growLevelSize(int32_t kind);
void generateLevel();
void carveMaze();
void placeStartAndExit();
void populateLevel();
int32_t weightedPick(int32_t a, int32_t b, int32_t favourHigh);
// Map extent for a level size: round(2 * sqrt(size) + 1).
int32_t mapExtentForSize(int32_t size);
} // namespace sw
