// One line per figure beside its floor, the same in every benchmark.
#pragma once

#include <cstdio>

namespace sw::bench {

// "label: 12.3 unit against a floor of 4.5 unit = 2.73 (goal <= 1.10: not met)";
// a goal of 0 prints none.
inline void printRatio(const char* label, double figure, double floor, const char* unit, double goal = 0) {
    const double ratio = floor > 0 ? figure / floor : 0;
    std::printf("%s: %.3f %s against a floor of %.3f %s = %.2f", label, figure, unit, floor, unit, ratio);
    if (goal > 0) std::printf(" (goal <= %.2f: %s)", goal, ratio <= goal ? "met" : "not met");
    std::printf("\n");
}

} // namespace sw::bench
