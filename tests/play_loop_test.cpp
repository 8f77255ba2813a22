#include "tests/play_support.h"

#include "dialogs/modal.h"
#include "levels/catalogue.h"
#include "platform/random.h"
#include "records/files.h"
#include "records/suspend.h"
#include "shell/play_loop.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace sw::test {

// Thrown by the end-program hook, so a closed window unwinds the test.
struct ProgramEnded {};
// Thrown by a script that finds the game going on far longer than it should.
struct GameRanAway {};

class PlayLoopTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        setEndProgramHook([] { throw ProgramEnded{}; });
        setLeaveGameHook(leaveGame);
        // Saves and records are written beside the game, so the game runs in
        // a folder of its own.
        home = std::filesystem::current_path();
        std::filesystem::current_path(scratchDir("loop"));
        game.levelSize = {0, 50, 50, 50, 50};
        game.greetPending = 0;
    }
    void TearDown() override {
        setEndProgramHook(nullptr);
        setLeaveGameHook(nullptr);
        std::filesystem::current_path(home);
        PlayTest::TearDown();
    }
    std::filesystem::path home;

    bool saved() const { return fileSize(saveFileNames[Casual]) != -1; }

    // What the menu leaves for a new Casual game.
    void newGame(const std::string& name) {
        clearLevel();
        game.playMode = Casual;
        game.playerName = name;
        game.levelSize = {0, 50, 50, 50, 50};
        game.lives = 3;
        game.levelNumber = 0;
        game.levelKind = NoLevel;
        game.energy = 250;
        game.hasSword = game.hasShield = 0;
        currentRecord = &ladder.front();
        currentRecord->score = 0;
        game.bestScore = 0;
        game.greetPending = 1;
    }

    // Runs the game; true when it ended the program rather than returning.
    bool runGame() {
        try {
            playGame();
        } catch (const ProgramEnded&) {
            return true;
        }
        return false;
    }

    // Key waits answered as in the fixture, plus a per-flip script.
    void script(const std::function<void(int)>& extra) {
        hp->onFlip = [this, extra](int f) {
            if (f % 2)
                hp->pressKey(KeyReturn);
            else
                hp->releaseKey(KeyReturn);
            extra(f);
        };
    }
};

TEST_F(PlayLoopTest, ExitCompletesWithMoreThanHalfTheDoubloons) {
    struct Case {
        int placed, found, outcome;
    };
    const Case cases[] = {{9, 5, NextLevel}, {9, 4, StopPlaying}, {8, 4, StopPlaying},
                          {8, 5, NextLevel}, {7, 4, NextLevel},   {0, 0, StopPlaying}};
    for (const Case& c : cases) {
        hp->clearLogs();
        game.player->x = game.player->y = 8;
        game.player->hidden = 0;
        game.doubloonsPlaced = c.placed;
        game.doubloonsFound = c.found;
        EXPECT_EQ(checkLevelEnd(), c.outcome) << c.found << "/" << c.placed;
        EXPECT_EQ(game.player->hidden, 1);
        EXPECT_EQ(played(sfx.fanfare), c.outcome == NextLevel ? 1 : 0);
    }
}

TEST_F(PlayLoopTest, DeathIsTestedBeforeTheExit) {
    struct Case {
        int lives;
        float energy;
    };
    int deaths = 0;
    for (const Case c : {Case{0, 100}, Case{2, 0}}) {
        hp->clearLogs();
        game.player->x = game.player->y = 8;
        game.doubloonsPlaced = 2, game.doubloonsFound = 2;
        game.lives = c.lives;
        game.energy = c.energy;
        EXPECT_EQ(checkLevelEnd(), StopPlaying);
        EXPECT_EQ(game.lifetimeTally[3], ++deaths) << "one death, no failed exit after it";
        EXPECT_TRUE(shown("You Died!"));
        EXPECT_EQ(played(sfx.fanfare), 0);
        EXPECT_EQ(game.hurtFlashMs, 1);
    }
}

TEST_F(PlayLoopTest, NothingEndsALevelAwayFromTheExit) {
    EXPECT_EQ(checkLevelEnd(), KeepPlaying);
    EXPECT_EQ(game.player->hidden, 0);
    EXPECT_TRUE(hp->sounds.empty());
}

TEST_F(PlayLoopTest, AResumedLevelOnTheExitGivesWayToANewOneBeforeAnyFrame) {
    game.levelNumber = 3;
    game.player->x = game.player->y = 8;
    saveGame();
    int levelAtFirstFlip = 0;
    script([&](int f) {
        if (levelAtFirstFlip == 0) levelAtFirstFlip = game.levelNumber;
        if (f == 1) hp->pushEvent(WindowEvent::CloseWindow);
    });

    EXPECT_TRUE(runGame());
    EXPECT_EQ(levelAtFirstFlip, 4);
    EXPECT_FALSE(saved());
}

TEST_F(PlayLoopTest, EscapeSuspendsButAClosedWindowInTheSameFrameWins) {
    struct Case {
        bool close, ended, saved;
    };
    for (const Case c : {Case{false, false, true}, Case{true, true, false}}) {
        makeRoom();
        hp->flips = 0;
        game.suspendOnLeave = game.quitRequested = 0;
        game.lives = 3, game.energy = 250;
        saveGame();
        script([&](int f) {
            if (f != 1) return;
            hp->pressKey(KeyEscape);
            if (c.close) hp->pushEvent(WindowEvent::CloseWindow);
        });
        EXPECT_EQ(runGame(), c.ended);
        hp->releaseKey(KeyEscape);
        EXPECT_EQ(saved(), c.saved) << "close " << c.close;
        EXPECT_EQ(game.quitRequested, c.close ? 1 : 0);
        if (saved()) deleteFile(saveFileNames[Casual]);
    }
}

TEST_F(PlayLoopTest, AStarvedPlayerDiesInTheFirstFrameWithoutAKey) {
    game.energy = 0;
    saveGame();
    script([](int) {});
    EXPECT_FALSE(runGame());
    EXPECT_TRUE(shown("Exhaustion and Hunger took their toll."));
    EXPECT_EQ(game.lifetimeTally[3], 1);
    EXPECT_EQ(game.steps, 0);
    EXPECT_FALSE(saved());
}

TEST_F(PlayLoopTest, ANewGameGreetsOnceThenPlays) {
    newGame("Flint");
    int greetedAt = 0;
    script([&](int f) {
        if (greetedAt == 0 && game.greetPending == 0) greetedAt = f;
        if (f == 40) hp->pushEvent(WindowEvent::CloseWindow);
    });
    EXPECT_TRUE(runGame());
    EXPECT_TRUE(shown("Ahoy, Captain Flint!"));
    EXPECT_GT(greetedAt, 0);
    EXPECT_EQ(game.levelNumber, 1);
    EXPECT_EQ(game.levelKind, Island);
}

// A player that reads the level every frame: the Tool first, then the
// Doubloons, then (with a shovel) the dig sites, then the exit. Foes in the
// way are fought; barriers are only walked into with the Tool.
class Bot {
public:
    // The arrow to press now, or 0 when nothing is worth a step.
    int choose() const {
        if (game.player == nullptr) return 0;
        const bool surface = game.levelKind == Island || game.levelKind == Forest;
        auto wanted = [&](int kind) { return [kind](const Entity& e) { return e.kind == kind; }; };
        std::vector<std::function<bool(const Entity&)>> goals;
        if (!game.hasTool) goals.push_back(wanted(Tool));
        goals.push_back(wanted(Doubloon));
        goals.push_back(wanted(TreasurePile));
        if (game.hasTool && surface)
            goals.push_back(
                [](const Entity& e) { return e.kind == Barrier && !(e.x == game.exitX && e.y == game.exitY); });
        for (const auto& goal : goals)
            if (int key = firstStepToward(goal)) return key;
        if (game.doubloonsFound > game.doubloonsPlaced / 2 || !reachable(wanted(Doubloon)))
            return firstStepToward([](const Entity& e) { return e.x == game.exitX && e.y == game.exitY; });
        return 0;
    }

private:
    static constexpr int keys[4] = {KeyUp, KeyLeft, KeyRight, KeyDown};

    static bool enterable(int x, int y) {
        if (!blockGrid.inside(x, y) || floorGrid[x][y] == 0) return false;
        if (blockGrid[x][y] == 0) return true;
        for (const Entity& e : entities) {
            if (e.x != x || e.y != y) continue;
            if (e.kind == Foe) return true;
            // A key opens one door: keep it for the exit.
            if (e.kind == Barrier)
                return game.hasTool != 0 &&
                       (game.levelKind == Island || game.levelKind == Forest || (x == game.exitX && y == game.exitY));
        }
        return false;
    }

    // Distance-first search from the Player; the key of the first step
    // toward the nearest cell holding an entity the goal wants.
    template <typename Goal>
    int firstStepToward(const Goal& goal) const {
        const int cols = blockGrid.columns(), rows = blockGrid.rows();
        std::vector<int> firstKey(static_cast<size_t>(cols * rows), -1);
        std::vector<char> wantedCell(firstKey.size(), 0);
        bool any = false;
        for (const Entity& e : entities)
            if (e.kind != Player && goal(e) && blockGrid.inside(e.x, e.y)) {
                wantedCell[static_cast<size_t>(e.x * rows + e.y)] = 1;
                any = true;
            }
        if (!any) return 0;
        std::deque<std::pair<int, int>> open{{game.player->x, game.player->y}};
        firstKey[static_cast<size_t>(game.player->x * rows + game.player->y)] = 4;
        while (!open.empty()) {
            auto [x, y] = open.front();
            open.pop_front();
            const int from = firstKey[static_cast<size_t>(x * rows + y)];
            for (int d = 0; d < 4; ++d) {
                const int nx = x + dirX[d], ny = y + dirY[d];
                if (!enterable(nx, ny)) continue;
                const size_t i = static_cast<size_t>(nx * rows + ny);
                if (firstKey[i] != -1) continue;
                firstKey[i] = from == 4 ? d : from;
                if (wantedCell[i]) return keys[firstKey[i]];
                open.emplace_back(nx, ny); // through Foes and barriers: fought or opened on the way
            }
        }
        return 0;
    }

    template <typename Goal>
    bool reachable(const Goal& goal) const {
        return firstStepToward(goal) != 0;
    }
};

// Scores as the rules give them, from what the bot sees change each frame.
// A turn is one step at most, so a pile found since the last frame is the
// one that left the floor, dug (marked) or not.
struct ScoreBook {
    int level = 0, doubloons = 0, piles = 0, foes = 0, completed = 0, dugOnFloor = 0;
    long long score = 0;
    void look() {
        if (game.levelNumber != level) {
            level = game.levelNumber;
            doubloons = piles = foes = 0;
            dugOnFloor = dugPiles();
        }
        for (; doubloons < game.doubloonsFound; ++doubloons) score += level;
        const int dugNow = dugPiles();
        for (; piles < game.pilesFound; ++piles) score += (piles + 1) * level * (dugNow < dugOnFloor ? 10 : 5);
        dugOnFloor = dugNow;
        for (; foes < game.foesBeaten; ++foes) score += level * 5;
        if (completed != level && game.player && game.player->hidden && game.player->x == game.exitX &&
            game.player->y == game.exitY && game.doubloonsFound > game.doubloonsPlaced / 2) {
            completed = level;
            score += level * game.lives * 50;
            if (game.hasSword && game.hasShield && game.hasTorch) score += level * 250;
        }
    }
    static int dugPiles() {
        return static_cast<int>(std::count_if(entities.begin(), entities.end(),
                                              [](const Entity& e) { return e.kind == TreasurePile && e.marked; }));
    }
};

TEST_F(PlayLoopTest, ABotPlaysSeveralLevelsToItsDeath) {
    seedRandom(2024);
    newGame("Captain");
    game.luckReserve = {101, 101};
    Bot bot;
    ScoreBook book;
    int key = 0;
    std::set<int> kinds;
    script([&](int f) {
        if (f > 300'000) { // a few hundred thousand frames is days of play
            std::fprintf(stderr, "bot stuck: level %d kind %d, %d/%d Doubloons, tool %d\n", game.levelNumber,
                         game.levelKind, game.doubloonsFound, game.doubloonsPlaced, game.hasTool);
            throw GameRanAway{};
        }
        book.look();
        kinds.insert(game.levelKind);
        if (key != 0) {
            hp->releaseKey(key);
            key = 0;
        } else if ((key = bot.choose()) != 0) {
            hp->pressKey(key);
        }
    });

    EXPECT_FALSE(runGame());

    const auto count = [&](Sound s) {
        return static_cast<int>(
            std::count_if(hp->sounds.begin(), hp->sounds.end(), [&](const SoundCall& c) { return c.sound == s; }));
    };
    const int fights = count(sfx.brawl);
    EXPECT_GE(game.levelNumber, 3) << "levels completed";
    EXPECT_EQ(kinds, (std::set<int>{Island, Forest, Cellar, Crypt}));
    EXPECT_GE(game.lifetimeTally[1], 2) << "fights won";
    EXPECT_GE(game.lifetimeTally[2], 2) << "piles dug";
    EXPECT_GT(fights, game.lifetimeTally[1]) << "a fight lost";

    // Tallies count what happened, and luck fell once per fight.
    EXPECT_EQ(game.lifetimeTally[0], count(sfx.coin));
    EXPECT_EQ(game.lifetimeTally[1], count(sfx.crunch));
    EXPECT_EQ(game.lifetimeTally[2], count(sfx.loot));
    EXPECT_EQ(game.lifetimeTally[3], 1);
    EXPECT_EQ(game.luckReserve[Casual], std::max(0, 101 - fights));
    EXPECT_EQ(game.luckReserve[Survival], 101);

    // The game ended by a death, with its cause shown.
    ASSERT_TRUE(game.lives == 0 || game.energy == 0);
    EXPECT_TRUE(shown(game.lives == 0 ? "A Monster spilled your blood." : "Exhaustion and Hunger took their toll."));
    EXPECT_GE(game.energy, 0);
    EXPECT_LE(game.energy, 250);
    EXPECT_LE(game.lives, 7);

    // Every point accounted for, the Game-Over bonus last.
    book.look();
    EXPECT_EQ(currentRecord->score, book.score + gameOverBonus());
    EXPECT_EQ(game.bestScore, currentRecord->score);
    EXPECT_FALSE(saved());
}

} // namespace sw::test
