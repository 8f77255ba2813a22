#include "records/ladder.h"

#include "levels/world_model.h"

#include <array>

namespace sw {

namespace {
constexpr std::array<int32_t, 20> defaultLadderScores{50000, 40000, 30000, 20000, 19000, 18000, 17000,
                                                      16000, 15000, 14000, 13000, 12000, 11000, 10000,
                                                      7500,  5000,  2500,  1000,  500,   250};
}

void buildFreshLadder() {
    ladder.clear();
    ladder.push_back(LadderEntry{0, game.playerName, 0, 0});
    for (uint8_t mode = 0; mode <= 1; ++mode)
        for (int32_t rank = 1; rank <= 20; ++rank)
            ladder.push_back(LadderEntry{mode, namePlaceholder, defaultLadderScores[rank - 1], rank});
    currentRecord = &ladder.front();
}

} // namespace sw

namespace sw {

// Stand-in until the records file lands: the ladder is left as it is.
void insertLadderEntry() {}

} // namespace sw
