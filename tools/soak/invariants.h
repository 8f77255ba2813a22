// The states the game can reach, checked after every frame of a soak: what
// the rules never allow, whatever the input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sw {

struct InvariantWatch {
    // Carried from frame to frame: the score may not fall within a game.
    int32_t lastScore = 0;
    const void* lastRecord = nullptr;
};

// Appends one line per broken rule to faults.
void checkInvariants(InvariantWatch& watch, std::vector<std::string>& faults);

} // namespace sw
