// The golden catalogues. Any change to what the generator makes or to how a
// level is drawn changes one of them; a change that is meant regenerates them
// (./test --update-golden) and says why in its commit.
//
// Levels: what the level tool makes for a fixed table of (mode, kind, size,
// level, seed), pinned as a hash of the saved bytes and the number of
// entities of each kind, so a change to the order or the odds of the
// generator's draws changes some line.
//
// Frames: fixed levels from the level tool, drawn by the snapshot tool on the
// real SDL platform (offscreen driver) and compared pixel for pixel, so the
// path from generation through entering a level to the frame is pinned.
#include "platform/png_io.h"
#include "tests/save_decode.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace sw::test {
namespace {

struct LevelCase {
    const char* mode;
    const char* kind;
    int size, level;
    uint64_t seed;
};

// Every kind in both modes from the smallest to the largest size, the first
// level (no hearts) and late ones; extra large dungeons so that the rare
// arms caches and feasts are drawn for often enough to be pinned.
const std::vector<LevelCase>& levelCases() {
    static const std::vector<LevelCase> cases{
        {"casual", "island", 50, 1, 1},         {"casual", "island", 200, 3, 7},
        {"casual", "island", 500, 12, 2024},    {"casual", "island", 1000, 40, 99},
        {"casual", "forest", 50, 1, 2},         {"casual", "forest", 200, 3, 7},
        {"casual", "forest", 500, 12, 2025},    {"casual", "forest", 1000, 40, 98},
        {"casual", "cellar", 50, 1, 3},         {"casual", "cellar", 200, 3, 7},
        {"casual", "cellar", 500, 12, 2026},    {"casual", "cellar", 1000, 40, 97},
        {"casual", "crypt", 50, 1, 4},          {"casual", "crypt", 200, 3, 7},
        {"casual", "crypt", 500, 12, 2027},     {"casual", "crypt", 1000, 40, 96},
        {"survival", "island", 50, 1, 11},      {"survival", "island", 200, 3, 7},
        {"survival", "island", 500, 12, 3024},  {"survival", "island", 1000, 40, 89},
        {"survival", "forest", 50, 1, 12},      {"survival", "forest", 200, 3, 7},
        {"survival", "forest", 500, 12, 3025},  {"survival", "forest", 1000, 40, 88},
        {"survival", "cellar", 50, 1, 13},      {"survival", "cellar", 200, 3, 7},
        {"survival", "cellar", 500, 12, 3026},  {"survival", "cellar", 1000, 40, 87},
        {"survival", "crypt", 50, 1, 14},       {"survival", "crypt", 200, 3, 7},
        {"survival", "crypt", 500, 12, 3027},   {"survival", "crypt", 1000, 40, 86},
        {"casual", "cellar", 800, 25, 5},       {"casual", "crypt", 800, 25, 6},
        {"casual", "cellar", 1000, 60, 31337},  {"casual", "crypt", 1000, 60, 31338},
        {"survival", "cellar", 800, 25, 8},     {"survival", "crypt", 800, 25, 9},
        {"survival", "cellar", 1000, 60, 4242}, {"survival", "crypt", 1000, 60, 4243},
    };
    return cases;
}

constexpr std::array<const char*, 19> kindNames{
    "Player", "Barrier",   "Passage", "WallSlot", "Tool",         "Sword",   "Shield", "Foe",       "Heart", "Doubloon",
    "Torch",  "TorchIcon", "Ration",  "Meal",     "TreasurePile", "Landing", "Splat",  "ArmsCache", "Feast"};

uint64_t fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

const std::string levelTool = std::string(SW_BINARY_DIR) + "/tools/levelgen/saltwhistles-levelgen";
const std::string snapshotTool = std::string(SW_BINARY_DIR) + "/tools/snapshot/saltwhistles-snapshot";

std::string levelToolCommand(const char* mode, const char* kind, int size, int level, uint64_t seed,
                             const std::string& out) {
    std::ostringstream cmd;
    cmd << "'" << levelTool << "' --seed " << seed << " --mode " << mode << " --kind " << kind << " --size " << size
        << " --level " << level << " --out '" << out << "'";
    return cmd.str();
}

// One catalogue line, or a line saying what went wrong.
std::string catalogueLine(const LevelCase& c, const std::string& dir) {
    std::ostringstream id;
    id << c.mode << " " << c.kind << " size " << c.size << " level " << c.level << " seed " << c.seed;
    const std::string file = dir + "/level.sav";
    if (int rc = runCommand(levelToolCommand(c.mode, c.kind, c.size, c.level, c.seed, file)); rc != 0)
        return id.str() + ": the level tool exited with " + std::to_string(rc);

    const std::vector<uint8_t> bytes = fileBytes(file);
    const SavedGame saved = decodeSave(bytes);
    if (!saved.complete) return id.str() + ": the level file does not decode";
    std::array<int, kindNames.size()> counts{};
    for (const SavedEntity& e : saved.entities) {
        if (e.kind < 0 || e.kind >= static_cast<int32_t>(counts.size()))
            return id.str() + ": an entity of kind " + std::to_string(e.kind);
        ++counts[static_cast<size_t>(e.kind)];
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a64(bytes)));
    std::ostringstream line;
    line << id.str() << ": " << bytes.size() << " bytes fnv1a64 " << hash;
    for (size_t k = 0; k < counts.size(); ++k)
        if (counts[k]) line << " " << kindNames[k] << "=" << counts[k];
    return line.str();
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

TEST(GoldenLevels, TheGeneratorMakesTheCataloguedLevels) {
    ASSERT_TRUE(std::filesystem::exists(levelTool)) << levelTool;
    const std::string dir = scratchDir("levels");
    std::vector<std::string> made;
    for (const LevelCase& c : levelCases()) made.push_back(catalogueLine(c, dir));

    const std::string golden = goldenPath("levels.txt");
    if (updatingGolden()) {
        std::ofstream out(golden, std::ios::trunc);
        out << "# Level catalogue: mode kind size level seed: saved bytes, their FNV-1a 64 hash, entities per kind.\n";
        for (const std::string& line : made) out << line << "\n";
        ASSERT_TRUE(out.good()) << "cannot write " << golden;
        GTEST_SKIP() << "rewrote " << golden;
    }

    const std::vector<std::string> expected = readLines(golden);
    ASSERT_EQ(expected.size(), made.size()) << golden
                                            << " does not match the case table; regenerate it on purpose "
                                               "with ./test --update-golden";
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i], expected[i]);
}

// --- frames ------------------------------------------------------------

struct FrameCase {
    const char* name;
    const char* mode;
    const char* kind;
    int size, level;
    uint64_t seed;
};

// One per kind, and Survival's smaller counts on a bigger map.
const FrameCase frameCases[] = {
    {"casual-island", "casual", "island", 200, 3, 7},       {"casual-forest", "casual", "forest", 200, 3, 7},
    {"casual-cellar", "casual", "cellar", 200, 3, 7},       {"casual-crypt", "casual", "crypt", 200, 3, 7},
    {"survival-forest", "survival", "forest", 600, 14, 21},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

void expectSamePixels(const std::string& golden, const std::string& frame);

class GoldenFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(GoldenFrames, TheFrameMatchesPixelForPixel) {
    const FrameCase& c = GetParam();
    const std::string dir = scratchDir(c.name);
    const std::string level = dir + "/level.sav", frame = dir + "/frame.png";
    const std::string gen = levelToolCommand(c.mode, c.kind, c.size, c.level, c.seed, level);
    ASSERT_EQ(runCommand(gen), 0) << gen;
    const std::string snap = "'" + snapshotTool + "' '" + level + "' '" + frame + "'";
    ASSERT_EQ(runCommand(snap), 0) << snap;

    const std::string golden = goldenPath(std::string("frames/") + c.name + ".png");
    if (updatingGolden()) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(frame, golden, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << golden;
    }

    expectSamePixels(golden, frame);
}

// The main menu's mode choice: box, buttons and the achievements overlay with
// the whole of its frame, whose bottom edge the font's metrics once cut off.
TEST(GoldenMenuFrame, TheMenuMatchesPixelForPixelAndShowsTheWholeFrame) {
    const std::string frame = scratchDir("menu") + "/menu.png";
    const std::string snap = "'" + snapshotTool + "' --menu '" + frame + "'";
    ASSERT_EQ(runCommand(snap), 0) << snap;

    // The frame's light green outer edge: its top and bottom rows are 274 apart.
    const Image shot = decodePng(frame);
    ASSERT_FALSE(shot.empty()) << frame;
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        int green = 0;
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* px =
                &shot.rgba[(static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)) * 4];
            green += px[0] == 122 && px[1] == 255 && px[2] == 122;
        }
        if (green < 300) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    ASSERT_GE(top, 0) << "no frame drawn";
    EXPECT_EQ(bottom - top, 274) << "the frame's edge rows are " << top << " and " << bottom;

    const std::string golden = goldenPath("frames/menu.png");
    if (updatingGolden()) {
        std::filesystem::copy_file(frame, golden, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << golden;
    }
    expectSamePixels(golden, frame);
}

void expectSamePixels(const std::string& golden, const std::string& frame) {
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
