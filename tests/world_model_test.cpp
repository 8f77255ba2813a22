/*
 * Checks the level model's globals and the helpers for random numbers and rounding. The model
 * tests run on the shared fixture, which resets the globals first, so they can read start values
 * or change grids and lists freely. The random and rounding tests need no fixture, and the random
 * ones set their own seed.
 */
#include "tests/test_support.h"

#include "platform/random.h"

#include <map>

namespace sw::test {

using WorldModelTest = HeadlessTest;

// The map limits are the last valid indices, not sizes, so 15 and 20 must give 16 columns and 21
// rows.
TEST_F(WorldModelTest, ClearLevelReallocatesAtTheMapSizeAndEmptiesLists) {
    game.mapMaxX = 15;
    game.mapMaxY = 20;
    floorGrid[3][3] = 1;
    entities.push_back(Entity{});
    activeCells.push_back({});
    candidates.push_back({});
    clearLevel();
    for (Grid* g : {&floorGrid, &wallGrid, &blockGrid, &seenGrid}) {
        EXPECT_EQ(g->columns(), 16);
        EXPECT_EQ(g->rows(), 21);
    }
    EXPECT_EQ(floorGrid[3][3], 0);
    EXPECT_TRUE(entities.empty());
    EXPECT_TRUE(activeCells.empty());
    EXPECT_TRUE(candidates.empty());
}

TEST_F(WorldModelTest, RemoveEntityClearsItsBlockCellEvenWhenNotBlocking) {
    clearLevel();
    Entity a;
    a.kind = Doubloon;
    a.x = 4, a.y = 5;
    Entity b;
    b.kind = Foe;
    b.x = 6, b.y = 5;
    b.blocking = 1;
    entities.push_back(a);
    entities.push_back(b);
    blockGrid[4][5] = 1; // as if solid or stale
    blockGrid[6][5] = 1;
    // Removal returns the position of the following entity, so a loop can remove while it walks
    // the list.
    auto next = removeEntity(entities.begin());
    EXPECT_EQ(blockGrid[4][5], 0);
    EXPECT_EQ(next->kind, Foe);
    removeEntity(&entities.front());
    EXPECT_EQ(blockGrid[6][5], 0);
    EXPECT_TRUE(entities.empty());
}

TEST_F(WorldModelTest, StartValuesOfTheTables) {
    EXPECT_EQ(game.mapMaxX, 102);
    EXPECT_EQ(game.mapMaxY, 76);
    EXPECT_EQ(floorGrid.columns(), 103);
    EXPECT_EQ(floorGrid.rows(), 77);
    EXPECT_EQ(game.levelKind, NoLevel);
    EXPECT_EQ(panelX, 720);
    // Kinds 1 to 4 start with a 1 in their slot and the others with 0.
    for (int n = 0; n < EntityKindCount; ++n) EXPECT_EQ(perKindSlot[n], (n >= 1 && n <= 4) ? 1 : 0) << n;
    for (const SightMask* m : {&islandMask, &forestMask, &dungeonMask})
        for (int i = 0; i < viewSize; ++i)
            for (int j = 0; j < viewSize; ++j) EXPECT_EQ((*m)[i][j], (*m)[j][i]);
}

TEST(RandomTest, BoundsAndDegenerateRanges) {
    seedRandom(7);
    std::map<int, int> seen;
    for (int i = 0; i < 20000; ++i) {
        int v = rand(4);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 4);
        ++seen[v];
        int w = randRange(-3, 2);
        ASSERT_GE(w, -3);
        ASSERT_LE(w, 2);
    }
    // Both ends are included: rand(4) yields the five values 0 to 4, so 20000 draws give about
    // 4000 of each.
    EXPECT_EQ(seen.size(), 5u);
    for (auto [v, n] : seen) EXPECT_GT(n, 3000) << v; // each about 4000
    EXPECT_EQ(randRange(5, 5), 5);
    EXPECT_EQ(randRange(9, 3), 3); // max < min gives max
    EXPECT_EQ(rand(0), 0);
}

TEST(RandomTest, SameSeedSameSequence) {
    seedRandom(99);
    std::vector<int> a;
    a.reserve(50);
    for (int i = 0; i < 50; ++i) a.push_back(randRange(1, 100));
    // Seeding again must restart the sequence from its beginning, wherever the first 50 draws left
    // it.
    seedRandom(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(randRange(1, 100), a[i]);
}

// 84.5 and -2.5 tell this from rounding ties away from zero, which would give 85 and -3.
TEST(RoundingTest, TiesGoToEven) {
    EXPECT_EQ(roundEven(84.5), 84);
    EXPECT_EQ(roundEven(127.5), 128);
    EXPECT_EQ(roundEven(25.5), 26);
    EXPECT_EQ(roundEven(-2.5), -2);
    EXPECT_EQ(roundEven(2.4), 2);
}

} // namespace sw::test
