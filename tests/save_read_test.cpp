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

namespace sw::test {
namespace {

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void putInt32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

} // namespace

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
        for (int x = 0; x <= game.mapMaxX; x += 2) seenGrid[x][x % (game.mapMaxY + 1)] = 1;
        entities.front().marked = 1;
        writeSaveFile(path);
        bytes = slurp(path);
        nameBytes = game.playerName.size();
        cells = static_cast<size_t>(game.mapMaxX + 1) * static_cast<size_t>(game.mapMaxY + 1);
        countAt = 88 + nameBytes + 3 * cells;
        ASSERT_EQ(bytes.size(), countAt + 4 + 32 * entities.size());
    }

    // Offsets of fields in the written file.
    size_t fieldsAt() const { return 4 + nameBytes + 2; } // the score, right after the name line
    size_t levelKindAt() const { return fieldsAt() + 4 + 1 + 4; }
    size_t mapMaxXAt() const { return countAt - 3 * cells - 8; }
    size_t entityAt(size_t i) const { return countAt + 4 + 32 * i; }

    std::string dir, path;
    std::vector<uint8_t> bytes;
    size_t nameBytes = 0, cells = 0, countAt = 0;
};

TEST_F(SaveReadTest, AWrittenLevelReadsBackIdentical) {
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
    ASSERT_EQ(game.mapMaxX, before.mapMaxX);
    ASSERT_EQ(game.mapMaxY, before.mapMaxY);
    for (int x = 0; x <= game.mapMaxX; ++x)
        for (int y = 0; y <= game.mapMaxY; ++y) {
            ASSERT_EQ(floorGrid[x][y], floorBefore[x][y]);
            ASSERT_EQ(wallGrid[x][y], wallBefore[x][y]);
            ASSERT_EQ(seenGrid[x][y], seenBefore[x][y]);
        }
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
        {"cut in the last entity", [&](auto& b) { b.resize(b.size() - 3); }},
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
    std::mt19937 damage(2026);
    int accepted = 0;
    gfx.panelSprite = hp->createSprite(304, 768);
    hp->onFlip = [this](int f) { // any arrival text is answered
        if (f % 2) hp->pressKey(KeyReturn);
        else hp->releaseKey(KeyReturn);
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> spoilt = bytes;
        const int hits = 1 + static_cast<int>(damage() % 4);
        for (int i = 0; i < hits; ++i) spoilt[damage() % spoilt.size()] = static_cast<uint8_t>(damage());
        if (round % 5 == 0) spoilt.resize(damage() % spoilt.size());
        spit(path, spoilt);
        resetWorld();
        buildFreshLadder();
        if (!readSaveFile(path)) continue;
        ++accepted;
        ASSERT_GE(game.mapMaxX, 2);
        ASSERT_EQ(floorGrid.columns(), game.mapMaxX + 1);
        ASSERT_EQ(seenGrid.rows(), game.mapMaxY + 1);
        int players = 0;
        for (const Entity& e : entities) {
            ASSERT_TRUE(floorGrid.inside(e.x, e.y));
            ASSERT_GE(e.kind, 0);
            ASSERT_LT(e.kind, EntityKindCount);
            players += e.kind == Player;
        }
        ASSERT_EQ(players, 1);
        enterLevel(); // and the accepted level is entered and drawn
        renderFrame();
    }
    // Most single-byte damage lands in the cells and stays readable.
    EXPECT_GT(accepted, 50);
}

TEST_F(SaveReadTest, LoadGameDeletesTheFileAndSetsAnUnplayableOneAside) {
    saveFileNames = {dir + "/casual.sav", dir + "/survival.sav"};
    game.playMode = Casual;
    spit(saveFileNames[0], bytes);
    spit(saveFileNames[1], bytes);
    resetWorld();
    buildFreshLadder();
    saveFileNames = {dir + "/casual.sav", dir + "/survival.sav"};
    EXPECT_TRUE(loadGame());
    EXPECT_EQ(fileSize(saveFileNames[0]), -1);
    EXPECT_EQ(fileSize(saveFileNames[1]), static_cast<int64_t>(bytes.size())); // the other mode's file stays

    // Neither an empty nor a cut save is played or destroyed: each is kept aside.
    spit(saveFileNames[0], {});
    EXPECT_FALSE(loadGame());
    EXPECT_EQ(fileSize(saveFileNames[0]), -1);
    EXPECT_EQ(fileSize(saveFileNames[0] + ".unreadable"), 0);

    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    spit(saveFileNames[0], cut);
    EXPECT_FALSE(loadGame());
    EXPECT_EQ(fileSize(saveFileNames[0]), -1);
    EXPECT_EQ(slurp(saveFileNames[0] + ".1.unreadable"), cut) << "the earlier one set aside is not overwritten";
    saveFileNames = {"casualSaveGame.sav", "survivalSaveGame.sav"};
}

} // namespace sw::test
