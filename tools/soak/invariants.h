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
    // The records file as last seen; a change means the game wrote it.
    bool recordsSeen = false;
    uint64_t recordsInode = 0, recordsSize = 0;
    int64_t recordsModifiedNs = 0;
    long recordsWrites = 0; // changes seen, each one read and checked
};

// What a records file says, read apart from the game's own reader so that both
// cannot share one mistake. False, with the reason, when it is not a whole file.
struct RecordsEntry {
    std::string name;
    int32_t score;
};
bool decodeRecords(const std::string& bytes, std::vector<RecordsEntry>& entries, std::string& why);

// Appends one line per broken rule to faults. The records file is looked for
// in the working folder.
void checkInvariants(InvariantWatch& watch, std::vector<std::string>& faults);

} // namespace sw
