// The soak's checks: quiet on a level as the game makes it, and each one
// speaking up when its rule is broken.
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "records/ladder.h"
#include "tests/records_support.h"
#include "tests/test_support.h"
#include "tools/soak/invariants.h"

#include <functional>

namespace sw::test {
namespace {

// Sets up a finished level in a state that breaks no rule, from which each test changes something
// and calls check. The watch lives as long as the test and carries what earlier calls saw, such as
// the last score, so the order of changes and checks matters.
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
        // The player is looked up again after generateLevel, as game.player points at an element
        // of entities.
        for (Entity& e : entities)
            if (e.kind == Player) game.player = &e;
        game.player->marked = 1; // arrived
        buildBlockGrid();
        // The starting score, which the falling-score case undercuts by one.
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
    // Each case breaks one rule, mostly by a single step past its limit: 250 energy passes in
    // SetUp and 250.5 does not. The fault is only a part of the expected message.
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
        // Rebuilds the level to undo the previous case. The cells found above are used again, so
        // the cases rely on the same layout coming out each time.
        SetUp();
        check(); // the watch has seen the good state
        c.breakIt();
        auto faults = check();
        // Exactly one fault shows that the broken rule is reported and that no other check is set
        // off by it.
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

TEST_F(InvariantsTest, TheScoreMayRiseAndStartAgainWithANewGame) {
    // Lets the watch see 500 first, so that 900 is a rise and 0 is a fall that only the new game
    // excuses.
    check();
    currentRecord->score = 900;
    EXPECT_EQ(check(), std::vector<std::string>{});
    currentRecord->score = 0; // the menu's reset for a new game
    game.levelNumber = 0;
    EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(InvariantsTest, BeforeAnyLevelOnlyTheCountersAreChecked) {
    game.player = nullptr;
    // With a player present a wrong grid size is a fault, as the table above shows. Without one it
    // goes unreported, while nine lives still count.
    seenGrid.allocate(1, 1);
    EXPECT_EQ(check(), std::vector<std::string>{});
    game.lives = 9;
    EXPECT_EQ(check().size(), 1u);
}

TEST_F(InvariantsTest, TheGridWaitsUntilTheArrivalIsOver) {
    int fx, fy, wx, wy;
    findCells(fx, fy, wx, wy);
    blockGrid[wx][wy] = 0; // what a fresh level's grid holds while its words are shown
    // The same wrong grid is checked twice, and only marked changes between the two calls.
    game.player->marked = 0;
    EXPECT_EQ(check(), std::vector<std::string>{});
    game.player->marked = 1;
    EXPECT_EQ(check().size(), 1u);
}

// The records file as the game writes it, read back by the soak's own decoder
// and checked against the ladder in memory whenever it changes on the disk.
TEST_F(InvariantsTest, TheRecordsFileIsCheckedAfterEveryWrite) {
    const ScopedCwd in(scratchDir("records"));
    // Without a player the map checks stay out, so the faults counted below come from the records
    // file.
    game.player = nullptr;
    game.playMode = Casual;
    game.playerName = "Pegleg";
    currentRecord->score = 16500;
    insertLadderEntry();
    EXPECT_EQ(check(), std::vector<std::string>{}) << "a file just written by the game";
    EXPECT_EQ(check(), std::vector<std::string>{}) << "and unchanged";

    // Written with a ladder that then differs from it: the next look sees it.
    const Bytes good = readBytes(recordsFileName);
    // Returns a reference into the ladder, so assigning to the score changes the entry in memory
    // but not the file.
    auto casualEntry = [](int rank) -> LadderEntry& {
        for (LadderEntry& e : ladder)
            if (e.mode == Casual && e.rank == rank) return e;
        throw std::runtime_error("no such entry");
    };
    casualEntry(9).score = 14999;
    EXPECT_EQ(check(), std::vector<std::string>{}) << "the file is unchanged, so it is not read again";
    // The file now holds 14999 for rank 9, and the next line moves memory on to 16500, so the two
    // disagree when check reads the changed file.
    saveRecords();
    casualEntry(9).score = 16500;
    std::vector<std::string> faults = check();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("entry 9 is \"...\" 14999, the ladder's \"...\" 16500"), std::string::npos) << faults[0];

    std::filesystem::remove(recordsFileName);
    faults = check();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "the records file is gone");

    // The counters and tallies take 28 bytes, which leaves 72, too few for 40 entries of at least
    // five bytes each.
    writeBytes(recordsFileName, Bytes(good.begin(), good.begin() + 100));
    faults = check();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("does not parse"), std::string::npos) << faults[0];
}

TEST(DecodeRecords, ReadsAWholeFileAndNamesWhatIsWrongWithABrokenOne) {
    // Builds a file in the order the decoder reads it: two numbers, the index of the last tally,
    // the tallies, then the entries. lastTally is passed separately from the list, and is 3 for
    // four tallies.
    auto file = [](int32_t lastTally, const std::vector<int32_t>& tallies, size_t entries,
                   const std::function<void(Bytes&, size_t)>& entry) {
        Bytes b;
        appendInt32(b, 101);
        appendInt32(b, 101);
        appendInt32(b, lastTally);
        for (int32_t t : tallies) appendInt32(b, t);
        for (size_t k = 0; k < entries; ++k) entry(b, k);
        return b;
    };
    auto plain = [](Bytes& b, size_t k) {
        appendLine(b, "...");
        // Scores run from 1000 down to 981 and start again at k = 20, giving two descending
        // ladders of 20.
        appendInt32(b, 1000 - static_cast<int32_t>(k % 20));
    };
    const Bytes fresh = file(3, {0, 0, 0, 0}, 40, plain);
    std::vector<RecordsEntry> entries;
    std::string why;
    ASSERT_TRUE(decodeRecords(std::string(fresh.begin(), fresh.end()), entries, why)) << why;
    ASSERT_EQ(entries.size(), 40u);
    EXPECT_EQ(entries[20].name, "...");
    EXPECT_EQ(entries[20].score, 1000) << "the Survival ladder starts again from the top";

    Bytes trailing = fresh;
    trailing.push_back(0);
    // Entries are numbered from 1 in the messages but k starts at 0, so k = 7 is entry 8. Tallies
    // are numbered from 0, so tally 1 is the second.
    const struct {
        const char* what;
        Bytes bytes;
        const char* why;
    } cases[] = {
        {"empty", {}, "ends inside the luck"},
        {"five tallies", file(4, {0, 0, 0, 0, 0}, 40, plain), "tally count says 4"},
        {"a negative tally", file(3, {0, -1, 0, 0}, 40, plain), "tally 1 is -1"},
        {"39 entries", file(3, {0, 0, 0, 0}, 39, plain), "entry 40 has no end of line"},
        {"a name with a tab",
         file(3, {0, 0, 0, 0}, 40,
              [&](Bytes& b, size_t k) {
                  appendLine(b, k == 7 ? "a\tb" : "...");
                  appendInt32(b, 5);
              }),
         "entry 8 has a control character"},
        {"a score cut short",
         [&] {
             Bytes b = fresh;
             // Removes two of the four bytes of the last score.
             b.resize(b.size() - 2);
             return b;
         }(),
         "ends inside a score"},
        {"a rank that outscores the one above",
         file(3, {0, 0, 0, 0}, 40,
              [&](Bytes& b, size_t k) {
                  appendLine(b, "...");
                  // Index 25 lies inside the second ladder, so its 2000 is compared with the 5
                  // before it. The equal scores ahead of it raise no fault.
                  appendInt32(b, k == 25 ? 2000 : 5);
              }),
         "entry 26 scores above"},
        {"a byte after the last entry", trailing, "1 bytes after the last entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that a message from the previous case cannot satisfy this one.
        why.clear();
        EXPECT_FALSE(decodeRecords(std::string(c.bytes.begin(), c.bytes.end()), entries, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

} // namespace sw::test
