#include "tests/play_support.h"

#include "play/energy.h"
#include "play/turn.h"

namespace sw::test {

class TurnTest : public PlayTest {
protected:
    // Polls twice, with the keys down and then up, and returns the result of the second poll only.
    int turn(std::initializer_list<int> keys) {
        return releaseKeys(keys, [] { return handleTurnInput(); });
    }
};

TEST_F(TurnTest, TwoArrowsInOnePollStepUpFirstEachFromWhereTheOtherLeft) {
    // Left of the Player is rock, so only Up then Left reaches (3, 3).
    floorGrid[3][4] = 0;
    buildBlockGrid();
    // Collecting both shows that the Player passed through (4, 3) on the way to (3, 3).
    add(Doubloon, 4, 3);
    add(Doubloon, 3, 3);
    game.hungerChance = 0;

    EXPECT_EQ(turn({KeyUp, KeyLeft}), 0);

    EXPECT_EQ(game.player->x, 3);
    EXPECT_EQ(game.player->y, 3);
    EXPECT_EQ(game.steps, 2);
    EXPECT_EQ(game.doubloonsFound, 2);
    EXPECT_TRUE(playedAt(sfx.steps, SoundOp::Voice, 50));
    EXPECT_EQ(played(sfx.steps), 2);
}

TEST_F(TurnTest, EachArrowMovesOneCellItsWay) {
    struct Case {
        int key, x, y;
    };
    for (const Case c : {Case{KeyUp, 4, 3}, Case{KeyLeft, 3, 4}, Case{KeyRight, 5, 4}, Case{KeyDown, 4, 5}}) {
        game.player->x = game.player->y = 4;
        turn({c.key});
        EXPECT_EQ(game.player->x, c.x) << c.key;
        EXPECT_EQ(game.player->y, c.y) << c.key;
    }
}

TEST_F(TurnTest, BumpingRockDoesNothingAndCostsNothing) {
    floorGrid[4][3] = 0;
    buildBlockGrid();
    game.hungerChance = 300;
    const size_t before = entities.size();

    turn({KeyUp});

    EXPECT_EQ(game.player->x, 4);
    EXPECT_EQ(game.player->y, 4);
    EXPECT_EQ(game.steps, 0);
    EXPECT_EQ(game.energy, 250);
    EXPECT_EQ(entities.size(), before);
    EXPECT_TRUE(hp->sounds.empty());
}

// With a hunger chance of 300 every try that takes place costs one energy,
// so the loss counts the tries.
TEST_F(TurnTest, HungerTriesDependOnTheFoesLeft) {
    struct Case {
        int placed, beaten, loss;
    };
    // The second try needs placed / 2 above beaten, the third needs fewer beaten than placed. With
    // 4 placed and 1 beaten, 2 > 1 and 1 < 4, so all three run and cost 3; with 2 beaten the
    // second drops out.
    const Case cases[] = {
        {0, 0, 1}, // no Foes: only the first try
        {1, 0, 2}, // 1 / 2 = 0: no second try, but a third
        {3, 1, 2}, // 3 / 2 = 1 is not above 1 beaten
        {4, 1, 3}, {4, 2, 2}, {4, 4, 1},
    };
    game.hungerChance = 300;
    for (const Case& c : cases) {
        game.foesPlaced = c.placed;
        game.foesBeaten = c.beaten;
        game.energy = 100;
        game.player->x = game.player->y = 4;
        makeStep(4, 5);
        EXPECT_EQ(game.energy, 100 - c.loss) << c.placed << " placed, " << c.beaten << " beaten";
    }
}

TEST_F(TurnTest, HungerTriesDivideTheChance) {
    // A chance of 2 leaves 1 for the second try and 0 for the third: over many
    // steps the third never costs, the second costs about half as often.
    game.hungerChance = 2;
    game.foesPlaced = 4;
    int losses = 0;
    for (int i = 0; i < 20000; ++i) {
        game.energy = 100;
        makeStep(4, i % 2 ? 4 : 5);
        const int loss = 100 - static_cast<int>(game.energy);
        ASSERT_LE(loss, 2);
        losses += loss;
    }
    // Expected 20000 * (2 + 1) / 100 = 600.
    EXPECT_GT(losses, 450);
    // The limits lie 150 either side of 600, about six standard deviations, so chance alone hardly
    // fails them; undivided tries at 2 each would cost about 1200.
    EXPECT_LT(losses, 750);
}

TEST_F(TurnTest, TheStepOntoTheExitIsFreeYetCountsAndPicksUp) {
    game.hungerChance = 300;
    game.player->x = 8;
    game.player->y = 7;
    add(Doubloon, 8, 8);

    turn({KeyDown});

    EXPECT_EQ(game.player->y, 8);
    EXPECT_EQ(game.steps, 1);
    EXPECT_EQ(game.energy, 250);
    EXPECT_EQ(game.doubloonsFound, 1);
}

TEST_F(TurnTest, ChangeEnergyRoundsAndClamps) {
    struct Case {
        float energy;
        int delta;
        float result;
    };
    // 10.5 with a delta of 0 gives 10: the half is not rounded up to 11, and rounding happens even
    // when nothing is added.
    const Case cases[] = {{240, 60, 250}, {5, -12, 0}, {100, -3, 97}, {0, 0, 0}, {250, 1, 250}, {10.5f, 0, 10}};
    for (const Case& c : cases) {
        game.energy = c.energy;
        changeEnergy(c.delta);
        EXPECT_EQ(game.energy, c.result) << c.energy << " + " << c.delta;
    }
}

TEST_F(TurnTest, OneEntityExpiresPerStepAndUntimedOnesNever) {
    Entity& a = add(Splat, 2, 2);
    a.bornStep = 1, a.lifetime = 5;
    Entity& b = add(Splat, 3, 2);
    b.bornStep = 1, b.lifetime = 5;
    add(Doubloon, 5, 5).lifetime = 0; // bornStep 0
    blockGrid[2][2] = 1;              // removal frees the cell

    game.steps = 6; // 6 - 1 = 5 is not above 5
    expireEntities();
    EXPECT_EQ(count(Splat), 2);

    // 7 - 1 = 6 is above 5 for both Splats, yet one call removes only the first in the list.
    game.steps = 7;
    expireEntities();
    EXPECT_EQ(countAt(Splat, 2, 2), 0);
    EXPECT_EQ(countAt(Splat, 3, 2), 1);
    EXPECT_EQ(blockGrid[2][2], 0);

    game.steps = 100000;
    // The first call takes the remaining Splat; the second finds only the Doubloon, whose lifetime
    // of 0 keeps it despite its age of 100000 steps.
    expireEntities();
    expireEntities();
    EXPECT_EQ(count(Splat), 0);
    EXPECT_EQ(count(Doubloon), 1);
}

TEST_F(TurnTest, EscapeHeldLeavesWithASaveEvenAfterAStep) {
    game.hungerChance = 0;
    // The keys are set by hand because releasing Up and holding Escape must fall in the same poll.
    hp->pressKey(KeyUp);
    EXPECT_EQ(handleTurnInput(), 0);
    hp->releaseKey(KeyUp);
    hp->pressKey(KeyEscape);

    EXPECT_EQ(handleTurnInput(), 1);
    EXPECT_EQ(game.steps, 1);
    EXPECT_EQ(game.suspendOnLeave, 1);
}

} // namespace sw::test
