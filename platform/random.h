// The game's one random generator. Seeded from the clock at its first use
// unless a test (or a tool) seeds it first. Its state: whole run.
#pragma once
#include <cstdint>

namespace sw {

int32_t rand(int32_t max);                   // uniform in 0..max (0 when max <= 0)
int32_t randRange(int32_t min, int32_t max); // uniform in min..max; max when max < min
void seedRandom(uint64_t seed);
bool randomSeeded();

} // namespace sw
