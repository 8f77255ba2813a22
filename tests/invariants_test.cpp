// The soak's checks: quiet on a level as the game makes it, and each one
// speaking up when its rule is broken.
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "tests/test_support.h"
#include "tools/soak/invariants.h"

#include <functional>

namespace sw::test {
namespace {

class InvariantsTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        game.levelSize = {0, 50, 50, 50, 50};
        game.levelKind = Island;
        game.levelNumber = 2;
        game.lives = 3;
        game.energy = 250;
        generateLevel();
        for (Entity& e : entities)
            if (e.kind == Player) game.player = &e;
        buildBlockGrid();
        currentRecord->score = 500;
    }
    std::vector<std::string> check() {
        std::vector<std::string> faults;
        checkInvariants(watch, faults);
        return faults;
    }
    // A floor cell with nothing on it, and a wall cell.
    void findCells(int& fx, int& fy, int& wx, int& wy) {
        fx = fy = wx = wy = -1;
        for (int x = 0; x <= game.mapMaxX; ++x)
            for (int y = 0; y <= game.mapMaxY; ++y) {
                if (floorGrid[x][y] == 0)
                    wx = x, wy = y;
                else if (blockGrid[x][y] == 0)
                    fx = x, fy = y;
            }
    }
    InvariantWatch watch;
};

} // namespace

TEST_F(InvariantsTest, AMadeLevelPassesAndEachBrokenRuleIsReported) {
    ASSERT_NE(game.player, nullptr);
    ASSERT_EQ(check(), std::vector<std::string>{});
    int fx, fy, wx, wy;
    findCells(fx, fy, wx, wy);
    ASSERT_GE(fx, 0);
    ASSERT_GE(wx, 0);
    const struct {
        const char* rule;
        std::function<void()> breakIt;
        const char* fault;
    } cases[] = {
        {"lives above 7", [] { game.lives = 8; }, "lives 8"},
        {"lives below 0", [] { game.lives = -1; }, "lives -1"},
        {"energy above 250", [] { game.energy = 250.5f; }, "energy"},
        {"energy below 0", [] { game.energy = -1; }, "energy"},
        {"the score falls", [] { currentRecord->score = 499; }, "score fell from 500 to 499"},
        {"the player on a wall", [&] { game.player->x = wx, game.player->y = wy; }, "stands on a wall"},
        {"an entity off the map", [] { entities.back().x = game.mapMaxX + 1; }, "outside the map"},
        {"a free cell marked blocked", [&] { blockGrid[fx][fy] = 1; }, "blockGrid at"},
        {"a wall marked free", [&] { blockGrid[wx][wy] = 0; }, "blockGrid at"},
        {"a grid of the wrong size", [] { seenGrid.allocate(3, 3); }, "a grid is 3 x 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        SetUp();
        check(); // the watch has seen the good state
        c.breakIt();
        auto faults = check();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

TEST_F(InvariantsTest, TheScoreMayRiseAndStartAgainWithANewGame) {
    check();
    currentRecord->score = 900;
    EXPECT_EQ(check(), std::vector<std::string>{});
    currentRecord->score = 0; // the menu's reset for a new game
    game.levelNumber = 0;
    EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(InvariantsTest, BeforeAnyLevelOnlyTheCountersAreChecked) {
    game.player = nullptr;
    seenGrid.allocate(1, 1);
    EXPECT_EQ(check(), std::vector<std::string>{});
    game.lives = 9;
    EXPECT_EQ(check().size(), 1u);
}

} // namespace sw::test
