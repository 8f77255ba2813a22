#include "tests/play_support.h"

#include "platform/random.h"
#include "play/pickup.h"

#include <vector>

namespace sw::test {

class PickUpTest : public PlayTest {
protected:
    // Items on the cell right of the Player, then the step's pick-up there.
    void pickUpAt(std::initializer_list<int> kinds) {
        for (int k : kinds) add(k, 5, 4);
        game.player->x = 5;
        pickUp(5, 4);
    }
};

TEST_F(PickUpTest, EquipmentIsTakenOnlyWhenMissing) {
    struct Case {
        const char* name;
        int kind, sword, shield;
        bool stays;
        int swordAfter, shieldAfter;
        int swordSounds, wearSounds;
    };
    // A cache gives only the missing pieces, with one sound for each: with the sword held it adds
    // the shield and plays wear once. It stays on the floor only when both are held.
    const Case cases[] = {
        {"sword", Sword, 0, 0, false, 1, 0, 1, 0},
        {"sword while held", Sword, 1, 0, true, 1, 0, 0, 0},
        {"shield", Shield, 0, 0, false, 0, 1, 0, 1},
        {"shield while held", Shield, 0, 1, true, 0, 1, 0, 0},
        {"cache with both held", ArmsCache, 1, 1, true, 1, 1, 0, 0},
        {"cache with the sword held", ArmsCache, 1, 0, false, 1, 1, 0, 1},
        {"cache with the shield held", ArmsCache, 0, 1, false, 1, 1, 1, 0},
        {"cache with neither", ArmsCache, 0, 0, false, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        makeRoom();
        hp->clearLogs();
        game.hasSword = c.sword;
        game.hasShield = c.shield;
        pickUpAt({c.kind});
        EXPECT_EQ(countAt(c.kind, 5, 4), c.stays ? 1 : 0) << c.name;
        EXPECT_EQ(game.hasSword, c.swordAfter) << c.name;
        EXPECT_EQ(game.hasShield, c.shieldAfter) << c.name;
        EXPECT_EQ(played(sfx.sword), c.swordSounds) << c.name;
        EXPECT_EQ(played(sfx.wear), c.wearSounds) << c.name;
    }
}

TEST_F(PickUpTest, ToolIsTakenEvenWhenHeldAndTorchOnce) {
    game.hasTool = 1;
    // Differs from the grab sound the fixture sets, so the count below shows that the sound is
    // taken from game.toolSound.
    game.toolSound = sfx.key;
    pickUpAt({Tool, Torch, Torch});
    EXPECT_EQ(count(Tool), 0);
    EXPECT_EQ(played(sfx.key), 1);
    EXPECT_EQ(game.hasTorch, 1);
    EXPECT_EQ(count(Torch), 1);
    EXPECT_TRUE(playedAt(sfx.torch, SoundOp::Voice, 50));
}

TEST_F(PickUpTest, TwoRationsAt249OnlyTheFirstIsEaten) {
    // One below the cap of 250: the first Ration adds at least 2 and is cut to 250, so the second
    // finds the Player full and stays.
    game.energy = 249;
    pickUpAt({Ration, Ration});
    EXPECT_EQ(game.energy, 250);
    EXPECT_EQ(count(Ration), 1);
    EXPECT_EQ(played(sfx.gulp), 1);
}

TEST_F(PickUpTest, FoodWaitsForHungerButAFeastIsAlwaysEaten) {
    game.energy = 250;
    pickUpAt({Ration, Meal, Feast});
    EXPECT_EQ(count(Ration), 1);
    EXPECT_EQ(count(Meal), 1);
    EXPECT_EQ(count(Feast), 0);
    // All three gulps belong to the Feast, since the Ration and the Meal were not eaten.
    EXPECT_EQ(played(sfx.gulp), 3);
    EXPECT_EQ(game.energy, 250);
}

TEST_F(PickUpTest, FoodAddsWithinItsRanges) {
    struct Case {
        int kind, least, most;
    };
    for (const Case c : {Case{Ration, 2, 30}, Case{Meal, 2, 60}, Case{Feast, 6, 90}}) {
        for (uint64_t seed = 1; seed <= 30; ++seed) {
            makeRoom();
            seedRandom(seed);
            // Starting at 100 keeps the largest result, 100 + 90 = 190, under the cap of 250, so
            // the clamp can't hide too large a helping.
            game.energy = 100;
            pickUpAt({c.kind});
            ASSERT_GE(game.energy, 100 + c.least) << c.kind;
            ASSERT_LE(game.energy, 100 + c.most) << c.kind;
        }
    }
}

TEST_F(PickUpTest, FeastIsThreeHelpingsWithWaitsBetween) {
    game.energy = 10;
    const int32_t start = hp->clock();
    pickUpAt({Feast});
    EXPECT_EQ(played(sfx.gulp), 3);
    EXPECT_GE(hp->clock() - start, 350 + 250 + 150);
}

// Its waits draw the play screen, so the Feast must still be there to be
// drawn; only after the last helping is it gone.
TEST_F(PickUpTest, FeastStaysOnTheFloorThroughItsHelpings) {
    game.energy = 10;
    std::vector<int> feastsAtFlip;
    hp->onFlip = [&](int) { feastsAtFlip.push_back(countAt(Feast, 5, 4)); };
    pickUpAt({Feast});
    ASSERT_GE(feastsAtFlip.size(), 3u);
    for (size_t i = 0; i < feastsAtFlip.size(); ++i) EXPECT_EQ(feastsAtFlip[i], 1) << "flip " << i;
    EXPECT_EQ(countAt(Feast, 5, 4), 0);
}

TEST_F(PickUpTest, HeartGivesALifeUntilSevenThenFood) {
    struct Case {
        const char* name;
        int lives;
        float energy;
        int livesAfter;
        bool stays;
        float least, most;
    };
    // Below seven lives a Heart is a life even at full energy. At seven it is food: eaten when
    // hungry, with the same sound, and left when full. The limit of 175 is 100 plus half of the
    // 150 missing to 250.
    const Case cases[] = {
        {"6 lives, full", 6, 250, 7, false, 250, 250},
        {"7 lives, full", 7, 250, 7, true, 250, 250},
        {"3 lives, hungry", 3, 100, 4, false, 100, 175}, // at most the half restore
        {"7 lives, hungry", 7, 100, 7, false, 102, 250},
    };
    for (const Case& c : cases) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            makeRoom();
            hp->clearLogs();
            seedRandom(seed);
            game.lives = c.lives;
            game.energy = c.energy;
            pickUpAt({Heart});
            ASSERT_EQ(game.lives, c.livesAfter) << c.name;
            ASSERT_EQ(count(Heart), c.stays ? 1 : 0) << c.name;
            ASSERT_EQ(played(sfx.oneUp), c.stays ? 0 : 1) << c.name;
            ASSERT_GE(game.energy, c.least) << c.name;
            ASSERT_LE(game.energy, c.most) << c.name;
        }
    }
}

TEST_F(PickUpTest, DoubloonsAndPilesScore) {
    struct Case {
        const char* name;
        int kind, marked, level, pilesBefore, score;
    };
    // The pile scores fit 5 x level x (pilesBefore + 1), doubled when marked: with two found
    // before on level 4, 5 x 4 x 3 x 2 = 120.
    const Case cases[] = {
        {"doubloon", Doubloon, 0, 3, 0, 3},
        {"first pile of level 2", TreasurePile, 0, 2, 0, 10},
        {"third dug pile of level 4", TreasurePile, 1, 4, 2, 120},
        {"second pile of level 4", TreasurePile, 0, 4, 1, 40},
    };
    for (const Case& c : cases) {
        makeRoom();
        currentRecord->score = 0;
        game.bestScore = 0;
        game.lifetimeTally = {};
        game.levelNumber = c.level;
        game.pilesFound = c.pilesBefore;
        game.doubloonsFound = 0;
        // Added directly because pickUpAt has no way to set marked.
        add(c.kind, 5, 4, c.marked);
        game.player->x = 5;
        pickUp(5, 4);
        EXPECT_EQ(currentRecord->score, c.score) << c.name;
        EXPECT_EQ(game.bestScore, c.score) << c.name;
        EXPECT_EQ(count(c.kind), 0) << c.name;
        if (c.kind == Doubloon) {
            EXPECT_EQ(game.doubloonsFound, 1);
            EXPECT_EQ(game.lifetimeTally[0], 1);
        } else {
            EXPECT_EQ(game.pilesFound, c.pilesBefore + 1);
            EXPECT_EQ(game.lifetimeTally[2], 1);
        }
    }
}

TEST_F(PickUpTest, OtherKindsAndOtherCellsAreLeftAlone) {
    add(Doubloon, 6, 4);
    add(Splat, 5, 4);
    add(Landing, 5, 4);
    // Set so that its clearing shows pickUp acts on the Player even when it takes nothing.
    game.player->hidden = 1;
    pickUpAt({});
    // The Player, the Doubloon one cell away, the Splat and the Landing.
    EXPECT_EQ(entities.size(), 4u);
    EXPECT_EQ(game.player->hidden, 0);
    EXPECT_TRUE(hp->sounds.empty());
}

} // namespace sw::test
