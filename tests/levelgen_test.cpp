#include "levels/generate.h"
#include "platform/random.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "tests/save_decode.h"
#include "tests/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>
#include <vector>

namespace sw::test {
namespace {

using LevelGenTest = HeadlessTest;

// Cells outside the grid count as not floor, so callers may look past the edge without checking
// bounds themselves.
bool floorAt(int32_t x, int32_t y) { return floorGrid.inside(x, y) && floorGrid[x][y] == 1; }

int32_t floorNeighbours(int32_t x, int32_t y) {
    int32_t n = 0;
    for (int d = 0; d < 4; ++d) n += floorAt(x + dirX[d], y + dirY[d]) ? 1 : 0;
    return n;
}

// Exactly one open side: a cell with none would be cut off, and one with two or more is a passage
// or a junction.
bool deadEndAt(int32_t x, int32_t y) { return floorAt(x, y) && floorNeighbours(x, y) == 1; }

// The state of a new game (program start followed by the menu's reset).
void startNewGame(int32_t mode, int32_t previousKind = NoLevel) {
    resetWorld();
    buildFreshLadder();
    game.playMode = mode;
    game.levelKind = previousKind;
    // Indexed by level kind. The kinds run from 1 to 4, so slot 0 belongs to none of them and
    // stays 0.
    game.levelSize = {0, 50, 50, 50, 50};
    game.lives = mode == Survival ? 1 : 3;
    game.energy = 250;
    // advanceLevel() counts up from here, so the first level gets number 1.
    game.levelNumber = 0;
}

struct LevelCase {
    int32_t kind;
    int32_t size;
    int32_t mode;
    int32_t levelNumber;
};

// Makes one level of a chosen kind and size without advanceLevel(), which would pick the kind and
// grow the size itself. The case's values go in after startNewGame(), which would overwrite them,
// and the seed is set last so that the level depends on nothing drawn earlier.
void makeLevel(const LevelCase& c, uint64_t seed) {
    startNewGame(c.mode);
    game.levelKind = c.kind;
    game.levelNumber = c.levelNumber;
    game.levelSize[c.kind] = c.size;
    seedRandom(seed);
    chooseLevelParameters();
    generateLevel();
}

// Callers look kinds up with operator[], which yields 0 for a kind that is absent, so no separate
// check for missing kinds is needed.
std::map<int32_t, int32_t> countKinds() {
    std::map<int32_t, int32_t> n;
    for (const Entity& e : entities) ++n[e.kind];
    return n;
}

// Marked piles (1) are the buried ones, unmarked piles (0) lie loose.
int32_t countPiles(int32_t marked) {
    int32_t n = 0;
    for (const Entity& e : entities) n += (e.kind == TreasurePile && e.marked == marked) ? 1 : 0;
    return n;
}

// Everything a generated level must satisfy whatever the seed.
void checkMaze(const LevelCase& c) {
    const int32_t maxX = game.mapMaxX, maxY = game.mapMaxY;
    // The extent is the last valid index, not a count: size 50 gives 15, and the grids then have
    // 16 columns and rows.
    ASSERT_EQ(maxX, mapExtentForSize(c.size));
    ASSERT_EQ(maxY, maxX);
    for (Grid* g : {&floorGrid, &wallGrid, &blockGrid, &seenGrid}) {
        ASSERT_EQ(g->columns(), maxX + 1);
        ASSERT_EQ(g->rows(), maxY + 1);
    }

    int32_t floors = 0, edges = 0;
    for (int32_t x = 0; x <= maxX; ++x)
        for (int32_t y = 0; y <= maxY; ++y) {
            if (!floorAt(x, y)) continue;
            ++floors;
            EXPECT_TRUE(x > 0 && y > 0 && x < maxX && y < maxY) << "floor on the border at " << x << "," << y;
            // Looking only right and down counts each neighbouring pair once, from its left or
            // upper cell.
            edges += (floorAt(x + 1, y) ? 1 : 0) + (floorAt(x, y + 1) ? 1 : 0);
            // Each possible 2x2 block is tested from its upper left cell. Corridors must stay one
            // cell wide.
            EXPECT_FALSE(floorAt(x + 1, y) && floorAt(x, y + 1) && floorAt(x + 1, y + 1))
                << "2x2 floor block at " << x << "," << y;
        }
    // The centre cell comes on top of the requested size, so size 50 means 51 floor cells.
    EXPECT_EQ(floors, c.size + 1);

    // A tree: connected from the centre cell, one edge fewer than cells.
    const int32_t cx = maxX / 2, cy = maxY / 2;
    ASSERT_TRUE(floorAt(cx, cy)) << "carving does not start at the centre";
    // Flood fill from the centre. The set refuses a cell it already holds, so each cell is pushed
    // at most once and the loop ends even if the maze has a ring.
    std::vector<std::pair<int32_t, int32_t>> stack{{cx, cy}};
    std::set<std::pair<int32_t, int32_t>> reached{{cx, cy}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        for (int d = 0; d < 4; ++d) {
            std::pair<int32_t, int32_t> n{x + dirX[d], y + dirY[d]};
            if (floorAt(n.first, n.second) && reached.insert(n).second) stack.push_back(n);
        }
    }
    EXPECT_EQ(static_cast<int32_t>(reached.size()), floors);
    // Neither check is enough alone. With 51 cells all reached and 50 edges there can be no ring,
    // so exactly one route joins any two cells; a ring plus a separate piece could also have 50
    // edges.
    EXPECT_EQ(edges, floors - 1);

    // Walls: exactly the solid cells with floor among their eight neighbours.
    for (int32_t x = 0; x <= maxX; ++x)
        for (int32_t y = 0; y <= maxY; ++y) {
            bool touches = false;
            // The loops include the cell itself, which changes nothing: if it is floor, the
            // expected wall value is 0 anyway.
            for (int32_t i = -1; i <= 1; ++i)
                for (int32_t j = -1; j <= 1; ++j) touches = touches || floorAt(x + i, y + j);
            const int32_t expected = (!floorAt(x, y) && touches) ? 1 : 0;
            EXPECT_EQ(wallGrid[x][y], expected) << "wall at " << x << "," << y;
        }
}

// Depends on the order of the entity list: the player comes first, then the landing, then the
// barrier. The size assertion guards the three iterator steps below. Player and landing share the
// start cell, and the barrier stands on the exit, a different dead end.
void checkStartAndExit() {
    ASSERT_GE(entities.size(), 3u);
    EXPECT_TRUE(deadEndAt(game.startX, game.startY));
    EXPECT_TRUE(deadEndAt(game.exitX, game.exitY));
    EXPECT_FALSE(game.startX == game.exitX && game.startY == game.exitY);
    auto it = entities.begin();
    const Entity& p = *it++;
    const Entity& landing = *it++;
    const Entity& barrier = *it;
    EXPECT_EQ(p.kind, Player);
    EXPECT_EQ(p.x, game.startX);
    EXPECT_EQ(p.y, game.startY);
    EXPECT_EQ(p.layer, 3);
    EXPECT_EQ(p.marked, 0);
    EXPECT_EQ(landing.kind, Landing);
    EXPECT_EQ(landing.x, game.startX);
    EXPECT_EQ(landing.y, game.startY);
    EXPECT_EQ(landing.layer, 2);
    EXPECT_EQ(barrier.kind, Barrier);
    EXPECT_EQ(barrier.x, game.exitX);
    EXPECT_EQ(barrier.y, game.exitY);
    EXPECT_EQ(barrier.blocking, 1);
    EXPECT_EQ(barrier.layer, 2);
}

void checkEntities(const LevelCase& c) {
    const int32_t n = c.size;
    std::map<std::pair<int32_t, int32_t>, int32_t> perCell;
    for (const Entity& e : entities) {
        // Counts entities per cell for the check after the loop, where only the start cell may
        // hold two.
        ++perCell[{e.x, e.y}];
        EXPECT_TRUE(floorAt(e.x, e.y)) << "kind " << e.kind << " off the floor";
        EXPECT_EQ(e.opacity, 255);
        EXPECT_EQ(e.hidden, 0);
        EXPECT_EQ(e.angle, 0);
        EXPECT_EQ(e.offsetX, 0);
        EXPECT_EQ(e.offsetY, 0);
        EXPECT_EQ(e.lifetime, 0);
        EXPECT_EQ(e.bornStep, 0);
        const bool blocks = e.kind == Foe || e.kind == Barrier;
        EXPECT_EQ(e.blocking, blocks ? 1 : 0) << "kind " << e.kind;
        // The player is on layer 3, the landing and whatever blocks the way on 2, and things lying
        // on the floor on 1.
        const int32_t layer = e.kind == Player ? 3 : (e.kind == Landing || blocks) ? 2 : 1;
        EXPECT_EQ(e.layer, layer) << "kind " << e.kind;
        if (e.kind == TreasurePile) {
            EXPECT_TRUE(e.marked == 0 || e.marked == 1);
        } else {
            EXPECT_EQ(e.marked, 0) << "kind " << e.kind;
        }
        if ((e.kind == TreasurePile && e.marked == 1) || e.kind == ArmsCache || e.kind == Feast) {
            EXPECT_TRUE(deadEndAt(e.x, e.y)) << "kind " << e.kind << " not on a dead end";
        }
    }
    for (auto& [cell, count] : perCell) {
        const bool start = cell.first == game.startX && cell.second == game.startY;
        EXPECT_EQ(count, start ? 2 : 1) << "cell " << cell.first << "," << cell.second;
    }

    auto k = countKinds();
    const bool survival = c.mode == Survival;
    // The Survival cut is applied to the finished bounds, after the percentage has been rounded
    // down. For size 50 the sword bounds are 1 and 2, and the cut leaves both as they are.
    auto reduce = [&](int32_t v) { return survival ? survivalReduction(v) : v; };
    EXPECT_EQ(k[Player], 1);
    EXPECT_EQ(k[Landing], 1);
    EXPECT_EQ(k[Barrier], 1);
    EXPECT_EQ(k[Tool], 1);
    EXPECT_EQ(k[Doubloon], game.doubloonsPlaced);
    EXPECT_GE(game.doubloonsPlaced, 3);
    EXPECT_LE(game.doubloonsPlaced, n * 20 / 100);
    EXPECT_GE(k[Sword], reduce(n * 2 / 100));
    EXPECT_LE(k[Sword], reduce(n * 5 / 100));
    EXPECT_GE(k[Shield], reduce(n * 2 / 100));
    EXPECT_LE(k[Shield], reduce(n * 4 / 100));
    // The rounded fourth root: size 50 gives 2.66, so 3 and at most 2 hearts; size 1000 gives
    // 5.62, so 6 and at most 5. Level 1 has none.
    const int32_t r = static_cast<int32_t>(std::lround(std::sqrt(std::sqrt(n))));
    EXPECT_LE(k[Heart], c.levelNumber == 1 ? 0 : r - 1);
    EXPECT_EQ(k[Foe], game.foesPlaced);
    // The brackets matter, because the division rounds down before doubling: size 50 gives 250 /
    // 100 = 2 and a limit of 4, whereas 2 * 50 * 5 / 100 would allow 5.
    EXPECT_LE(game.foesPlaced, 2 * (n * 5 / 100));
    // foodBias shifts the percentage range. With a bias of 2 and size 50 the bounds are 200 / 100
    // = 2 and 450 / 100 = 4; underground the bias is -1, which leaves 1 to 6 percent.
    EXPECT_GE(k[Ration], (game.foodBias + 2) * n / 100);
    EXPECT_LE(k[Ration], (game.foodBias + 7) * n / 100);
    EXPECT_EQ(k[TreasurePile], game.pilesPlaced);
    const int32_t buried = countPiles(1), loose = countPiles(0);
    // For size 50 the root is 7, so an Island has up to 7 loose piles, a Forest up to 6, and the
    // underground kinds up to 14, the rounded value of 14.14.
    const int32_t root = static_cast<int32_t>(std::lround(std::sqrt(n)));
    switch (c.kind) {
    case Island:
        EXPECT_LE(buried, 4);
        EXPECT_LE(loose, root);
        break;
    case Forest:
        EXPECT_LE(buried, 2);
        EXPECT_LE(loose, root - 1);
        break;
    default:
        EXPECT_EQ(buried, 0);
        EXPECT_GE(loose, 1);
        EXPECT_LE(loose, static_cast<int32_t>(std::lround(2 * std::sqrt(n))));
    }
    if (c.kind == Island || c.kind == Forest) {
        EXPECT_EQ(k[ArmsCache] + k[Feast], 0);
    }
    EXPECT_LE(k[ArmsCache] + k[Feast], 3);
    EXPECT_GE(k[Torch], 1);
    // Three percent of a small level may round down to 1 or less, so the limit is kept at 1 to
    // agree with the guaranteed torch: size 50 gives exactly one, size 1000 up to 30.
    EXPECT_LE(k[Torch], std::max(1, n * 3 / 100));
    for (int32_t never : {Passage, WallSlot, TorchIconSlot, Meal, Splat}) EXPECT_EQ(k[never], 0) << never;
}

TEST_F(LevelGenTest, GeneratedLevelsKeepTheirInvariantsOverManySeeds) {
    // Sizes run from the smallest, 50, to the cap of 1000, and each kind appears at several sizes.
    // With 40 seeds each, the twelve cases make 480 levels.
    const LevelCase cases[] = {
        {Island, 50, Casual, 1},    {Island, 50, Survival, 1},    {Forest, 57, Casual, 3},
        {Cellar, 56, Survival, 2},  {Crypt, 50, Casual, 4},       {Forest, 151, Survival, 9},
        {Crypt, 300, Casual, 7},    {Island, 411, Survival, 15},  {Cellar, 916, Casual, 30},
        {Island, 1000, Casual, 40}, {Cellar, 1000, Survival, 41}, {Crypt, 1000, Survival, 42},
    };
    for (const LevelCase& c : cases) {
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << c.kind << " size " << c.size << " mode " << c.mode << " seed " << seed);
            makeLevel(c, seed);
            checkMaze(c);
            checkStartAndExit();
            checkEntities(c);
            // A failed ASSERT leaves only the helper it stands in, so the loop has to stop itself;
            // otherwise one bad level would bury the report under hundreds of others.
            if (HasFailure()) return;
        }
    }
}

TEST_F(LevelGenTest, TheSameSeedMakesTheSameLevel) {
    // Flattens the extent, the start, the exit, the floor and the entities in list order, so a
    // mere change of entity order counts as a difference too.
    auto snapshot = [] {
        std::vector<int32_t> v{game.mapMaxX, game.startX, game.startY, game.exitX, game.exitY};
        for (int32_t x = 0; x <= game.mapMaxX; ++x)
            for (int32_t y = 0; y <= game.mapMaxY; ++y) v.push_back(floorGrid[x][y]);
        for (const Entity& e : entities) v.insert(v.end(), {e.kind, e.x, e.y, e.marked});
        return v;
    };
    makeLevel({Crypt, 400, Survival, 5}, 77);
    auto first = snapshot();
    // The level from another seed shows that the seed matters, and it also leaves foreign data in
    // the globals before the first level is made again.
    makeLevel({Crypt, 400, Survival, 5}, 78);
    EXPECT_NE(snapshot(), first);
    makeLevel({Crypt, 400, Survival, 5}, 77);
    EXPECT_EQ(snapshot(), first);
}

TEST_F(LevelGenTest, FirstLevelOfAGameIsASmallIslandWithTheLevelOneCounts) {
    std::map<std::string, std::set<int32_t>> seen;
    std::map<int32_t, int32_t> doubloons;
    for (int32_t mode : {Casual, Survival}) {
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " seed " << seed);
            startNewGame(mode, static_cast<int32_t>(seed % 5)); // whatever the previous game left
            seedRandom(seed);
            advanceLevel();
            generateLevel();
            ASSERT_EQ(game.levelNumber, 1);
            ASSERT_EQ(game.levelKind, Island);
            // The first level keeps its size: growth starts with the second.
            ASSERT_EQ(game.levelSize, (std::array<int32_t, 5>{0, 50, 50, 50, 50}));
            // 2 * 7.07 + 1 = 15.14, rounded to 15, which puts the centre at 15 / 2 = 7.
            ASSERT_EQ(game.mapMaxX, 15);
            ASSERT_EQ(floorGrid.columns(), 16);
            ASSERT_EQ(floorGrid[7][7], 1);
            ASSERT_GE(game.foodBias, 1);
            ASSERT_LE(game.foodBias, 2);
            checkMaze({Island, 50, mode, 1});
            auto k = countKinds();
            EXPECT_EQ(k[Tool], 1);
            EXPECT_EQ(k[Heart], 0);
            EXPECT_GE(k[Ration], (game.foodBias + 2) * 50 / 100);
            EXPECT_LE(k[Ration], (game.foodBias + 7) * 50 / 100);
            ++doubloons[k[Doubloon]];
            seen["doubloons"].insert(k[Doubloon]);
            seen["swords"].insert(k[Sword]);
            seen["shields"].insert(k[Shield]);
            seen["foes"].insert(k[Foe]);
            seen["buried"].insert(countPiles(1));
            seen["loose"].insert(countPiles(0));
            seen["torches"].insert(k[Torch]);
            if (HasFailure()) return;
        }
    }
    auto range = [](int32_t lo, int32_t hi) {
        std::set<int32_t> s;
        for (int32_t v = lo; v <= hi; ++v) s.insert(v);
        return s;
    };
    // Comparing whole sets demands more than the bounds: over the 600 levels each value in a range
    // must turn up at least once, and nothing outside it.
    EXPECT_EQ(seen["doubloons"], range(3, 10));
    EXPECT_EQ(seen["swords"], range(1, 2));
    EXPECT_EQ(seen["shields"], range(1, 2));
    EXPECT_EQ(seen["foes"], range(0, 4));
    EXPECT_EQ(seen["buried"], range(0, 4));
    EXPECT_EQ(seen["loose"], range(0, 7));
    EXPECT_EQ(seen["torches"], range(1, 1));
    EXPECT_GT(doubloons[10], 3 * doubloons[3]); // likelier near 10
}

// The result for every possible draw gives the exact distribution.
std::map<int32_t, int32_t> pickWeights(int32_t a, int32_t b, int32_t favourHigh) {
    std::map<int32_t, int32_t> w;
    const int32_t d = b - a;
    // The draws run from 0 to d(d + 1) / 2 inclusive. For 3..10, d is 7 and there are 29 draws; 28
    // of them give seven values the weights 1 to 7, and the extra one gives the eighth value its
    // single chance. With a equal to b only draw 0 remains.
    for (int32_t c = 0; c <= d * (d + 1) / 2; ++c) ++w[weightedPickFromDraw(a, b, favourHigh, c)];
    return w;
}

TEST(WeightedPickTest, ExactDistributions) {
    using W = std::map<int32_t, int32_t>;
    struct Case {
        int32_t a, b, favourHigh;
        W weights;
    } cases[] = {
        {1, 3, 0, W{{1, 2}, {2, 1}, {3, 1}}},
        {1, 4, 0, W{{1, 3}, {2, 2}, {3, 1}, {4, 1}}},
        {3, 10, 1, W{{3, 1}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {9, 6}, {10, 7}}},
        {1, 4, 1, W{{1, 1}, {2, 1}, {3, 2}, {4, 3}}},
        {5, 5, 0, W{{5, 1}}},
        {5, 5, 1, W{{5, 1}}},
        {1, 1, 0, W{{1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickWeights(c.a, c.b, c.favourHigh), c.weights) << c.a << ".." << c.b << " high " << c.favourHigh;
}

TEST(WeightedPickTest, DrawsOneValueInZeroToTheTriangleNumber) {
    struct Case {
        int32_t a, b, favourHigh;
    } cases[] = {{1, 3, 0}, {3, 10, 1}, {2, 2, 1}, {1, 7, 0}};
    for (const Case& c : cases) {
        const int32_t d = c.b - c.a;
        for (uint64_t seed = 1; seed <= 100; ++seed) {
            seedRandom(seed);
            const int32_t draw = randRange(0, d * (d + 1) / 2);
            // The number after the draw serves as a probe. If weightedPick() took more or fewer
            // numbers than this one randRange() call, the generator would stand elsewhere and the
            // same probe after it would differ.
            const int32_t after = rand(1000000);
            seedRandom(seed);
            EXPECT_EQ(weightedPick(c.a, c.b, c.favourHigh), weightedPickFromDraw(c.a, c.b, c.favourHigh, draw));
            EXPECT_EQ(rand(1000000), after) << "draws more than one number";
        }
    }
}

TEST(SurvivalReductionTest, CountsShrinkByJustUnderFifteenPercent) {
    // The telling rows are 10, 30 and 50: 85 percent would be 8.5, 25.5 and 42.5, and each must
    // land on the lower number. Counts up to 3 stay as they are.
    const std::pair<int32_t, int32_t> table[] = {
        {0, 0},  {1, 1},   {2, 2},   {3, 3},   {4, 3},   {5, 4},   {6, 5},   {7, 6},   {9, 8},   {10, 8},
        {11, 9}, {15, 13}, {20, 17}, {29, 25}, {30, 25}, {31, 26}, {40, 34}, {49, 42}, {50, 42},
    };
    for (auto [count, reduced] : table) EXPECT_EQ(survivalReduction(count), reduced) << count;
}

TEST(MapExtentTest, TwiceTheRootPlusOneRounded) {
    // Size 500 shows that rounding comes last: 2 * 22.36 + 1 = 45.72 gives 46, while rounding the
    // root to 22 first would give 45.
    const std::pair<int32_t, int32_t> table[] = {{50, 15}, {100, 21}, {200, 29}, {500, 46}, {1000, 64}};
    for (auto [size, extent] : table) EXPECT_EQ(mapExtentForSize(size), extent) << size;
}

TEST_F(LevelGenTest, KindSequenceSizesAndLevelParametersOverManyGames) {
    for (int32_t mode : {Casual, Survival}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        // Growth is made of draws from 0 to 3: two in Casual, so up to 6, and a third that counts
        // in Survival, so up to 9. Even 39 growths of 9 from 50 reach only 401, so the size cap
        // cannot distort this test.
        const int32_t maxGrowth = mode == Survival ? 9 : 6;
        std::map<int32_t, int32_t> growths;
        int32_t afterCellar = 0, crypts = 0, islands = 0, forests = 0;
        for (uint64_t seed = 1; seed <= 150; ++seed) {
            startNewGame(mode, static_cast<int32_t>(seed % 5));
            seedRandom(seed);
            // Set once per game and checked after each level: the sword is carried along, while
            // tool, torch and the level counters start again from 0.
            game.hasSword = 1;
            for (int32_t level = 1; level <= 40; ++level) {
                // For level 1 the kind left by the previous game is disregarded, as the game must
                // open on an Island whatever it was.
                const int32_t before = level == 1 ? NoLevel : game.levelKind;
                const auto sizes = game.levelSize;
                game.hasTool = game.hasTorch = 1;
                game.doubloonsFound = game.foesBeaten = game.pilesFound = game.steps = 9;
                advanceLevel();
                const int32_t kind = game.levelKind;
                ASSERT_EQ(game.levelNumber, level);
                ASSERT_EQ(game.hasTool + game.hasTorch + game.doubloonsFound + game.foesBeaten + game.pilesFound +
                              game.steps,
                          0);
                ASSERT_EQ(game.hasSword, 1);
                ASSERT_EQ(game.lives, mode == Survival ? 1 : 3);
                if (level == 1) {
                    ASSERT_EQ(kind, Island);
                    ASSERT_EQ(game.levelSize, sizes);
                } else {
                    if (before == Island || before == Forest) {
                        ASSERT_EQ(kind, Cellar);
                    }
                    if (before == Crypt) {
                        ASSERT_TRUE(kind == Island || kind == Forest) << kind;
                    }
                    if (kind == Crypt) {
                        ASSERT_EQ(before, Cellar);
                    }
                    if (before == Cellar) {
                        ++afterCellar;
                        crypts += kind == Crypt ? 1 : 0;
                    }
                    for (int32_t k = Island; k <= Crypt; ++k) {
                        const int32_t grown = game.levelSize[k] - sizes[k];
                        if (k != kind) {
                            ASSERT_EQ(grown, 0);
                        } else {
                            ASSERT_GE(grown, 0);
                            ASSERT_LE(grown, maxGrowth);
                            ++growths[grown];
                        }
                    }
                }
                // The forced Island of level 1 is left out, or it would tip the even split between
                // Island and Forest.
                islands += kind == Island && before != NoLevel ? 1 : 0;
                forests += kind == Forest ? 1 : 0;
                switch (kind) {
                case Island:
                    ASSERT_TRUE(game.foodBias == 1 || game.foodBias == 2);
                    ASSERT_EQ(game.heartChance, mode == Survival ? 10 : 15);
                    break;
                case Forest:
                    ASSERT_TRUE(game.foodBias == 0 || game.foodBias == 1);
                    ASSERT_EQ(game.heartChance, mode == Survival ? 20 : 30);
                    break;
                default: ASSERT_EQ(game.foodBias, -1); ASSERT_EQ(game.heartChance, mode == Survival ? 30 : 45);
                }
            }
        }
        EXPECT_EQ(static_cast<int32_t>(growths.size()), maxGrowth + 1) << "every growth 0.." << maxGrowth;
        const double cryptShare = static_cast<double>(crypts) / afterCellar;
        EXPECT_NEAR(cryptShare, cryptChance[mode] / 100.0, 0.04);
        EXPECT_NEAR(static_cast<double>(islands) / (islands + forests), 0.5, 0.04);
    }
}

// A Crypt follows a Cellar when the draw is at most the mode's chance: the
// seeds whose first draw is exactly 20 (Casual) and 35 (Survival), and one
// above each.
TEST_F(LevelGenTest, ACryptAtExactlyTheModesChance) {
    struct Case {
        int32_t mode;
        uint64_t seed;
        int32_t draw, kindBefore;
        bool crypt;
    };
    const Case cases[] = {
        {Casual, 119, 20, Cellar, true},
        {Survival, 90, 35, Cellar, true},
        {Casual, 90, 35, Cellar, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " seed " << c.seed);
        seedRandom(c.seed);
        ASSERT_EQ(randRange(1, 100), c.draw) << "the seed's first draw";
        startNewGame(c.mode, c.kindBefore);
        game.levelNumber = 3;
        seedRandom(c.seed);
        advanceLevel();
        EXPECT_EQ(game.levelKind == Crypt, c.crypt) << "kind " << game.levelKind;
    }
}

TEST_F(LevelGenTest, AdvanceLevelDrawsInItsOrder) {
    // The kind choice, then the growth of the new kind, then foodBias.
    for (int32_t previous : {Cellar, Crypt}) {
        for (int32_t mode : {Casual, Survival}) {
            for (uint64_t seed = 1; seed <= 60; ++seed) {
                SCOPED_TRACE(testing::Message() << "previous " << previous << " mode " << mode << " seed " << seed);
                seedRandom(seed);
                // The expected values are drawn by hand from the same seed, in the order
                // advanceLevel() must keep. The roll is taken even after a Crypt, where its result
                // is ignored, because leaving it out would shift each later number.
                const int32_t roll = randRange(1, 100);
                int32_t kind = Crypt;
                if (previous == Crypt || roll > cryptChance[mode]) {
                    // Draws again until the number is one of the two surface kinds, so the count
                    // of numbers used varies with the seed.
                    do kind = rand(4);
                    while (kind != Island && kind != Forest);
                }
                const int32_t g1 = rand(3), g2 = rand(3), g3 = rand(3);
                // Only the surface kinds draw a bias; underground it is fixed at -1 and no number
                // is used.
                const int32_t bias = kind == Island ? randRange(1, 2) : kind == Forest ? rand(1) : -1;

                startNewGame(mode, previous);
                // Past the first level, so that the kind is chosen and the size grows.
                game.levelNumber = 3;
                game.levelSize[kind] = 100;
                seedRandom(seed);
                advanceLevel();
                ASSERT_EQ(game.levelKind, kind);
                // Casual is mode 0 and Survival mode 1, so the third growth draw is made in both
                // modes but adds nothing in Casual.
                ASSERT_EQ(game.levelSize[kind], 100 + g1 + g2 + g3 * mode);
                ASSERT_EQ(game.foodBias, bias);
            }
        }
    }
}

TEST_F(LevelGenTest, ASizeThatReachedTheCapStaysThere) {
    game.playMode = Survival;
    // Close enough for growth to overshoot: 995 + 9 would be 1004, which must be held at 1000.
    game.levelSize[Cellar] = 995;
    bool reached = false;
    for (int i = 0; i < 200; ++i) {
        growLevelSize(Cellar);
        ASSERT_LE(game.levelSize[Cellar], 1000);
        if (reached) {
            ASSERT_EQ(game.levelSize[Cellar], 1000);
        }
        reached = game.levelSize[Cellar] == 1000;
    }
    EXPECT_TRUE(reached);
    // And through the progression: a Cellar at the cap after a surface level.
    game.levelKind = Forest;
    // A Forest is followed by a Cellar, so the capped size is the one that advanceLevel() tries to
    // grow.
    game.levelNumber = 20;
    advanceLevel();
    EXPECT_EQ(game.levelKind, Cellar);
    EXPECT_EQ(game.levelSize[Cellar], 1000);
    generateLevel();
    EXPECT_EQ(game.mapMaxX, 64);
}

TEST_F(LevelGenTest, AnUnknownKindFromADamagedSaveGoesOnWithAnIsland) {
    // All four lie outside the valid kinds 1 to 4, two of them directly beside the range.
    for (int32_t bad : {0, 5, 200, -1}) {
        SCOPED_TRACE(bad);
        startNewGame(Casual);
        game.levelKind = bad;
        game.levelNumber = 6;
        advanceLevel();
        ASSERT_EQ(game.levelKind, Island);
        EXPECT_GE(game.levelSize[Island], 50);
        EXPECT_LE(game.levelSize[Island], 56);
        generateLevel();
        checkMaze({Island, game.levelSize[Island], Casual, 7});
    }
}

TEST_F(LevelGenTest, AdvanceLevelStopsTheMusicOfTheLevelBefore) {
    hp->startSound();
    game.currentMusic = hp->loadSound("SOUNDS/ahoiLoop.wav");
    ASSERT_TRUE(hp->isLoaded(game.currentMusic));
    advanceLevel();
    // Exactly one sound call may be logged: stopping the old music, with nothing started in its
    // place.
    ASSERT_EQ(hp->sounds.size(), 1u);
    EXPECT_EQ(hp->sounds[0].op, SoundOp::Stop);
    EXPECT_EQ(hp->sounds[0].sound, game.currentMusic);
}

// --- the level tool ----------------------------------------------------

const std::string toolPath = std::string(SW_BINARY_DIR) + "/tools/levelgen/saltwhistles-levelgen";

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

ToolRun runTool(const std::string& args, const std::string& dir) {
    const std::string outFile = dir + "/stdout.txt", errFile = dir + "/stderr.txt";
    const std::string cmd = toolPath + " " + args + " >" + outFile + " 2>" + errFile;
    int status = std::system(cmd.c_str());
    ToolRun r;
    // system() returns a wait status, not the exit code itself. A tool ended by a signal has no
    // exit code and is reported as -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto text = [](const std::string& p) {
        auto b = fileBytes(p);
        return std::string(b.begin(), b.end());
    };
    r.out = text(outFile);
    r.err = text(errFile);
    return r;
}

// 92 fixed bytes plus the name, 3 bytes per cell and 32 per entity. An extent of 15 means 16 * 16
// = 256 cells, or 768 bytes of map.
size_t expectedLength(const SavedGame& s) {
    return 92 + s.name.size() + 3 * static_cast<size_t>((s.mapMaxX + 1) * (s.mapMaxY + 1)) + 32 * s.entities.size();
}

TEST_F(LevelGenTest, ToolWritesTheLevelsOfANewGameByteForByteRepeatably) {
    ASSERT_TRUE(std::filesystem::exists(toolPath)) << toolPath;
    const std::string dir = scratchDir("levelgen_tool_series");
    for (const char* run : {"a", "b", "c"}) std::filesystem::create_directories(dir + "/" + run);
    for (auto [run, seed] : {std::pair{"a", 31}, std::pair{"b", 31}, std::pair{"c", 32}}) {
        ToolRun r = runTool("--seed " + std::to_string(seed) + " --mode survival --levels 12 --out " + dir + "/" + run +
                                "/levels",
                            dir + "/" + run);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    bool anyDiffers = false;
    int32_t previousKind = NoLevel;
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "/levels/level-" + std::to_string(k) + ".sav";
        auto a = fileBytes(dir + "/a" + name), b = fileBytes(dir + "/b" + name), c = fileBytes(dir + "/c" + name);
        EXPECT_EQ(a, b);
        // One differing level in the series is enough, as two seeds may agree on some of them.
        anyDiffers = anyDiffers || a != c;
        SavedGame s = decodeSave(a);
        ASSERT_TRUE(s.complete);
        EXPECT_EQ(a.size(), expectedLength(s));
        EXPECT_EQ(s.levelNumber, k);
        EXPECT_EQ(s.lives, 1);
        EXPECT_EQ(s.energy, 250);
        // The save holds four sizes without the unused slot 0, hence the kind minus one.
        EXPECT_EQ(s.mapMaxX, mapExtentForSize(s.levelSize[s.levelKind - 1]));
        if (k == 1) {
            EXPECT_EQ(s.levelKind, Island);
        }
        if (previousKind == Island || previousKind == Forest) {
            EXPECT_EQ(s.levelKind, Cellar);
        }
        previousKind = s.levelKind;
    }
    EXPECT_TRUE(anyDiffers);
    EXPECT_FALSE(std::filesystem::exists(dir + "/a/levels/level-13.sav"));

    // The tool's levels are the ones a game makes in-process from the same seed.
    startNewGame(Survival);
    // Seeded once for the series, not per level: level 3 matches only if levels 1 and 2 used up
    // exactly the same numbers.
    seedRandom(31);
    for (int k = 1; k <= 3; ++k) {
        advanceLevel();
        generateLevel();
    }
    writeSaveFile(dir + "/inprocess.sav");
    EXPECT_EQ(fileBytes(dir + "/inprocess.sav"), fileBytes(dir + "/a/levels/level-3.sav"));
}

TEST_F(LevelGenTest, ToolMakesOneLevelOfAGivenKindSizeAndNumber) {
    ASSERT_TRUE(std::filesystem::exists(toolPath)) << toolPath;
    const std::string dir = scratchDir("levelgen_tool_single");
    ToolRun r = runTool(
        "--seed 9 --mode casual --kind crypt --size 700 --level 6 --name Hook --out " + dir + "/crypt.sav", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    auto bytes = fileBytes(dir + "/crypt.sav");
    SavedGame s = decodeSave(bytes);
    ASSERT_TRUE(s.complete);
    EXPECT_EQ(bytes.size(), expectedLength(s));
    EXPECT_EQ(s.name, "Hook");
    EXPECT_EQ(s.levelKind, Crypt);
    EXPECT_EQ(s.levelNumber, 6);
    // Only the requested kind changes its size; the other three keep the starting 50.
    EXPECT_EQ(s.levelSize, (std::array<int32_t, 4>{50, 50, 50, 700}));
    EXPECT_EQ(s.mapMaxX, mapExtentForSize(700));
    EXPECT_EQ(s.lives, 3);
    int32_t floors = 0;
    for (const SavedCell& c : s.cells) floors += c.floor;
    EXPECT_EQ(floors, 701);

    // A second run over the existing file gives the same bytes.
    r = runTool("--seed 9 --mode casual --kind crypt --size 700 --level 6 --name Hook --out " + dir + "/crypt.sav",
                dir);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(fileBytes(dir + "/crypt.sav"), bytes);
}

TEST_F(LevelGenTest, ToolRejectsBadArgumentsWithOneLineNamingThem) {
    ASSERT_TRUE(std::filesystem::exists(toolPath)) << toolPath;
    const std::string dir = scratchDir("levelgen_tool_bad");
    const std::string out = " --out " + dir + "/x";
    // Each command line is paired with the option its error message must name. Sizes 49 and 1001
    // lie just outside the accepted range, and other rows leave out, repeat or wrongly combine
    // options.
    const std::pair<std::string, std::string> cases[] = {
        {"--seed abc --mode casual --levels 2" + out, "--seed"},
        {"--seed 1 --mode hard --levels 2" + out, "--mode"},
        {"--seed 1 --mode casual --levels 0" + out, "--levels"},
        {"--seed 1 --mode casual --levels 2", "--out"},
        {"--mode casual --levels 2" + out, "--seed"},
        {"--seed 1 --mode casual --kind swamp --size 50 --level 1" + out, "--kind"},
        {"--seed 1 --mode casual --kind forest --size 49 --level 1" + out, "--size"},
        {"--seed 1 --mode casual --kind forest --size 1001 --level 1" + out, "--size"},
        {"--seed 1 --mode casual --kind forest --size 60 --level -3" + out, "--level"},
        {"--seed 1 --mode casual --kind forest --level 2" + out, "--size"},
        {"--seed 1 --mode casual --levels 2 --kind forest --size 60 --level 2" + out, "--kind"},
        {"--seed 1 --mode casual --levels 2 --colour red" + out, "--colour"},
        {"--seed 1 --seed 2 --mode casual --levels 2" + out, "--seed"},
        {"--seed 1 --mode", "--mode"},
    };
    for (const auto& [args, named] : cases) {
        SCOPED_TRACE(args);
        ToolRun r = runTool(args, dir);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Checked after all the cases: the arguments must be refused before anything is written to the
    // output path they share.
    EXPECT_FALSE(std::filesystem::exists(dir + "/x"));
}

} // namespace
} // namespace sw::test
