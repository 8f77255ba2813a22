// Scenes the tests, benchmarks and tools share, so each measures or checks
// the same thing.
#pragma once

namespace sw::support {

// A new game's Forest level 3 (size 200) with four Foes placed round the
// Player, entered as play enters it but without the arrival story. Needs a
// platform with the sprites loaded and a seeded generator. False when the
// level has no Player or fewer than four Foes.
bool enterForestWithFoes();

} // namespace sw::support
