#include "levels/generate.h"
#include "platform/random.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "records/suspend.h"
#include "tests/save_decode.h"
#include "tests/test_support.h"

namespace sw::test {
namespace {

class SaveWriteTest : public HeadlessTest {
protected:
    // A mid-game level: generated, then played a little.
    void makePlayedLevel() {
        // Mode, kind, number and size are set ahead of chooseLevelParameters and generateLevel;
        // the played values follow generation so that it cannot replace them.
        game.playMode = Survival;
        game.levelKind = Forest;
        game.levelNumber = 7;
        game.levelSize = {0, 61, 123, 58, 70};
        chooseLevelParameters();
        generateLevel();
        // The name holds two letters of two UTF-8 bytes each, 13 characters in 15 bytes, so a
        // length counted in characters would miss the expected file size by two.
        game.playerName = "K\xC3\xA4pt'n \xC3\x96lbart";
        currentRecord->score = 123456;
        game.steps = 321;
        game.lives = 6;
        game.energy = 187.5f;
        game.hasTool = 1;
        game.hasSword = 1;
        game.hasShield = 0;
        game.hasTorch = 1;
        game.doubloonsFound = 4;
        game.foesBeaten = 2;
        game.pilesFound = 1;
        // Steps of 3 in x and 2 in y give a pattern that differs along the two axes, so swapped
        // coordinates show up when the cells are compared.
        for (int32_t x = 0; x <= game.mapMaxX; x += 3)
            for (int32_t y = 0; y <= game.mapMaxY; y += 2) seenGrid[x][y] = 1;
        Entity splat;
        splat.kind = Splat;
        splat.x = game.startX;
        splat.y = game.startY;
        splat.offsetX = 5; // not stored
        splat.offsetY = -5;
        splat.angle = -135;
        splat.opacity = 160;
        splat.lifetime = 20;
        splat.bornStep = 322;
        splat.hidden = 1;
        entities.push_back(splat);
        Entity dug;
        dug.kind = TreasurePile;
        dug.x = game.exitX;
        dug.y = game.exitY;
        dug.marked = 1;
        dug.layer = 1;
        dug.opacity = 255;
        entities.push_back(dug);
    }
};

TEST_F(SaveWriteTest, FileHasTheStatedLengthAndEveryFieldDecodesBack) {
    makePlayedLevel();
    const std::string path = scratchDir("save_write_fields") + "/level.sav";
    writeSaveFile(path);
    const auto bytes = fileBytes(path);
    // mapMaxX and mapMaxY are the last valid indexes, hence the + 1. A cell takes 3 bytes in the
    // file: floor, wall and seen.
    const size_t cells = static_cast<size_t>((game.mapMaxX + 1) * (game.mapMaxY + 1));
    EXPECT_EQ(bytes.size(), 92 + game.playerName.size() + 3 * cells + 32 * entities.size());

    SavedGame s = decodeSave(bytes);
    ASSERT_TRUE(s.complete);
    EXPECT_EQ(s.steps, 321);
    EXPECT_EQ(s.name, game.playerName);
    EXPECT_EQ(s.score, 123456);
    EXPECT_EQ(s.lives, 6);
    EXPECT_EQ(s.levelNumber, 7);
    EXPECT_EQ(s.levelKind, Forest);
    EXPECT_EQ(s.energy, 188);
    EXPECT_EQ(s.hasTool, 1);
    EXPECT_EQ(s.hasSword, 1);
    EXPECT_EQ(s.hasShield, 0);
    EXPECT_EQ(s.hasTorch, 1);
    EXPECT_EQ(s.doubloonsFound, 4);
    EXPECT_EQ(s.doubloonsPlaced, game.doubloonsPlaced);
    EXPECT_EQ(s.foesBeaten, 2);
    EXPECT_EQ(s.foesPlaced, game.foesPlaced);
    EXPECT_EQ(s.pilesFound, 1);
    EXPECT_EQ(s.pilesPlaced, game.pilesPlaced);
    // Element 0 of game.levelSize stays out of the file: five values in memory, four in the save.
    EXPECT_EQ(s.levelSize, (std::array<int32_t, 4>{61, 123, 58, 70}));
    EXPECT_EQ(s.startX, game.startX);
    EXPECT_EQ(s.startY, game.startY);
    EXPECT_EQ(s.exitX, game.exitX);
    EXPECT_EQ(s.exitY, game.exitY);
    EXPECT_EQ(s.mapMaxX, game.mapMaxX);
    EXPECT_EQ(s.mapMaxY, game.mapMaxY);
    ASSERT_EQ(s.cells.size(), cells);
    for (int32_t x = 0; x <= game.mapMaxX; ++x)
        for (int32_t y = 0; y <= game.mapMaxY; ++y) {
            const SavedCell& c = s.cell(x, y);
            ASSERT_EQ(c.floor, floorGrid[x][y]) << x << "," << y;
            ASSERT_EQ(c.wall, wallGrid[x][y]) << x << "," << y;
            ASSERT_EQ(c.seen, seenGrid[x][y]) << x << "," << y;
        }
    ASSERT_EQ(s.entities.size(), entities.size());
    size_t i = 0;
    for (const Entity& e : entities) {
        const SavedEntity& d = s.entities[i++];
        SCOPED_TRACE(testing::Message() << "entity " << i << " kind " << e.kind);
        EXPECT_EQ(d.blocking, e.blocking);
        EXPECT_EQ(d.hidden, e.hidden);
        EXPECT_EQ(d.marked, e.marked);
        EXPECT_EQ(d.kind, e.kind);
        EXPECT_EQ(d.x, e.x);
        EXPECT_EQ(d.y, e.y);
        EXPECT_EQ(d.layer, e.layer);
        EXPECT_EQ(d.opacity, e.opacity);
        EXPECT_EQ(d.angle, e.angle);
        EXPECT_EQ(d.lifetime, e.lifetime);
        EXPECT_EQ(d.bornStep, e.bornStep);
    }
    // The two added last stand at the end of the file, in list order.
    EXPECT_EQ(s.entities[s.entities.size() - 2].angle, -135);
    EXPECT_EQ(s.entities.back().marked, 1);
}

// A grid that does not cover the map (only ever a fault elsewhere) still
// gives a whole file: the cells it lacks write as 0.
TEST_F(SaveWriteTest, CellsOutsideAGridSmallerThanTheMapWriteAsZero) {
    game.mapMaxX = 9;
    game.mapMaxY = 8;
    clearLevel();
    for (Grid* g : {&floorGrid, &wallGrid})
        for (int32_t x = 0; x <= game.mapMaxX; ++x)
            for (int32_t y = 0; y <= game.mapMaxY; ++y) (*g)[x][y] = 1;
    seenGrid.allocate(3, 4);
    seenGrid[2][3] = 1;
    const std::string path = scratchDir("save_write_small_grid") + "/level.sav";
    writeSaveFile(path);
    SavedGame s = decodeSave(fileBytes(path));
    ASSERT_TRUE(s.complete);
    ASSERT_EQ(s.cells.size(), 90u);
    for (int32_t x = 0; x <= game.mapMaxX; ++x)
        for (int32_t y = 0; y <= game.mapMaxY; ++y) {
            const SavedCell& c = s.cell(x, y);
            ASSERT_EQ(c.floor, 1) << x << "," << y;
            ASSERT_EQ(c.wall, 1) << x << "," << y;
            ASSERT_EQ(c.seen, x == 2 && y == 3 ? 1 : 0) << x << "," << y;
        }
}

TEST_F(SaveWriteTest, EntityRecordsUseTheFileFieldOrder) {
    clearLevel();
    // Last indexes of 2 make a 3 x 3 map: 9 cells at 3 bytes are the 27 in the length below, and
    // the name adds nothing.
    game.mapMaxX = game.mapMaxY = 2;
    clearLevel();
    Entity e;
    e.blocking = 1;
    e.hidden = 0;
    e.marked = 1;
    e.kind = Foe;
    e.x = 0x0102;
    e.y = 3;
    e.layer = 2;
    e.opacity = 255;
    e.angle = -2;
    e.lifetime = 4;
    e.bornStep = 5;
    entities.push_back(e);
    const std::string path = scratchDir("save_write_record") + "/level.sav";
    writeSaveFile(path);
    const auto bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), 92u + 27u + 32u);
    const std::vector<uint8_t> record(bytes.end() - 32, bytes.end());
    // Little-endian without padding: three flag bytes, then kind (7), x (0x0102 as 2, 1, 0, 0) and
    // y in 4 bytes each, layer in a single byte, then opacity, angle (-2 as FE FF FF FF), lifetime
    // and bornStep in 4 each: 3 + 12 + 1 + 16 = 32.
    const std::vector<uint8_t> expected{1,   0, 1, 7, 0,    0,    0,    2,    1, 0, 0, 3, 0, 0, 0, 2,
                                        255, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(record, expected);
}

TEST_F(SaveWriteTest, EnergyIsStoredRoundedTiesToEven) {
    const std::string path = scratchDir("save_write_energy") + "/level.sav";
    game.mapMaxX = game.mapMaxY = 2;
    clearLevel();
    const std::pair<float, int32_t> table[] = {{250, 250},    {0, 0},      {187.5f, 188},
                                               {186.5f, 186}, {12.4f, 12}, {12.6f, 13}};
    for (auto [energy, stored] : table) {
        game.energy = energy;
        // Without the delete, a write that failed could pass on the file left by the previous row.
        deleteFile(path);
        writeSaveFile(path);
        EXPECT_EQ(decodeSave(fileBytes(path)).energy, stored) << energy;
    }
}

TEST_F(SaveWriteTest, SaveGameWritesTheFileOfThePlayMode) {
    // saveGame takes no path and its file names are relative, so the test moves into a scratch
    // folder first.
    WorkingFolder here(scratchDir("save_write_mode"));
    game.mapMaxX = game.mapMaxY = 3;
    clearLevel();
    game.playMode = Survival;
    game.levelNumber = 12;
    saveGame();
    EXPECT_EQ(fileSize("casualSaveGame.sav"), -1);
    EXPECT_EQ(decodeSave(fileBytes("survivalSaveGame.sav")).levelNumber, 12);
    game.playMode = Casual;
    game.levelNumber = 13;
    saveGame();
    EXPECT_EQ(decodeSave(fileBytes("casualSaveGame.sav")).levelNumber, 13);
    // The numbers 12 and 13 tell the two files apart: the casual save must leave the survival one
    // as it was.
    EXPECT_EQ(decodeSave(fileBytes("survivalSaveGame.sav")).levelNumber, 12);
}

} // namespace
} // namespace sw::test
