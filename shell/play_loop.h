#pragma once
#include <cstdint>

namespace sw {
enum PlayOutcome : int32_t { KeepPlaying = 0, StopPlaying = 1, NextLevel = 2 };
void playGame();
} // namespace sw
