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

// Pieces of the above, exposed for the level tool and the tests.
// foodBias and heartChance of the current levelKind and playMode.
void chooseLevelParameters();
// The result weightedPick gives for the draw c in 0..d*(d+1)/2.
int32_t weightedPickFromDraw(int32_t a, int32_t b, int32_t favourHigh, int32_t c);
// A sword or shield count in Survival.
int32_t survivalReduction(int32_t count);
} // namespace sw
