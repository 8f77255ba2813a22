// The score ladders of both modes (the entries themselves are world-model data).
#pragma once

namespace sw {

// A fresh ladder: the current record then 20 entries per mode.
void buildFreshLadder();

} // namespace sw
