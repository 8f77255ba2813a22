// The release latch shared by every caller: a key counts as released once,
// when a query finds it up after an earlier query of the same key found it down.
#pragma once
#include <array>
#include <cstddef>

namespace sw {

class KeyLatch {
public:
    bool released(int scanCode, bool downNow) {
        if (scanCode < 0 || scanCode >= static_cast<int>(seenDown_.size())) return false;
        bool was = seenDown_[static_cast<size_t>(scanCode)];
        seenDown_[static_cast<size_t>(scanCode)] = downNow;
        return was && !downNow;
    }
    void reset() { seenDown_.fill(false); }

private:
    std::array<bool, 256> seenDown_{};
};

} // namespace sw
