#pragma once
#include <cstdint>
#include <list>
#include <string>

namespace sw {

struct LadderEntry {
    uint8_t mode = 0;
    std::string name;
    int32_t score = 0;
    int32_t rank = 0;
};

extern std::list<LadderEntry> ladder;
extern LadderEntry* currentRecord; // its score is the running score

// A fresh ladder: the current record then 20 entries per mode.
void buildFreshLadder();

} // namespace sw
