// Rendered frames of fixed levels on the real SDL platform (offscreen driver),
// compared pixel for pixel with the committed PNGs. The levels come from the
// level tool and the frames from the snapshot tool, so the whole path from
// generation through entering a level to the frame on screen is pinned.
// A change that is meant regenerates them (./test --update-golden) and says
// why in its commit.
#include "platform/png_io.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

namespace sw::test {
namespace {

struct FrameCase {
    const char* name;
    const char* mode;
    const char* kind;
    int size, level;
    int seed;
};

// One per kind, and Survival's smaller counts on a bigger map.
const FrameCase frameCases[] = {
    {"casual-island", "casual", "island", 200, 3, 7},       {"casual-forest", "casual", "forest", 200, 3, 7},
    {"casual-cellar", "casual", "cellar", 200, 3, 7},       {"casual-crypt", "casual", "crypt", 200, 3, 7},
    {"survival-forest", "survival", "forest", 600, 14, 21},
};

const std::string levelTool = std::string(SW_BINARY_DIR) + "/tools/levelgen/saltwhistles-levelgen";
const std::string snapshotTool = std::string(SW_BINARY_DIR) + "/tools/snapshot/saltwhistles-snapshot";

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class GoldenFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(GoldenFrames, TheFrameMatchesPixelForPixel) {
    const FrameCase& c = GetParam();
    const std::string dir = scratchDir(c.name);
    const std::string level = dir + "/level.sav", frame = dir + "/frame.png";
    std::ostringstream gen;
    gen << "'" << levelTool << "' --seed " << c.seed << " --mode " << c.mode << " --kind " << c.kind << " --size "
        << c.size << " --level " << c.level << " --out '" << level << "'";
    ASSERT_EQ(runCommand(gen.str()), 0) << gen.str();
    const std::string snap = "'" + snapshotTool + "' '" + level + "' '" + frame + "'";
    ASSERT_EQ(runCommand(snap), 0) << snap;

    const std::string golden = goldenPath(std::string("frames/") + c.name + ".png");
    if (updatingGolden()) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(frame, golden, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << golden;
    }

    const Image expected = decodePng(golden), actual = decodePng(frame);
    ASSERT_FALSE(expected.empty()) << "no golden frame " << golden
                                   << "; make it on purpose with ./test --update-golden";
    ASSERT_FALSE(actual.empty()) << frame;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(actual.width) + static_cast<size_t>(x)) * 4;
            bool same = true;
            for (size_t i = 0; i < 4; ++i) same = same && actual.rgba[at + i] == expected.rgba[at + i];
            if (same) continue;
            if (differing++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << "); the frame drawn is " << frame;
}

INSTANTIATE_TEST_SUITE_P(Levels, GoldenFrames, ::testing::ValuesIn(frameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

} // namespace
} // namespace sw::test
