#pragma once

namespace sw {
void renderFrame();      // clear, map, panel, timers, frame timing; no flip
void updateAnimations(); // called by renderFrame only
} // namespace sw
