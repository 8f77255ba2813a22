// The one random generator and its uniform draws.
#include "platform/random.h"

#include "platform/platform.h"

#include <chrono>

namespace sw {
namespace {

// SplitMix64: a 64-bit counter stepped by the golden-ratio constant, each
// value scrambled by two xor-shift-multiply rounds. Small, fast and the same
// on every machine, so a seed always makes the same levels.
uint64_t state = 0;
bool seeded = false;

uint64_t next64() {
    if (!seeded) {
        uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        seedRandom(t ^ 0x5eed5a17u);
    }
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in 0..span-1 without modulo bias.
uint64_t below(uint64_t span) {
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do {
        v = next64();
    } while (v >= limit);
    return v % span;
}

} // namespace

void seedRandom(uint64_t seed) {
    state = seed;
    seeded = true;
}

bool randomSeeded() { return seeded; }

int32_t rand(int32_t max) {
    if (max <= 0) {
        next64(); // a draw is a draw, whatever its range
        return 0;
    }
    return static_cast<int32_t>(below(static_cast<uint64_t>(max) + 1));
}

int32_t randRange(int32_t min, int32_t max) {
    if (max < min) return max;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(below(span)));
}

} // namespace sw
