#pragma once
#include <cstdint>

namespace sw {
void addScore(int32_t n); // the only way the score changes
} // namespace sw
