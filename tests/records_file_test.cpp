// The records file: its first writing, reading what the game did not write,
// and how a finished game's score enters its mode's ladder.
#include "records/files.h"
#include "records/ladder.h"
#include "records/ladder_screen.h"
#include "shell/main_menu.h"
#include "tests/records_support.h"

#include <algorithm>
#include <random>

namespace sw::test {
namespace {

// Rank 1 first, the same for both modes. The last value, 250, is the score a new game has to beat
// to enter a fresh ladder.
const int32_t defaultScores[20] = {50000, 40000, 30000, 20000, 19000, 18000, 17000, 16000, 15000, 14000,
                                   13000, 12000, 11000, 10000, 7500,  5000,  2500,  1000,  500,   250};

struct Row {
    std::string name;
    int32_t score;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

Rows freshRows() {
    Rows rows;
    for (int32_t s : defaultScores) rows.push_back({"...", s});
    return rows;
}

// Returns one mode's ranked entries in list order, checking that their ranks run 1, 2, 3 without
// gaps. EXPECT is used because ASSERT does not compile in a function that returns a value.
Rows ladderRows(int mode) {
    Rows rows;
    int32_t expectedRank = 1;
    for (const LadderEntry& e : ladder) {
        // Rank 0 marks the current game's record at the front of the ladder, which is not part of
        // either mode's ranking.
        if (e.mode != mode || e.rank == 0) continue;
        EXPECT_EQ(e.rank, expectedRank++) << "ranks follow list order";
        rows.push_back({e.name, e.score});
    }
    return rows;
}

// Hands out a reference so that a test can edit the entry in place. A missing entry throws, which
// fails the test at once.
LadderEntry& entryAt(int mode, int rank) {
    for (LadderEntry& e : ladder)
        if (e.mode == mode && e.rank == rank) return e;
    throw std::runtime_error("no such entry");
}

// The records file decoded from its bytes, independently of the reader.
struct DecodedRecords {
    int32_t luck[2] = {}, lastIndex = 0, tally[4] = {};
    Rows rows[2];
    bool exact = false; // 40 entries and not a byte more
};

// Reads four tallies whatever lastIndex says, so it fits only files written with lastIndex 3.
// Input that ends early yields fewer rows, or zeros for missing bytes.
DecodedRecords decodeRecords(const Bytes& b) {
    DecodedRecords d;
    size_t at = 0;
    // Least significant byte first: the bytes 04 03 00 00 give 0x0304 = 772. Past the end, missing
    // bytes count as zero.
    auto int32 = [&] {
        uint32_t u = 0;
        for (int i = 0; i < 4 && at < b.size(); ++i) u |= static_cast<uint32_t>(b[at++]) << (8 * i);
        return static_cast<int32_t>(u);
    };
    d.luck[0] = int32(), d.luck[1] = int32(), d.lastIndex = int32();
    for (int32_t& t : d.tally) t = int32();
    for (Rows& rows : d.rows)
        for (int r = 0; r < 20 && at < b.size(); ++r) {
            std::string name;
            while (at + 1 < b.size() && !(b[at] == '\r' && b[at + 1] == '\n'))
                name.push_back(static_cast<char>(b[at++]));
            // A name without its CR LF pushes the position past the end of the data, which leaves
            // exact false.
            at += 2;
            rows.push_back({name, int32()});
        }
    d.exact = at == b.size() && d.rows[0].size() == 20 && d.rows[1].size() == 20;
    return d;
}

// RecordsTest has already loaded the records once in the test's own folder, so the file of a first
// start exists before each test body.
class RecordsFileTest : public RecordsTest {};

TEST_F(RecordsFileTest, FirstStartWritesTheFreshLadderIn388Bytes) {
    // SetUp has already written a file, so it is removed to let startUp perform a first start.
    std::filesystem::remove(recordsFileName);
    ASSERT_TRUE(startUp());
    setEndProgramHook([] { throw ProgramEnded{}; });

    // Seven numbers take 28 bytes, then 40 entries take 3 + 2 + 4 = 9 bytes each: 28 + 360 = 388.
    // The two 101s are the luck, and 3 is the index of the last of the four tallies.
    Bytes expected;
    for (int32_t v : {101, 101, 3, 0, 0, 0, 0}) appendInt32(expected, v);
    for (int mode = 0; mode < 2; ++mode)
        for (int32_t s : defaultScores) {
            appendLine(expected, "...");
            appendInt32(expected, s);
        }
    ASSERT_EQ(expected.size(), 388u);
    EXPECT_EQ(readBytes(recordsFileName), expected);
    EXPECT_EQ(game.luckReserve, (std::array<int32_t, 2>{101, 101}));
    EXPECT_FALSE(std::filesystem::exists(std::string(recordsFileName) + ".new"));

    // The next start reads it back and leaves it as it is.
    game.luckReserve = {0, 0};
    loadRecords();
    EXPECT_EQ(game.luckReserve, (std::array<int32_t, 2>{101, 101}));
    EXPECT_EQ(ladderRows(Casual), freshRows());
    EXPECT_EQ(readBytes(recordsFileName), expected);
}

TEST_F(RecordsFileTest, SavingReplacesAnOlderLongerFileWhole) {
    Bytes longer = readBytes(recordsFileName);
    // A valid file followed by filler up to 5000 bytes: it still loads, and a save that wrote over
    // it in place would keep the filler.
    longer.resize(5000, 0x5A);
    writeBytes(recordsFileName, longer);
    loadRecords();
    game.lifetimeTally = {7, 8, 9, 10};
    entryAt(Survival, 1).name = "Mary";
    saveRecords();
    const DecodedRecords d = decodeRecords(readBytes(recordsFileName));
    EXPECT_TRUE(d.exact) << "no bytes of the older file are left behind";
    EXPECT_EQ(d.tally[3], 10);
    EXPECT_EQ(d.rows[1][0], (Row{"Mary", 50000}));
}

TEST_F(RecordsFileTest, LadderInsertion) {
    struct Preset {
        int mode, rank;
        Row row;
    };
    struct Case {
        const char* what;
        std::vector<Preset> presets;
        int mode;
        int32_t score;
        std::vector<std::pair<int, Row>> changedRanks; // rank, row: the mode's ladder after the game
        bool shifted;                                  // a claimed entry moved down from `shiftFrom`
        int shiftFrom;
    };
    // An unclaimed entry, one still named "...", is overwritten in place: 45000 replaces the 40000
    // of rank 2 and nothing moves. A claimed entry is pushed down instead: 19500 takes rank 5 from
    // Bo, who goes to rank 6, and the last 250 drops out. On a tie the new score goes below the
    // old one.
    const Case cases[] = {
        {"250 never enters a fresh ladder", {}, Casual, 250, {}, false, 0},
        {"251 takes rank 20 in place", {}, Casual, 251, {{20, {"Cy", 251}}}, false, 0},
        {"45000 takes rank 2 in place", {}, Casual, 45000, {{2, {"Cy", 45000}}}, false, 0},
        {"the same in Survival", {}, Survival, 45000, {{2, {"Cy", 45000}}}, false, 0},
        {"a claimed entry is pushed down and rank 20 drops off",
         {{Casual, 5, {"Bo", 19000}}},
         Casual,
         19500,
         {{5, {"Cy", 19500}}, {6, {"Bo", 19000}}},
         true,
         6},
        {"a tie lands below an unclaimed entry's neighbour, in place",
         {{Casual, 5, {"Bo", 19000}}},
         Casual,
         19000,
         {{5, {"Bo", 19000}}, {6, {"Cy", 19000}}},
         false,
         0},
        {"a tie lands below and pushes the claimed entry after it",
         {{Survival, 5, {"Bo", 19000}}, {Survival, 6, {"Di", 18000}}},
         Survival,
         19000,
         {{5, {"Bo", 19000}}, {6, {"Cy", 19000}}, {7, {"Di", 18000}}},
         true,
         7},
        {"nothing below the score: unchanged", {{Casual, 20, {"Ed", 260}}}, Casual, 100, {{20, {"Ed", 260}}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buildFreshLadder();
        for (const Preset& p : c.presets) {
            entryAt(p.mode, p.rank).name = p.row.name;
            entryAt(p.mode, p.rank).score = p.row.score;
        }
        const Rows otherBefore = ladderRows(1 - c.mode);
        game.playMode = c.mode;
        game.playerName = "Cy";
        currentRecord->mode = static_cast<uint8_t>(c.mode);
        currentRecord->name = "Cy";
        currentRecord->score = c.score;

        // Built in layers: the default rows, the presets, the shifted tail, and last the rows the
        // case lists, which overwrite the others.
        Rows expected = freshRows();
        for (const Preset& p : c.presets)
            if (p.mode == c.mode) expected[static_cast<size_t>(p.rank - 1)] = p.row;
        if (c.shifted) {
            // Everything from shiftFrom on is the old ladder moved down by one rank.
            const Rows before = expected;
            // For shiftFrom 6 the loop starts at index 6, which is rank 7 and receives the old
            // rank 6; rank 6 itself comes from changedRanks. The copy is needed because shifting
            // forward within one vector would spread a single row down to the end.
            for (size_t r = static_cast<size_t>(c.shiftFrom); r < 20; ++r) expected[r] = before[r - 1];
        }
        for (const auto& [rank, row] : c.changedRanks) expected[static_cast<size_t>(rank - 1)] = row;

        insertLadderEntry();
        EXPECT_EQ(ladderRows(c.mode), expected);
        EXPECT_EQ(ladderRows(1 - c.mode), otherBefore) << "the other mode's ladder is untouched";
        ASSERT_EQ(ladder.size(), 41u);
        EXPECT_EQ(currentRecord, &ladder.front());
        EXPECT_EQ(ladder.front().rank, 0);
        const DecodedRecords d = decodeRecords(readBytes(recordsFileName));
        EXPECT_TRUE(d.exact);
        EXPECT_EQ(d.rows[c.mode], expected) << "saved at once";
    }
}

TEST_F(RecordsFileTest, ManyGamesKeepFortyOrderedEntries) {
    // mt19937 gives the same sequence everywhere for a fixed seed, so a failing game number can be
    // reproduced.
    std::mt19937 gen(7);
    for (int g = 0; g < 300; ++g) {
        const int mode = static_cast<int>(gen() % 2);
        game.playMode = mode;
        game.playerName = "P" + std::to_string(g);
        currentRecord->mode = static_cast<uint8_t>(mode);
        currentRecord->name = game.playerName;
        currentRecord->score = static_cast<int32_t>(gen() % 60000);
        insertLadderEntry();
        ASSERT_EQ(ladder.size(), 41u) << "game " << g;
    }
    for (int mode = 0; mode < 2; ++mode) {
        const Rows rows = ladderRows(mode);
        ASSERT_EQ(rows.size(), 20u);
        for (size_t r = 1; r < rows.size(); ++r) EXPECT_GE(rows[r - 1].score, rows[r].score);
    }
    const DecodedRecords d = decodeRecords(readBytes(recordsFileName));
    EXPECT_TRUE(d.exact);
    EXPECT_EQ(d.rows[0], ladderRows(Casual));
    EXPECT_EQ(d.rows[1], ladderRows(Survival));
}

// Files the game did not write: what is read from each, and the menu and the
// ladder screen still shown over it.
TEST_F(RecordsFileTest, MalformedFiles) {
    auto entries = [](Bytes& b, int count, const std::string& longName = "") {
        for (int i = 0; i < count; ++i) {
            appendLine(b, i == 0 && !longName.empty() ? longName : (i < 20 ? "C" : "S") + std::to_string(i % 20 + 1));
            appendInt32(b, 1000 - i);
        }
    };
    auto head = [](int32_t last, int values) {
        Bytes b;
        appendInt32(b, 5), appendInt32(b, 6), appendInt32(b, last);
        for (int v = 0; v < values; ++v) appendInt32(b, v < 4 ? v + 1 : 9);
        return b;
    };
    const std::string tenMegabytes(10 * 1024 * 1024, 'W');
    const std::string badUtf8[] = {"\xFF\xFE", "\xC3", "A\xED\xA0\x80Z", "\xE2\x82"};

    struct Case {
        const char* what;
        Bytes file;
        std::array<int32_t, 2> luck;
        std::array<int32_t, 4> tallies;
        Row casualFirst, casualFourth, survivalLast;
    };
    std::vector<Case> cases;
    {
        Bytes b = head(1000, 1001);
        entries(b, 40);
        cases.push_back({"third field 1000: extra values skipped",
                         b,
                         {5, 6},
                         {1, 2, 3, 4},
                         {"C1", 1000},
                         {"C4", 997},
                         {"S20", 961}});
    }
    {
        Bytes b = head(-5, 0);
        entries(b, 40);
        cases.push_back(
            {"third field -5: no tallies", b, {5, 6}, {0, 0, 0, 0}, {"C1", 1000}, {"C4", 997}, {"S20", 961}});
    }
    {
        Bytes b = head(INT32_MAX, 4);
        entries(b, 40);
        // The claimed count swallows the whole rest of the file, but ends with it.
        cases.push_back({"third field INT32_MAX", b, {5, 6}, {1, 2, 3, 4}, {"", 0}, {"", 0}, {"", 0}});
    }
    {
        Bytes b = head(3, 4);
        entries(b, 3);
        cases.push_back({"cut after three entries", b, {5, 6}, {1, 2, 3, 4}, {"C1", 1000}, {"", 0}, {"", 0}});
    }
    {
        Bytes b = head(3, 4);
        for (int i = 0; i < 40; ++i) {
            appendLine(b, badUtf8[i % 4]);
            appendInt32(b, 40 - i);
        }
        cases.push_back(
            {"invalid UTF-8 names", b, {5, 6}, {1, 2, 3, 4}, {badUtf8[0], 40}, {badUtf8[3], 37}, {badUtf8[3], 1}});
    }
    {
        Bytes b = head(3, 4);
        entries(b, 40, tenMegabytes);
        // Only its first 4 KiB are kept, so no file can cost much memory.
        cases.push_back({"a name line of 10 MB",
                         b,
                         {5, 6},
                         {1, 2, 3, 4},
                         {tenMegabytes.substr(0, longestStoredName), 1000},
                         {"C4", 997},
                         {"S20", 961}});
    }
    cases.push_back({"size 0: nothing read", {}, {0, 0}, {0, 0, 0, 0}, {"...", 50000}, {"...", 20000}, {"...", 250}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetWorld();
        writeBytes(recordsFileName, c.file);
        loadRecords();
        EXPECT_EQ(game.luckReserve, c.luck) << "the tallies never run into the luck beside them";
        EXPECT_EQ(game.lifetimeTally, c.tallies);
        ASSERT_EQ(ladder.size(), 41u);
        EXPECT_TRUE(entryAt(Casual, 1).name == c.casualFirst.name) << "first name differs";
        EXPECT_EQ(entryAt(Casual, 1).score, c.casualFirst.score);
        EXPECT_EQ((Row{entryAt(Casual, 4).name, entryAt(Casual, 4).score}), c.casualFourth);
        EXPECT_EQ((Row{entryAt(Survival, 20).name, entryAt(Survival, 20).score}), c.survivalLast);
        if (c.file.empty()) {
            EXPECT_EQ(fileSize(recordsFileName), 0) << "an empty file is not written at start-up";
        }

        // The menu shows the tallies, the game's own name entry runs, and the
        // ladder of each mode is drawn.
        {
            MenuScript script(*hp, {click(Casual), type("A"), type("l"), press(KeyReturn), release(KeyReturn)});
            mainMenu();
            EXPECT_EQ(game.playerName, "Al");
        }
        for (int mode : {Casual, Survival}) {
            game.playMode = mode;
            dismissWithReturn(*hp, showLadder);
        }
        // What was read is written back byte for byte where the game keeps it.
        saveRecords();
        loadRecords();
        EXPECT_TRUE(entryAt(Casual, 1).name == c.casualFirst.name);
    }
}

} // namespace
} // namespace sw::test
