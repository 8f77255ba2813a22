// The score ladders of both modes and the records file that keeps them with the
// lifetime tallies and the luck of fights (the entries themselves are
// world-model data).
#pragma once

namespace sw {

// A fresh ladder: the current record then 20 entries per mode.
void buildFreshLadder();
// Enters the current record's score into the ladder of its mode, then saves.
void insertLadderEntry();

} // namespace sw
