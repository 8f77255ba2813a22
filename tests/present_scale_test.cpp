#include "platform/present_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace sw::present;

TEST(PresentScale, PictureIsTheLargestWholeScaleCentredOrTheShapeOnASmallOutput) {
    struct Case {
        int w, h;
        Rect picture;
        int whole;
    } cases[] = {
        {1024, 768, {0, 0, 1024, 768}, 1},
        {2048, 1536, {0, 0, 2048, 1536}, 2},
        {1920, 1080, {448, 156, 1024, 768}, 1},
        {1366, 768, {171, 0, 1024, 768}, 1},
        {1024, 1000, {0, 116, 1024, 768}, 1}, // bars above and below
        {2560, 1600, {256, 32, 2048, 1536}, 2},
        {3071, 2303, {511, 383, 2048, 1536}, 2}, // one pixel short of 3 x
        {987, 740, {0, 0, 987, 740}, 0},
        {1000, 900, {0, 75, 1000, 750}, 0},
        {0, 768, {}, 0},
    };
    for (const Case& c : cases) {
        const Rect r = fitPicture(c.w, c.h);
        EXPECT_EQ(r, c.picture) << c.w << "x" << c.h << " gave " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(wholeScale(r), c.whole) << c.w << "x" << c.h;
    }
}

TEST(PresentScale, WindowPositionsMapBackToTheLogicalScreen) {
    struct Case {
        Size window, pixels;
        int wx, wy, lx, ly;
    } cases[] = {
        {{1024, 768}, {1024, 768}, 0, 0, 0, 0},
        {{1024, 768}, {1024, 768}, 1023, 767, 1023, 767},
        {{1024, 768}, {1024, 768}, 1024, 10, -1, -1}, // past the right edge
        {{1024, 768}, {1024, 768}, -1, 10, -1, -1},
        {{2048, 1536}, {2048, 1536}, 2047, 1535, 1023, 767},
        {{2048, 1536}, {2048, 1536}, 1001, 601, 500, 300},
        {{1920, 1080}, {1920, 1080}, 447, 500, -1, -1},  // left bar
        {{1920, 1080}, {1920, 1080}, 1472, 500, -1, -1}, // right bar
        {{1920, 1080}, {1920, 1080}, 960, 155, -1, -1},  // top bar
        {{1920, 1080}, {1920, 1080}, 448, 156, 0, 0},
        {{1920, 1080}, {1920, 1080}, 1471, 923, 1023, 767},
        {{1920, 1080}, {1920, 1080}, 960, 540, 512, 384},
        // A window fitted to a small desktop, a little under 1 x.
        {{996, 747}, {996, 747}, 995, 746, 1023, 767},
        {{996, 747}, {996, 747}, 498, 373, 512, 384},
        // A high-DPI window: positions in its units, the picture in pixels.
        {{1024, 768}, {2048, 1536}, 512, 384, 512, 384},
        {{1024, 768}, {2048, 1536}, 1023, 767, 1023, 767},
    };
    for (const Case& c : cases) {
        int lx = 7, ly = 7;
        const bool inside = toLogical(c.wx, c.wy, c.window, c.pixels, lx, ly);
        EXPECT_EQ(inside, c.lx >= 0) << c.wx << "," << c.wy << " in " << c.pixels.w << "x" << c.pixels.h;
        EXPECT_EQ(lx, c.lx) << c.wx << "," << c.wy << " in " << c.pixels.w << "x" << c.pixels.h;
        EXPECT_EQ(ly, c.ly) << c.wx << "," << c.wy << " in " << c.pixels.w << "x" << c.pixels.h;
    }
}

TEST(PresentScale, StartWindowIsOneToOneWhereItFitsAndTheLargestShapeThatDoesElsewhere) {
    struct Case {
        Size usable, frame;
        int requested;
        Size start;
        int largest;
    } cases[] = {
        {{1280, 1024}, {2, 23}, 0, {1024, 768}, 1},
        {{1024, 768}, {0, 0}, 0, {1024, 768}, 1},   // exactly, without a frame
        {{1366, 768}, {2, 23}, 0, {992, 744}, 0},   // the frame does not fit: 4:3 of 1364 x 745
        {{1366, 740}, {2, 23}, 2, {956, 717}, 0},   // a panel takes more; a scale cannot help
        {{2560, 1600}, {2, 23}, 0, {1024, 768}, 2}, // 1 x unless asked
        {{2560, 1600}, {2, 23}, 2, {2048, 1536}, 2},
        {{2560, 1600}, {2, 23}, 5, {2048, 1536}, 2}, // no more than fits
        {{3000, 2400}, {0, 0}, 0, {1024, 768}, 2},
        {{0, 0}, {0, 0}, 0, {1024, 768}, 0}, // nothing known of the desktop
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startWindowSize(c.usable, c.frame, c.requested), c.start)
            << c.usable.w << "x" << c.usable.h << " asking " << c.requested;
        EXPECT_EQ(largestWindowScale(c.usable, c.frame), c.largest) << c.usable.w << "x" << c.usable.h;
    }
}

TEST(PresentScale, TextDpiCountsTheDisplaysPixelScaleOut) {
    struct Case {
        int dpi, scale, logical;
    } cases[] = {{96, 1, 96},  {72, 1, 72},  {120, 1, 120}, {144, 1, 144},
                 {168, 2, 84}, {192, 2, 96}, {288, 3, 96},  {30, 1, 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(displayPixelScale(c.dpi), c.scale) << c.dpi;
        EXPECT_EQ(logicalDpi(c.dpi), c.logical) << c.dpi;
    }
}

// A small checkerboard of distinct colours scaled into a larger output.
std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = ((x + y) % 2 ? 0xFFFFFFu : 0u) ^ (x * 16 + y);
    return px;
}

TEST(PresentScale, WholeScalesCopyExactBlocksAndLeaveTheBars) {
    const int sw = 8, sh = 6, n = 3;
    const auto src = pattern(sw, sh);
    const int ow = sw * n + 10, oh = sh * n + 4;
    std::vector<uint32_t> out(static_cast<size_t>(ow * oh), 0x123456u);
    const Rect pic{5, 2, sw * n, sh * n};
    Tables t;
    scale(src.data(), sw, sh, sw, out.data(), ow, pic, t);
    fillBars(out.data(), ow, ow, oh, pic, 0);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            const bool inside = x >= pic.x && x < pic.x + pic.w && y >= pic.y && y < pic.y + pic.h;
            const uint32_t want = inside ? src[static_cast<size_t>((y - pic.y) / n * sw + (x - pic.x) / n)] : 0u;
            ASSERT_EQ(out[static_cast<size_t>(y * ow + x)], want) << x << "," << y;
        }
}

TEST(PresentScale, OtherScalesKeepBlocksSolidAndMixOnlyAtTheirSeams) {
    // Two flat halves, black and white: a 2.5 x picture may mix only the
    // pixels at the seam between them; every other one is one of the two.
    const int sw = 4, sh = 2;
    std::vector<uint32_t> src(static_cast<size_t>(sw * sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) src[static_cast<size_t>(y * sw + x)] = x < 2 ? 0u : 0xFFFFFFu;
    const Rect pic{0, 0, 10, 5};
    std::vector<uint32_t> out(static_cast<size_t>(pic.w * pic.h), 0xABCDEFu);
    Tables t;
    scale(src.data(), sw, sh, sw, out.data(), pic.w, pic, t);
    for (int y = 0; y < pic.h; ++y) {
        int mixed = 0;
        for (int x = 0; x < pic.w; ++x) {
            const uint32_t p = out[static_cast<size_t>(y * pic.w + x)];
            if (x < 4) {
                EXPECT_EQ(p, 0u) << x << "," << y;
            }
            if (x > 5) {
                EXPECT_EQ(p, 0xFFFFFFu) << x << "," << y;
            }
            if (p != 0 && p != 0xFFFFFFu) {
                ++mixed;
                EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF) << "a grey, not a colour shift";
            }
        }
        EXPECT_LE(mixed, 2) << "row " << y;
    }
    // Downscaling (a small desktop's window) fills the whole picture too.
    const Rect small{0, 0, 3, 1};
    std::vector<uint32_t> down(3, 0xABCDEFu);
    scale(src.data(), sw, sh, sw, down.data(), 3, small, t);
    EXPECT_EQ(down[0], 0u);
    EXPECT_EQ(down[2], 0xFFFFFFu);
}

} // namespace
