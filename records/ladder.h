// The score ladders of both modes and the records file that keeps them with the
// lifetime tallies and the luck of fights (the entries themselves are
// world-model data).
#pragma once
#include <cstddef>
#include <cstdint>

namespace sw {

constexpr const char* recordsFileName = "highscores.dat";
// A longer name in the records file is read, and so written back, as its
// first this many bytes (cut at a character), which bounds what any file costs.
constexpr size_t longestStoredName = 4096;

// A fresh ladder: the current record then 20 entries per mode.
void buildFreshLadder();
// A fresh ladder, then what the records file holds; creates the file when
// there is none.
void loadRecords();
// Rewrites the records file whole (luck, tallies, the 40 ladder entries),
// keeping what another program wrote to it since this run read it.
void saveRecords();
// Enters the current record's score into the ladder of its mode, then saves.
void insertLadderEntry();
// The best score a player has set in a mode (unclaimed entries do not count), else 0.
int32_t bestClaimedScore(int32_t mode);

} // namespace sw
