// Suspending a game with Escape, resuming it from the menu, saves that cannot
// be played, and what every way of leaving a game does.
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "records/suspend.h"
#include "shell/main_menu.h"
#include "tests/records_support.h"

#include <tuple>

namespace sw::test {
namespace {

using EntityFields = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t>;

// Flattens the entities into tuples, so that two lists can be compared with one EXPECT_EQ, in
// order as well as in content.
std::vector<EntityFields> entityFields() {
    std::vector<EntityFields> all;
    for (const Entity& e : entities)
        all.emplace_back(e.kind, e.x, e.y, e.offsetX, e.offsetY, e.angle, e.marked, e.blocking, e.hidden, e.layer,
                         e.opacity, e.lifetime, e.bornStep);
    return all;
}

// Goes column by column. Only cells are kept, not the dimensions, so the map limits are compared
// separately.
std::vector<int32_t> cells(const Grid& g) {
    std::vector<int32_t> all;
    for (int32_t x = 0; x < g.columns(); ++x)
        for (int32_t y = 0; y < g.rows(); ++y) all.push_back(g[x][y]);
    return all;
}

class SuspendTest : public RecordsTest {
protected:
    // Starts a game through the real menu: click the mode, type the name, press Return. The name
    // check fails if the menu resumed a save under another name. An ASSERT in a helper ends only
    // the helper; the test itself goes on.
    void newGame(int mode, const std::string& name) {
        MenuScript script(*hp, steps({{click(mode)}, typing(name), tap(KeyReturn)}));
        mainMenu();
        ASSERT_EQ(game.playerName, name);
    }
    // The play loop's start of a new level, the story told.
    void makeLevel() {
        advanceLevel();
        generateLevel();
        enterLevel();
        ASSERT_NE(game.player, nullptr);
        game.greetPending = 0;
    }
    // Reads one tally straight from the records file: 12 bytes come first, then 4 bytes for each
    // tally, lowest byte first, so tally 3 starts at byte 24. Gives -1 when the file ends before
    // the value does.
    int32_t savedTally(int k) {
        const Bytes b = readBytes(recordsFileName);
        const size_t at = 12 + 4 * static_cast<size_t>(k);
        return b.size() < at + 4 ? -1
                                 : static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    }
};

TEST_F(SuspendTest, AGameLeftWithEscapeComesBackAsItWas) {
    newGame(Casual, "Anne");
    // Marks one cell in each column, wrapping at the last row: with mapMaxY 9, column 12 marks row
    // 2. An uneven pattern shows up swapped or shifted coordinates.
    makeLevel();
    // Some play: seen cells, a taken item, equipment, a timed entity, a wiggle.
    for (int32_t x = 0; x <= game.mapMaxX; ++x) seenGrid[x][x % (game.mapMaxY + 1)] = 1;
    for (auto it = entities.begin(); it != entities.end(); ++it)
        if (it->kind == Doubloon) {
            // The loop ends right after the removal, so the iterator is not used again.
            removeEntity(it);
            break;
        }
    entities.back().lifetime = 9, entities.back().bornStep = 4, entities.back().angle = -12;
    game.steps = 17;
    game.energy = 123;
    game.lives = 2;
    game.hasSword = 1, game.hasShield = 1, game.hasTorch = 1, game.hasTool = 1;
    game.doubloonsFound = 1;
    currentRecord->score = 4321;
    // Taken before the offsets change below, so the loaded entities must have their earlier
    // offsets and not 3 and -2.
    const auto wantedEntities = entityFields();
    const auto wantedSeen = cells(seenGrid), wantedFloor = cells(floorGrid), wantedWall = cells(wallGrid);
    // A full copy, because leaving, the menu and loading all work on the global game.
    const GameState wanted = game;
    for (Entity& e : entities) e.offsetX = 3, e.offsetY = -2; // a wiggle in progress is not kept

    const Bytes otherSave{1, 2, 3, 4, 5};
    // Arbitrary bytes are enough: the file of the other mode only has to stay as it is.
    writeBytes(saveFileNames[Survival], otherSave);
    // This flag makes leaveGame write a save; without it the game is left with none.
    game.suspendOnLeave = 1;
    leaveGame();
    ASSERT_GT(fileSize(saveFileNames[Casual]), 0);

    // Choosing the mode again skips the name and the story.
    hp->clearLogs();
    {
        // The script holds only the click on the mode, with no name to type.
        MenuScript script(*hp, {click(Casual)});
        mainMenu();
        EXPECT_EQ(script.nameEntryFlips, 0);
    }
    EXPECT_EQ(timesPlayed(sfx.score), 0);
    EXPECT_EQ(game.greetPending, 0);
    EXPECT_GT(fileSize(saveFileNames[Casual]), 0) << "the menu only looks";

    // Asked before loadGame, which removes the file as it reads it.
    ASSERT_TRUE(suspendedGameExists());
    ASSERT_TRUE(loadGame());
    // fileSize gives -1 for a file that is not there.
    EXPECT_EQ(fileSize(saveFileNames[Casual]), -1) << "read once, then gone";
    EXPECT_EQ(readBytes(saveFileNames[Survival]), otherSave) << "the other mode's save is untouched";

    EXPECT_EQ(entityFields(), wantedEntities);
    EXPECT_EQ(cells(seenGrid), wantedSeen);
    EXPECT_EQ(cells(floorGrid), wantedFloor);
    EXPECT_EQ(cells(wallGrid), wantedWall);
    EXPECT_EQ(currentRecord->score, 4321);
    EXPECT_EQ(game.playerName, "Anne");
    EXPECT_EQ(std::make_tuple(game.lives, game.energy, game.steps, game.levelNumber, game.levelKind),
              std::make_tuple(wanted.lives, wanted.energy, wanted.steps, wanted.levelNumber, wanted.levelKind));
    EXPECT_EQ(std::make_tuple(game.hasSword, game.hasShield, game.hasTorch, game.hasTool, game.doubloonsFound),
              std::make_tuple(1, 1, 1, 1, 1));
    EXPECT_EQ(game.levelSize, wanted.levelSize);
    EXPECT_EQ(std::make_tuple(game.mapMaxX, game.mapMaxY, game.exitX, game.exitY),
              std::make_tuple(wanted.mapMaxX, wanted.mapMaxY, wanted.exitX, wanted.exitY));

    // A loaded level goes through enterLevel just like a new one, and game.player is checked only
    // after that.
    enterLevel();
    ASSERT_NE(game.player, nullptr);
    EXPECT_EQ(currentRecord->name, "Anne");
    EXPECT_EQ(game.greetPending, 0);

    // Leaving the resumed game with Escape suspends it again.
    game.suspendOnLeave = 1;
    leaveGame();
    // loadGame had removed the save, so this file was written by the second leave.
    EXPECT_GT(fileSize(saveFileNames[Casual]), 0);
}

TEST_F(SuspendTest, EscapeFromAFinishedGameWritesNoSave) {
    struct Case {
        const char* what;
        int32_t lives;
        float energy;
    };
    for (const Case& c : {Case{"no lives", 0, 250}, Case{"no energy", 2, 0}}) {
        SCOPED_TRACE(c.what);
        newGame(Survival, "Bo");
        makeLevel();
        game.lives = c.lives;
        game.energy = c.energy;
        // Gives 70 in the first case and 72 in the second, so records left by the first case
        // cannot satisfy the second.
        game.lifetimeTally[3] = c.lives + 70;
        game.suspendOnLeave = 1;
        leaveGame();
        EXPECT_EQ(fileSize(saveFileNames[Survival]), -1);
        EXPECT_EQ(savedTally(3), c.lives + 70) << "the records are saved all the same";
    }
}

TEST_F(SuspendTest, ASaveThatCannotBePlayedIsSetAsideAndANewGameBegins) {
    newGame(Casual, "Cy");
    makeLevel();
    // A valid save of a real game is the base; each damaged file differs from it in one known way.
    writeSaveFile(saveFileNames[Casual]);
    const Bytes good = readBytes(saveFileNames[Casual]);
    Bytes badKind = good;
    // The name has no fixed length, so its size is part of the position: with Cy it is 4 + 2 + 2 +
    // 9 = 17.
    badKind[4 + game.playerName.size() + 2 + 9] = 9; // the level kind, after steps, name, score, lives, level
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"size 0", {}},
        {"cut short", Bytes(good.begin(), good.begin() + 40)},
        {"an impossible level kind", badKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case set aside, so the file compared below comes from this one.
        std::filesystem::remove(saveFileNames[Casual] + ".unreadable");
        writeBytes(saveFileNames[Casual], c.file);
        hp->clearLogs();
        // The menu meets the bad save here. Di instead of Cy shows that a new game began and
        // nothing was resumed.
        newGame(Casual, "Di");
        EXPECT_EQ(game.greetPending, 1) << "the story of a new game follows";
        EXPECT_EQ(timesPlayed(sfx.score), 1) << "the name entry ran";
        EXPECT_EQ(fileSize(saveFileNames[Casual]), -1);
        EXPECT_EQ(readBytes(saveFileNames[Casual] + ".unreadable"), c.file) << "kept aside, not deleted";
        // With the bad file moved away, neither call finds a save.
        EXPECT_FALSE(suspendedGameExists());
        EXPECT_FALSE(loadGame());
    }
}

TEST_F(SuspendTest, EveryWayOutSavesTheRecordsAndFadesTheMusic) {
    struct Case {
        const char* what;
        int32_t suspend, quit;
        bool music;
        int32_t volume;
        bool saved, ends;
    };
    // Without a loaded music the fade still takes its time, so a machine
    // without sound leaves as one with sound does; from volume 0 that is one pass.
    const Case cases[] = {
        {"Escape", 1, 0, true, 33, true, false},
        {"Escape without a sound device", 1, 0, false, 33, true, false},
        {"game over", 0, 0, true, 75, false, false},
        {"window closed", 0, 1, true, 33, false, true},
        {"window closed before any music", 0, 1, false, 0, false, true},
    };
    int tally = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(saveFileNames[Casual]);
        newGame(Casual, "Ed");
        makeLevel();
        hp->startSound();
        game.currentMusic = c.music ? hp->loadSound("SOUNDS/ahoiLoop.wav") : 0;
        game.musicVolume = c.volume;
        game.suspendOnLeave = c.suspend;
        game.quitRequested = c.quit;
        game.lifetimeTally[0] = ++tally;
        hp->clearLogs();
        const int32_t start = hp->clock();
        bool ended = false;
        try {
            leaveGame();
        } catch (ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(savedTally(0), tally);
        EXPECT_EQ(fileSize(saveFileNames[Casual]) > 0, c.saved);

        std::vector<int> volumes;
        bool stopped = false;
        for (const SoundCall& s : hp->sounds) {
            if (s.op == SoundOp::SetVolume) volumes.push_back(s.volume);
            stopped |= s.op == SoundOp::Stop;
        }
        if (c.music) {
            ASSERT_FALSE(volumes.empty());
            EXPECT_EQ(volumes.front(), c.volume);
            EXPECT_EQ(volumes.back(), 1);
            EXPECT_TRUE(std::is_sorted(volumes.rbegin(), volumes.rend()));
        } else {
            EXPECT_TRUE(volumes.empty());
        }
        EXPECT_EQ(game.musicVolume, 0);
        const int32_t took = hp->clock() - start;
        if (c.volume > 0) {
            EXPECT_GT(took, c.volume * 25);
            EXPECT_LT(took, c.volume * 28);
        } else {
            EXPECT_LE(took, 1) << "one pass";
        }
        EXPECT_EQ(stopped, c.music && !c.ends) << "stopped when going back to the menu";
        if (c.ends) {
            EXPECT_EQ(hp->liveSprites(), 0);
            EXPECT_FALSE(hp->isLoaded(sfx.score)) << "all sounds freed";
            // Start the next case from a usable catalogue.
            gfx.panelSprite = hp->createSprite(304, 768);
            sfx.score = hp->loadSound("SOUNDS/score.wav");
            sfx.loot = hp->loadSound("SOUNDS/loot.wav");
            sfx.grab = hp->loadSound("SOUNDS/grab.wav");
        }
        game.quitRequested = 0;
    }
}

} // namespace
} // namespace sw::test
