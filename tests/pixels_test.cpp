// A frame is redrawn only where it changed by drawing each of its commands
// kept to the changed areas. That is only sound if a drawing kept to an area
// gives there exactly the pixels the whole drawing gives, touches nothing
// outside it, and a turned blit never reaches past its stated bounds.
#include "platform/pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sw::test {
namespace {

using pixels::Area;
using pixels::Buffer;

constexpr uint32_t key = 0x00FF00FF;

// Every pixel different from its neighbours, so a shifted sample shows.
Buffer patterned(int w, int h, uint32_t seed, bool withKey) {
    Buffer b;
    b.allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = (seed + static_cast<uint32_t>(x) * 2654435761u + static_cast<uint32_t>(y) * 40503u) & 0xFFFFFF;
            b.row(y)[x] = withKey && (x + y) % 5 == 0 ? key : v;
        }
    return b;
}

const Buffer sprite = patterned(23, 17, 7, true);
const std::vector<uint8_t> mask = [] {
    std::vector<uint8_t> m(19 * 9);
    for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : i * 37);
    return m;
}();

struct Drawing {
    std::string name;
    std::function<void(Buffer&, const Area&)> draw;
    int turn = -1; // a blit of sprite at (20, 10) turned this much; -1 for others
};

std::vector<Drawing> drawings() {
    std::vector<Drawing> out = {
        {"fill", [](Buffer& b, const Area& a) { pixels::fill(b, -3, 5, 30, 20, 0x123456, a); }},
        {"outline", [](Buffer& b, const Area& a) { pixels::outline(b, 10, 4, 40, 30, 0x654321, a); }},
        {"coverage", [](Buffer& b, const Area& a) { pixels::coverage(b, mask.data(), 19, 9, 30, 20, 0xABCDEF, a); }},
        {"half-opaque blit",
         [](Buffer& b, const Area& a) { pixels::rotated(b, sprite, 20, 10, 0, true, key, 100, a); }},
        {"off-edge turned blit",
         [](Buffer& b, const Area& a) { pixels::rotated(b, sprite, -9, 38, 33, true, key, 255, a); }},
    };
    for (int turn : {0, 90, 180, 270, 33, 317}) {
        const bool useKey = turn % 180 == 0 || turn == 317;
        const int opacity = turn == 317 ? 180 : 255;
        out.push_back(
            {"blit turned " + std::to_string(turn),
             [=](Buffer& b, const Area& a) { pixels::rotated(b, sprite, 20, 10, turn, useKey, key, opacity, a); },
             turn});
    }
    return out;
}

TEST(Pixels, DrawingKeptToAnAreaIsTheWholeDrawingThereAndNothingElsewhere) {
    const Buffer base = patterned(64, 48, 99, false);
    const Area areas[] = {
        {0, 0, 64, 48},   // all of it
        {25, 12, 33, 40}, // a column through the middle of every drawing
        {0, 0, 21, 11},   // a corner
        {41, 29, 64, 48}, // the far corner
        {-10, -10, 5, 5}, // partly off the buffer
        {30, 30, 30, 40}, // empty
        {21, 0, 22, 48},  // one column
        {0, 25, 64, 26},  // one row
    };
    for (const Drawing& d : drawings()) {
        Buffer whole = base;
        d.draw(whole, Area::of(whole));
        EXPECT_NE(whole.px, base.px) << d.name << " draws something";
        for (const Area& a : areas) {
            Buffer kept = base;
            d.draw(kept, a);
            int wrong = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    const bool in = x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
                    wrong += kept.row(y)[x] != (in ? whole : base).row(y)[x];
                }
            EXPECT_EQ(wrong, 0) << d.name << " kept to " << a.x0 << "," << a.y0 << " - " << a.x1 << "," << a.y1;
        }
    }
}

TEST(Pixels, ATurnedBlitStaysWithinItsBounds) {
    const Buffer base = patterned(64, 48, 99, false);
    for (const Drawing& d : drawings()) {
        if (d.turn < 0) continue;
        Buffer whole = base;
        d.draw(whole, Area::of(whole));
        const Area bounds = pixels::rotatedBounds(whole, sprite.width, sprite.height, 20, 10, d.turn);
        int outside = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (whole.row(y)[x] != base.row(y)[x])
                    outside += x < bounds.x0 || x >= bounds.x1 || y < bounds.y0 || y >= bounds.y1;
        EXPECT_EQ(outside, 0) << d.name;
    }
}

} // namespace
} // namespace sw::test
