#include "tests/save_decode.h"
#include "tests/test_support.h"

#include "levels/enter_level.h"
#include "levels/generate.h"
#include "presentation/frame.h"
#include "levels/catalogue.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "records/suspend.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <tuple>

namespace sw::test {
namespace {

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating matters because the tests write shorter contents over the same path, and an old tail
// would otherwise survive.
void spit(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes in place, lowest first, so the file keeps its length: 1000000 (0x000F4240)
// becomes 40 42 0F 00. The caller must make sure that at + 4 lies within b.
void putInt32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

} // namespace

// Holds one valid save as bytes, with the sizes needed to find a field in it. The offsets depend
// on these members and not on the global game, so they stay right after a test has reset the
// world.
class SaveReadTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        dir = scratchDir("save_read");
        path = dir + "/level.sav";
        // A real level: a Cellar of size 120, partly explored and with some play on it.
        game.playerName = "Käpt'n";
        game.levelSize = {0, 50, 60, 120, 70};
        game.levelKind = Cellar;
        game.levelNumber = 4;
        game.lives = 2;
        game.energy = 131;
        game.hasSword = 1;
        game.hasTorch = 1;
        game.steps = 37;
        currentRecord->score = 4321;
        generateLevel();
        // Marks every second column along a diagonal that wraps at the bottom row, so the seen
        // cells are a mixture of 0 and 1.
        for (int x = 0; x <= game.mapMaxX; x += 2) seenGrid[x][x % (game.mapMaxY + 1)] = 1;
        entities.front().marked = 1;
        writeSaveFile(path);
        bytes = slurp(path);
        nameBytes = game.playerName.size();
        cells = static_cast<size_t>(game.mapMaxX + 1) * static_cast<size_t>(game.mapMaxY + 1);
        // Outside the cells, 88 bytes plus the name come before the entity count: 4 for steps, 2
        // for the line end, 14 from score to energy, 4 for the has flags, 24 for the counters, 16
        // for the level sizes, 16 for start and exit and 8 for the extents. Each cell adds 3.
        countAt = 88 + nameBytes + 3 * cells;
        // Ties the offsets below to what the writer really produced. If the layout changes, this
        // stops the test here, before a case spoils the wrong field.
        ASSERT_EQ(bytes.size(), countAt + 4 + 32 * entities.size());
    }

    // Offsets of fields in the written file.
    size_t fieldsAt() const { return 4 + nameBytes + 2; } // the score, right after the name line
    // Skips score, lives and levelNumber.
    size_t levelKindAt() const { return fieldsAt() + 4 + 1 + 4; }
    // Goes back from the entity count over the cells and the two extents; mapMaxY is 4 bytes
    // further on.
    size_t mapMaxXAt() const { return countAt - 3 * cells - 8; }
    // Within a record, kind is at +3 after the three flag bytes, x at +7 and y at +11.
    size_t entityAt(size_t i) const { return countAt + 4 + 32 * i; }

    std::string dir, path;
    std::vector<uint8_t> bytes;
    size_t nameBytes = 0, cells = 0, countAt = 0;
};

TEST_F(SaveReadTest, AWrittenLevelReadsBackIdentical) {
    // Copies, because the reset below clears the globals they are compared with.
    GameState before = game;
    EntityList beforeEntities = entities;
    Grid floorBefore = floorGrid, wallBefore = wallGrid, seenBefore = seenGrid;
    int32_t scoreBefore = currentRecord->score;

    resetWorld();
    buildFreshLadder();
    ASSERT_TRUE(readSaveFile(path));
    EXPECT_EQ(game.playerName, before.playerName);
    EXPECT_EQ(currentRecord->score, scoreBefore);
    EXPECT_EQ(game.steps, before.steps);
    EXPECT_EQ(game.lives, before.lives);
    EXPECT_EQ(game.levelNumber, before.levelNumber);
    EXPECT_EQ(game.levelKind, before.levelKind);
    EXPECT_EQ(game.energy, before.energy);
    EXPECT_EQ(game.hasSword, before.hasSword);
    EXPECT_EQ(game.hasTorch, before.hasTorch);
    EXPECT_EQ(game.doubloonsPlaced, before.doubloonsPlaced);
    EXPECT_EQ(game.foesPlaced, before.foesPlaced);
    EXPECT_EQ(game.pilesPlaced, before.pilesPlaced);
    EXPECT_EQ(game.levelSize, before.levelSize);
    EXPECT_EQ(game.exitX, before.exitX);
    EXPECT_EQ(game.exitY, before.exitY);
    EXPECT_EQ(game.startX, before.startX);
    // The extents are asserted, not just expected, because the loops index both the old and the
    // new grids up to them.
    ASSERT_EQ(game.mapMaxX, before.mapMaxX);
    ASSERT_EQ(game.mapMaxY, before.mapMaxY);
    for (int x = 0; x <= game.mapMaxX; ++x)
        for (int y = 0; y <= game.mapMaxY; ++y) {
            ASSERT_EQ(floorGrid[x][y], floorBefore[x][y]);
            ASSERT_EQ(wallGrid[x][y], wallBefore[x][y]);
            ASSERT_EQ(seenGrid[x][y], seenBefore[x][y]);
        }
    // Equal sizes are needed before the walk, which advances a in step with the loaded list and
    // has no end check of its own.
    ASSERT_EQ(entities.size(), beforeEntities.size());
    auto a = beforeEntities.begin();
    for (const Entity& e : entities) {
        EXPECT_EQ(e.kind, a->kind);
        EXPECT_EQ(e.x, a->x);
        EXPECT_EQ(e.y, a->y);
        EXPECT_EQ(e.marked, a->marked);
        EXPECT_EQ(e.blocking, a->blocking);
        EXPECT_EQ(e.layer, a->layer);
        EXPECT_EQ(e.opacity, a->opacity);
        // The offset within a cell is not in the file, so it comes back as 0.
        EXPECT_EQ(e.offsetX, 0);
        ++a;
    }
}

TEST_F(SaveReadTest, MalformedFilesAreRejectedWholeAndLeaveTheStateAlone) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const size_t lastEntity = entities.size() - 1;
    const int32_t mapMax = game.mapMaxX;
    std::vector<Case> cases = {
        {"empty name line only", [](auto& b) { b.resize(6); }},
        {"cut in the fields", [&](auto& b) { b.resize(fieldsAt() + 30); }},
        {"cut before the extents", [&](auto& b) { b.resize(mapMaxXAt() + 2); }},
        {"cut in the cells", [&](auto& b) { b.resize(countAt - 5); }},
        {"cut before the count", [&](auto& b) { b.resize(countAt + 2); }},
        {"cut in the last entity", [&](auto& b) { b.erase(b.end() - 3, b.end()); }},
        {"extent 0", [&](auto& b) { putInt32(b, mapMaxXAt(), 0); }},
        {"extent 1", [&](auto& b) { putInt32(b, mapMaxXAt() + 4, 1); }},
        {"extent huge", [&](auto& b) { putInt32(b, mapMaxXAt(), 1 << 30); }},
        {"extent negative", [&](auto& b) { putInt32(b, mapMaxXAt() + 4, -7); }},
        {"level kind 0", [&](auto& b) { b[levelKindAt()] = 0; }},
        {"level kind 5", [&](auto& b) { b[levelKindAt()] = 5; }},
        {"count beyond the file", [&](auto& b) { putInt32(b, countAt, 1000000); }},
        {"negative count", [&](auto& b) { putInt32(b, countAt, -1); }},
        {"entity kind 19", [&](auto& b) { putInt32(b, entityAt(lastEntity) + 3, 19); }},
        {"entity kind -1", [&](auto& b) { putInt32(b, entityAt(lastEntity) + 3, -1); }},
        {"entity off the grid", [&](auto& b) { putInt32(b, entityAt(lastEntity) + 7, mapMax + 1); }},
        {"entity at negative y", [&](auto& b) { putInt32(b, entityAt(lastEntity) + 11, -1); }},
        {"player on the border", [&](auto& b) { putInt32(b, entityAt(0) + 7, 0); }},
        {"two Players", [&](auto& b) { putInt32(b, entityAt(1) + 3, Player); }},
        {"no Player", [&](auto& b) { putInt32(b, entityAt(0) + 3, Doubloon); }},
        {"level size beyond 1000", [&](auto& b) { putInt32(b, mapMaxXAt() - 32 + 4, 1 << 30); }},
        // Read whole into memory, so a file no game could have made is not read at all.
        {"padded beyond 16 MiB", [](auto& b) { b.resize((size_t{16} << 20) + 1, 0); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> spoilt = bytes;
        c.spoil(spoilt);
        spit(path, spoilt);
        resetWorld();
        buildFreshLadder();
        game.playerName = "untouched";
        EXPECT_FALSE(readSaveFile(path)) << c.what;
        EXPECT_EQ(game.playerName, "untouched") << c.what;
        EXPECT_TRUE(entities.empty()) << c.what;
        EXPECT_EQ(game.mapMaxX, 102) << c.what;
    }
}

// Random damage anywhere in the file: whatever the reader accepts must be a
// level the game can index safely (the sanitizer build catches the rest).
TEST_F(SaveReadTest, RandomDamageNeverYieldsAnUnsafeLevel) {
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 damage(2026);
    int accepted = 0;
    gfx.panelSprite = hp->createSprite(304, 768);
    // Return goes down on odd flips and up on even ones, so a wait for either a press or a release
    // comes to an end instead of hanging the test.
    hp->onFlip = [this](int f) { // any arrival text is answered
        if (f % 2)
            hp->pressKey(KeyReturn);
        else
            hp->releaseKey(KeyReturn);
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> spoilt = bytes;
        const int hits = 1 + static_cast<int>(damage() % 4);
        // Half the hits flip the lowest bit, which keeps most cells plausible and
        // so reaches the checks behind the cell block; the rest write any byte.
        for (int i = 0; i < hits; ++i) {
            uint8_t& hit = spoilt[damage() % spoilt.size()];
            hit = damage() % 2 ? static_cast<uint8_t>(hit ^ 1u) : static_cast<uint8_t>(damage());
        }
        // Every fifth round, 80 of the 400, also cuts the file to a random length from 0 to one
        // byte short of the whole.
        if (round % 5 == 0) spoilt.resize(damage() % spoilt.size());
        spit(path, spoilt);
        resetWorld();
        buildFreshLadder();
        // Refusing a damaged file is a right answer, so only accepted ones are looked at further.
        if (!readSaveFile(path)) continue;
        ++accepted;
        ASSERT_GE(game.mapMaxX, 2);
        // Indices run from 0 to the extent inclusive, hence one more column than mapMaxX. Code
        // that loops to the extent would leave a grid of any other size.
        ASSERT_EQ(floorGrid.columns(), game.mapMaxX + 1);
        ASSERT_EQ(seenGrid.rows(), game.mapMaxY + 1);
        int players = 0;
        for (const Entity& e : entities) {
            ASSERT_TRUE(floorGrid.inside(e.x, e.y));
            ASSERT_GE(e.kind, 0);
            ASSERT_LT(e.kind, EntityKindCount);
            // The comparison adds 1 for each Player, and the total must come to exactly one.
            players += e.kind == Player;
        }
        ASSERT_EQ(players, 1);
        enterLevel(); // and the accepted level is entered and drawn
        renderFrame();
    }
    // Most low-bit damage lands in the cells and stays readable.
    EXPECT_GT(accepted, 50);
}

// The reader writes into the level's own grids and list nodes when it can, so
// whatever a level in play leaves there must not show through: a read over
// any level gives what a read into a fresh world gives.
TEST_F(SaveReadTest, AReadOverALevelInPlayLeavesNothingOfIt) {
    auto cellsOf = [](const Grid& g) {
        std::vector<int32_t> v;
        for (int32_t x = 0; x < g.columns(); ++x)
            for (int32_t y = 0; y < g.rows(); ++y) v.push_back(g[x][y]);
        return v;
    };
    auto fields = [](const Entity& e) {
        return std::tie(e.kind, e.x, e.y, e.offsetX, e.offsetY, e.angle, e.marked, e.blocking, e.hidden, e.layer,
                        e.opacity, e.lifetime, e.bornStep);
    };
    resetWorld();
    buildFreshLadder();
    ASSERT_TRUE(readSaveFile(path));
    const auto floorWant = cellsOf(floorGrid), wallWant = cellsOf(wallGrid), seenWant = cellsOf(seenGrid);
    const EntityList entitiesWant = entities;
    const int32_t columns = game.mapMaxX + 1, rows = game.mapMaxY + 1;

    struct Case {
        const char* what;
        int32_t columns, rows;
        size_t entities;
    };
    const Case cases[] = {
        {"the same size, more entities", columns, rows, entitiesWant.size() + 40},
        {"the same size, fewer entities", columns, rows, 3},
        {"the same size, no entities", columns, rows, 0},
        {"a smaller level", columns / 2, rows / 2, entitiesWant.size()},
        {"a bigger level", columns + 30, rows + 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A level in play with every cell and field unlike the file's.
        for (Grid* g : {&floorGrid, &wallGrid, &seenGrid}) {
            g->allocate(c.columns, c.rows);
            for (int32_t x = 0; x < c.columns; ++x)
                for (int32_t y = 0; y < c.rows; ++y) (*g)[x][y] = 7;
        }
        entities.clear();
        for (size_t i = 0; i < c.entities; ++i) {
            Entity e;
            e.kind = Foe;
            e.x = e.y = e.angle = e.opacity = e.lifetime = e.bornStep = -5;
            e.offsetX = e.offsetY = 9;
            e.marked = e.blocking = e.hidden = e.layer = 1;
            entities.push_back(e);
        }
        ASSERT_TRUE(readSaveFile(path));
        EXPECT_EQ(floorGrid.columns(), columns);
        EXPECT_EQ(floorGrid.rows(), rows);
        EXPECT_EQ(cellsOf(floorGrid), floorWant);
        EXPECT_EQ(cellsOf(wallGrid), wallWant);
        EXPECT_EQ(cellsOf(seenGrid), seenWant);
        ASSERT_EQ(entities.size(), entitiesWant.size());
        auto want = entitiesWant.begin();
        for (const Entity& e : entities) EXPECT_TRUE(fields(e) == fields(*want++)) << "entity of kind " << e.kind;
    }
}

// Runs in the scratch folder because loadGame takes no path. Here fileSize gives -1 for a file
// that is gone and 0 for one that exists but is empty, which is how the checks tell a removed save
// from one set aside.
TEST_F(SaveReadTest, LoadGameDeletesTheFileAndSetsAnUnplayableOneAside) {
    WorkingFolder here(dir);
    const std::string& casual = saveFileNames[Casual];
    const std::string& survival = saveFileNames[Survival];
    game.playMode = Casual;
    spit(casual, bytes);
    spit(survival, bytes);
    resetWorld();
    buildFreshLadder();
    EXPECT_TRUE(loadGame());
    EXPECT_EQ(fileSize(casual), -1);
    EXPECT_EQ(fileSize(survival), static_cast<int64_t>(bytes.size())); // the other mode's file stays

    // Neither an empty nor a cut save is played or destroyed: each is kept aside.
    spit(casual, {});
    EXPECT_FALSE(loadGame());
    EXPECT_EQ(fileSize(casual), -1);
    EXPECT_EQ(fileSize(casual + ".unreadable"), 0);

    // 40 bytes end inside the fixed fields, well before the cells. Being non-empty, this save can
    // also be told from the empty one set aside before it.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    spit(casual, cut);
    EXPECT_FALSE(loadGame());
    EXPECT_EQ(fileSize(casual), -1);
    EXPECT_EQ(slurp(casual + ".1.unreadable"), cut) << "the earlier one set aside is not overwritten";
}

// Every stored field gets a value of its own, so a reader that takes one field
// for another, or a writer that leaves one out, cannot come back equal.
class SaveRoundTripTest : public HeadlessTest {
protected:
    // The tuple holds references, so g must outlive it. The score is missing here because it lives
    // in currentRecord, and the tests check it separately.
    static auto stored(const GameState& g) {
        return std::tie(g.steps, g.playerName, g.lives, g.levelNumber, g.levelKind, g.energy, g.hasTool, g.hasSword,
                        g.hasShield, g.hasTorch, g.doubloonsFound, g.doubloonsPlaced, g.foesBeaten, g.foesPlaced,
                        g.pilesFound, g.pilesPlaced, g.levelSize, g.startX, g.startY, g.exitX, g.exitY, g.mapMaxX,
                        g.mapMaxY);
    }
    static auto all(const Entity& e) {
        return std::tie(e.kind, e.x, e.y, e.offsetX, e.offsetY, e.angle, e.marked, e.blocking, e.hidden, e.layer,
                        e.opacity, e.lifetime, e.bornStep);
    }
    // Flattens a grid column by column for a single comparison. The shape is lost in this, but
    // stored() compares the extents.
    static std::vector<int32_t> cells(const Grid& g) {
        std::vector<int32_t> v;
        for (int32_t x = 0; x < g.columns(); ++x)
            for (int32_t y = 0; y < g.rows(); ++y) v.push_back(g[x][y]);
        return v;
    }
    // Bases 100 apart keep the derived numbers of different entities separate: base 300 gives
    // angle 303, lifetime 305 and bornStep 306. Opacity wraps to stay between 4 and 203, so the
    // same base gives 104.
    static Entity entity(int32_t kind, int32_t x, int32_t y, int32_t layer, int32_t base) {
        Entity e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.offsetX = base + 1; // not stored: restored as 0
        e.offsetY = base + 2;
        e.angle = base + 3;
        e.marked = 1;
        e.blocking = 1;
        e.hidden = 1;
        e.layer = static_cast<uint8_t>(layer);
        e.opacity = base % 200 + 4;
        e.lifetime = base + 5;
        e.bornStep = base + 6;
        return e;
    }
};

TEST_F(SaveRoundTripTest, EveryStoredFieldComesBackAsWritten) {
    // The extents differ, so a reader that swapped them would be noticed. They are set before
    // clearLevel and before the loops that fill the grids up to them.
    game.mapMaxX = 9;
    game.mapMaxY = 8;
    clearLevel();
    // Only inner cells get floor, here and in the pattern: (2, 3) sums to 5 and has floor, while
    // (1, 2) sums to 3 and has none.
    for (int32_t x = 1; x < game.mapMaxX; ++x)
        for (int32_t y = 1; y < game.mapMaxY; ++y) floorGrid[x][y] = (x + y) % 3 != 0;
    for (int32_t x = 0; x <= game.mapMaxX; ++x)
        for (int32_t y = 0; y <= game.mapMaxY; ++y) {
            // Walls stand only where there is no floor, and not in all such places: (1, 2) gets
            // one, (1, 5) has neither. The seen pattern follows another rule, so swapping two of a
            // cell's three bytes would change the grids.
            wallGrid[x][y] = floorGrid[x][y] == 0 && (x * y) % 2 == 0;
            seenGrid[x][y] = (x + 2 * y) % 5 < 2;
        }
    game.steps = 9001;
    game.playerName = "Rundreise \xC3\x9F";
    currentRecord->score = 777777;
    game.lives = 7;
    game.levelNumber = 41;
    game.levelKind = Crypt;
    game.energy = 123;
    game.hasTool = game.hasSword = game.hasShield = game.hasTorch = 1;
    game.doubloonsFound = 21;
    game.doubloonsPlaced = 22;
    game.foesBeaten = 23;
    game.foesPlaced = 27;
    game.pilesFound = 25;
    game.pilesPlaced = 26;
    // The file holds four sizes, so entry 0 is left at 0 on both sides of the comparison.
    game.levelSize = {0, 51, 52, 53, 54};
    game.startX = 2, game.startY = 3;
    game.exitX = 6, game.exitY = 5;
    // The player's start and the exit must be on floor, so a change to the floor pattern that
    // breaks this fails here and not as a puzzling refusal by the reader.
    ASSERT_EQ(floorGrid[2][3], 1);
    ASSERT_EQ(floorGrid[6][5], 1);
    entities.push_back(entity(Player, 2, 3, 3, 100));
    entities.push_back(entity(Splat, 4, 1, 0, 200));
    entities.push_back(entity(Foe, 7, 7, 2, 300));
    entities.push_back(entity(TreasurePile, 6, 5, 1, 400));

    const GameState before = game;
    const EntityList entitiesBefore = entities;
    const auto floorBefore = cells(floorGrid), wallBefore = cells(wallGrid), seenBefore = cells(seenGrid);
    const std::string path = scratchDir("round_trip") + "/level.sav";
    writeSaveFile(path);

    resetWorld();
    buildFreshLadder();
    ASSERT_TRUE(readSaveFile(path));
    EXPECT_TRUE(stored(game) == stored(before));
    EXPECT_EQ(currentRecord->score, 777777);
    EXPECT_EQ(cells(floorGrid), floorBefore);
    EXPECT_EQ(cells(wallGrid), wallBefore);
    EXPECT_EQ(cells(seenGrid), seenBefore);
    ASSERT_EQ(entities.size(), entitiesBefore.size());
    auto expected = entitiesBefore.begin();
    for (const Entity& e : entities) {
        // Works on a copy, with the two offsets cleared since the file does not carry them. The
        // size check above keeps expected from running past the end.
        Entity want = *expected++;
        want.offsetX = want.offsetY = 0;
        EXPECT_TRUE(all(e) == all(want)) << "entity of kind " << want.kind;
    }
}

// A map whose cell block is no whole number of eight bytes (10 x 9 cells, 270
// bytes): each of its last bytes is checked like the rest.
TEST_F(SaveRoundTripTest, EveryByteOfAnOddSizedCellBlockIsChecked) {
    game.mapMaxX = 9;
    game.mapMaxY = 8;
    clearLevel();
    for (int32_t x = 1; x < game.mapMaxX; ++x)
        for (int32_t y = 1; y < game.mapMaxY; ++y) floorGrid[x][y] = 1;
    game.levelKind = Island;
    game.levelNumber = 1;
    game.levelSize = {0, 50, 50, 50, 50};
    game.startX = game.startY = 1;
    game.exitX = game.exitY = 7;
    entities.push_back(entity(Player, 1, 1, 3, 0));
    const std::string path = scratchDir("odd_cells") + "/level.sav";
    writeSaveFile(path);
    std::vector<uint8_t> bytes = slurp(path);
    const size_t cellsEnd = bytes.size() - 4 - 32;
    for (size_t back = 1; back <= 8; ++back) {
        SCOPED_TRACE(back);
        std::vector<uint8_t> spoilt = bytes;
        spoilt[cellsEnd - back] = 2;
        spit(path, spoilt);
        resetWorld();
        buildFreshLadder();
        EXPECT_FALSE(readSaveFile(path));
        EXPECT_TRUE(entities.empty());
    }
    spit(path, bytes);
    EXPECT_TRUE(readSaveFile(path)) << "the unspoilt level reads";
}

} // namespace sw::test
