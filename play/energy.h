// Energy and hunger: low enough in play/ that the step, the bump and the
// pick-up all change energy without including each other.
#pragma once
#include <cstdint>

namespace sw {

// The only way energy changes: rounded, kept in 0..250, panel redrawn.
void changeEnergy(int32_t delta);
// How much a step costs: up to three hunger rolls, the later ones only while
// Foes are left to beat.
int32_t hungerCount();

} // namespace sw
