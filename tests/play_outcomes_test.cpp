#include "tests/play_support.h"

#include "dialogs/text_blocks.h"
#include "play/outcomes.h"

namespace sw::test {

class OutcomesTest : public PlayTest {};

TEST_F(OutcomesTest, CompletionBonusAndTheSwashbucklersForFullKit) {
    struct Case {
        int sword, shield, torch, score;
    };
    // The bonus is level * lives * 50, here 3 * 2 * 50 = 300. All three items together add level *
    // 250 = 750, making 1050; two of them add nothing.
    const Case cases[] = {{0, 0, 0, 300}, {1, 1, 0, 300}, {1, 1, 1, 1050}};
    for (const Case& c : cases) {
        hp->clearLogs();
        currentRecord->score = 0;
        game.levelNumber = 3;
        game.lives = 2;
        game.hasSword = c.sword, game.hasShield = c.shield, game.hasTorch = c.torch;
        EXPECT_EQ(levelComplete(), NextLevel);
        EXPECT_EQ(currentRecord->score, c.score);
        EXPECT_TRUE(shown("      +300")); // centred under "Completion-Bonus"
        // Compares two truths, so the line must also be absent when the kit is incomplete.
        EXPECT_EQ(shown("       +750"), c.score == 1050);
        EXPECT_EQ(played(sfx.bonus), c.score == 1050 ? 1 : 0);
        EXPECT_TRUE(playedAt(sfx.fanfare, SoundOp::Voice, 75));
        EXPECT_EQ(played(sfx.score), 1);
        EXPECT_EQ(game.lifetimeTally[3], 0) << "a completed level is no death";
    }
}

TEST_F(OutcomesTest, CompletionTextsCarryTheLevelsTallies) {
    struct Case {
        int kind;
        const char* kept;
    };
    const Case cases[] = {{Island, "down into the dark."},
                          {Forest, "rising from below is dank and moldy."},
                          {Cellar, "or more stairs and darkness ..."},
                          {Crypt, "up, and light and fresh air are beckoning"}};
    for (const Case& c : cases) {
        hp->clearLogs();
        game.levelKind = c.kind;
        game.doubloonsFound = 5, game.doubloonsPlaced = 9;
        game.pilesFound = 1, game.pilesPlaced = 2;
        game.foesBeaten = 0, game.foesPlaced = 3;
        levelComplete();
        EXPECT_TRUE(shown("You've gathered 5/9 Doubloons,")) << c.kind;
        EXPECT_TRUE(shown("unearthed 1/2 Treasure Piles, and")) << c.kind;
        EXPECT_TRUE(shown("vanquished 0/3 Foes on the way.")) << c.kind;
        EXPECT_TRUE(shown(c.kept)) << c.kind;
        // This line belongs to the Cellar's text alone, so the other kinds must not show it.
        EXPECT_EQ(shown("what's behind; light and fresh air,"), c.kind == Cellar) << c.kind;
    }
}

TEST_F(OutcomesTest, FailedExitIsADeathWithItsCount) {
    game.levelNumber = 2;
    game.doubloonsFound = 4;
    game.doubloonsPlaced = 9;
    // Set beforehand so that the 0 below proves the failure clears it.
    game.suspendOnLeave = 1;
    EXPECT_EQ(levelFailed(), StopPlaying);
    EXPECT_TRUE(shown("4/9 Doubloons on the way. Arrgh!"));
    EXPECT_EQ(game.lifetimeTally[3], 1);
    EXPECT_EQ(game.suspendOnLeave, 0);
    EXPECT_TRUE(playedAt(sfx.gameOver, SoundOp::Voice, 66));
    EXPECT_TRUE(playedAt(sfx.sadLoop, SoundOp::Looped, 75));
    EXPECT_EQ(game.currentMusic, sfx.sadLoop);
}

TEST_F(OutcomesTest, DeathTextNamesTheCause) {
    struct Case {
        int lives;
        float energy;
        const char* cause;
    };
    // No lives left means a Monster; lives left but no energy means hunger.
    const Case cases[] = {{0, 120, "A Monster spilled your blood."}, {2, 0, "Exhaustion and Hunger took their toll."}};
    int deaths = 0;
    for (const Case& c : cases) {
        hp->clearLogs();
        game.lives = c.lives;
        game.energy = c.energy;
        EXPECT_EQ(playerDied(), StopPlaying);
        EXPECT_TRUE(shown("You Died!"));
        EXPECT_TRUE(shown(c.cause));
        // lifetimeTally[3] counts deaths and keeps its value between the cases.
        EXPECT_EQ(game.lifetimeTally[3], ++deaths);
    }
}

TEST_F(OutcomesTest, GameOverBonusIsTheLevelsSharesLeavingOutEmptyOnes) {
    struct Case {
        int level, dFound, dPlaced, fBeaten, fPlaced, pFound, pPlaced, bonus;
    };
    // Each group gives its whole percentage times level * 5, rounded down: 7 of 9 is 77, and level
    // 4 makes the factor 20. A group with none placed is left out, which also avoids dividing by
    // zero; one with 0 of 5 simply adds 0.
    const Case cases[] = {
        {4, 7, 9, 2, 3, 0, 0, 2860}, // 77 * 20 + 66 * 20
        {1, 0, 0, 0, 0, 0, 0, 0},
        {2, 9, 9, 3, 3, 2, 2, 3000},
        {3, 1, 3, 0, 5, 1, 3, 33 * 15 + 33 * 15},
    };
    for (const Case& c : cases) {
        game.levelNumber = c.level;
        game.doubloonsFound = c.dFound, game.doubloonsPlaced = c.dPlaced;
        game.foesBeaten = c.fBeaten, game.foesPlaced = c.fPlaced;
        game.pilesFound = c.pFound, game.pilesPlaced = c.pPlaced;
        EXPECT_EQ(gameOverBonus(), c.bonus) << c.level;
    }
}

TEST_F(OutcomesTest, GameOverAddsTheBonusShowsTheFinalScoreAndLeavesNoSave) {
    currentRecord->score = 1000;
    // The same level and counts as the first case of the table above, so the bonus is 2860 and the
    // score 1000 + 2860 = 3860.
    game.levelNumber = 4;
    game.doubloonsFound = 7, game.doubloonsPlaced = 9;
    game.foesBeaten = 2, game.foesPlaced = 3;
    game.suspendOnLeave = 1;
    // No playerDied() runs first in this test, so the text is loaded by hand before gameOver().
    loadTextBlock(TextBlock::diedText);
    gameOver();
    EXPECT_EQ(currentRecord->score, 3860);
    EXPECT_EQ(game.bestScore, 3860);
    EXPECT_TRUE(shown("     +2860"));
    EXPECT_TRUE(shown("      3860"));
    EXPECT_EQ(game.suspendOnLeave, 0);
}

// The sad loop starts, then the game view runs on for 3000 ms before the
// box: measured in frames of a steady 17 ms (a 16 ms flip and the 1 ms event
// wait), the wait ends in the first frame whose sum exceeds 3000.
TEST_F(OutcomesTest, GameOverPausesThreeSecondsBetweenTheSadMusicAndTheBox) {
    hp->flipAdvanceMs = 16;
    game.frameMs = 17;
    game.lastFrameTime = hp->clock() - game.frameMs;
    int loopedAt = -1, rustleAt = -1;
    hp->flips = 0;
    hp->onFlip = [&](int f) {
        for (const SoundCall& c : hp->sounds) {
            if (loopedAt < 0 && c.op == SoundOp::Looped && c.sound == sfx.sadLoop) loopedAt = f;
            if (loopedAt >= 0 && rustleAt < 0 && c.op == SoundOp::Voice && c.sound == sfx.rustle) rustleAt = f;
        }
        hp->sounds.clear();
        if (f % 2)
            hp->pressKey(KeyReturn);
        else
            hp->releaseKey(KeyReturn);
    };
    loadTextBlock(TextBlock::diedText);
    gameOver();
    ASSERT_GT(loopedAt, 0);
    ASSERT_GT(rustleAt, loopedAt);
    // The loop starts after the last frame of the 1000 ms wait; the box's rustle
    // is heard before the first frame of its own wait.
    const int pauseFrames = rustleAt - loopedAt;
    EXPECT_GT(pauseFrames * 17, 3000);
    EXPECT_LE((pauseFrames - 1) * 17, 3000);
}

TEST_F(OutcomesTest, NumberLinesAreCentredUnderTheTitle) {
    struct Case {
        const char* title;
        const char* text;
        const char* line;
    };
    // The indent is half the difference in length, rounded down: 16 - 4 gives 6 spaces, 17 - 1
    // gives 8. A text as long as the title or longer gives an empty line.
    const Case cases[] = {
        {"Completion-Bonus", "+300", "      +300"},
        {"Your Final Score:", "0", "        0"},
        {"Game-Over Bonus", "+1234567890123", "+1234567890123"}, // one short: no room for a space
        {"Game-Over Bonus", "+12345678901234", ""},              // as long as the title
        {"Game-Over Bonus", "+123456789012345", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(centredUnder(c.title, c.text), c.line) << c.text;
}

} // namespace sw::test
