// The level catalogue: what the level tool makes for a fixed table of (mode,
// kind, size, level, seed), pinned as a hash of the saved bytes and the number
// of entities of each kind. Any change to the order or the odds of the
// generator's draws changes some line here; a change that is meant must
// regenerate the file (./test --update-golden) and say why in its commit.
#include "tests/save_decode.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// One catalogue line, or a line saying what went wrong.
std::string catalogueLine(const LevelCase& c, const std::string& dir) {
    std::ostringstream id;
    id << c.mode << " " << c.kind << " size " << c.size << " level " << c.level << " seed " << c.seed;
    const std::string file = dir + "/level.sav";
    std::ostringstream cmd;
    cmd << "'" << levelTool << "' --seed " << c.seed << " --mode " << c.mode << " --kind " << c.kind << " --size "
        << c.size << " --level " << c.level << " --out '" << file << "'";
    if (int rc = runCommand(cmd.str()); rc != 0) return id.str() + ": the level tool exited with " + std::to_string(rc);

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

} // namespace
} // namespace sw::test
