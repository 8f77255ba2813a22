// Reading the suspend save back, and leaving a game.
#include "levels/generate.h"
#include "levels/world_model.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "shell/assets.h"

#include <cstdio>

namespace sw {
namespace {

// Each entity record holds four single bytes (blocking, hidden, marked, layer) and seven 4-byte
// integers, so 4 + 28 = 32. A change to the entity fields readLevel takes must change this too, as
// it bounds the entity count.
constexpr int32_t entityRecordBytes = 32;

// A staging copy: readLevel fills it, and readSaveFile moves it into the game state only after the
// whole file has passed.
struct SavedLevel {
    int32_t steps = 0;
    std::string playerName;
    int32_t score = 0;
    int32_t lives = 0, levelNumber = 0, levelKind = 0, energy = 0;
    int32_t hasTool = 0, hasSword = 0, hasShield = 0, hasTorch = 0;
    int32_t doubloonsFound = 0, doubloonsPlaced = 0, foesBeaten = 0, foesPlaced = 0;
    int32_t pilesFound = 0, pilesPlaced = 0;
    // Indexed by level kind. Slots 1 to 4 come from the file and slot 0 stays zero.
    std::array<int32_t, 5> levelSize{};
    int32_t startX = 0, startY = 0, exitX = 0, exitY = 0, mapMaxX = 0, mapMaxY = 0;
    Grid floor, wall, seen;
    EntityList entities;
};

// The reader fails on the first sign that the file cannot hold a level the
// game made: nothing of it reaches the game state unless all of it fits.
bool readLevel(FileHandle& f, int64_t size, SavedLevel& s) {
    // The order and width of these reads are the file format. Swapping two, or reading a byte
    // where four were written, shifts every value after it.
    s.steps = readInt32(f);
    s.playerName = readLine(f);
    s.score = readInt32(f);
    s.lives = readByte(f);
    s.levelNumber = readInt32(f);
    s.levelKind = readByte(f);
    s.energy = readInt32(f);
    s.hasTool = readByte(f);
    s.hasSword = readByte(f);
    s.hasShield = readByte(f);
    s.hasTorch = readByte(f);
    s.doubloonsFound = readInt32(f);
    s.doubloonsPlaced = readInt32(f);
    s.foesBeaten = readInt32(f);
    s.foesPlaced = readInt32(f);
    s.pilesFound = readInt32(f);
    s.pilesPlaced = readInt32(f);
    for (int k = 1; k <= 4; ++k) s.levelSize[static_cast<size_t>(k)] = readInt32(f);
    s.startX = readInt32(f);
    s.startY = readInt32(f);
    s.exitX = readInt32(f);
    s.exitY = readInt32(f);
    s.mapMaxX = readInt32(f);
    s.mapMaxY = readInt32(f);
    // The end-of-file mark stays set once a read has run past the end, so one test covers all the
    // reads above, before any value is used as a size.
    if (std::feof(f.f)) return false;

    if (s.levelKind < Island || s.levelKind > Crypt) return false;
    for (int k = 1; k <= 4; ++k)
        if (s.levelSize[static_cast<size_t>(k)] < 50 || s.levelSize[static_cast<size_t>(k)] > 1000) return false;
    // The map limits are checked before they size anything. The lower limit of 2 gives at least 3
    // by 3 cells, so there is an inner cell for the Player.
    const int32_t largest = mapExtentForSize(1000);
    if (s.mapMaxX < 2 || s.mapMaxY < 2 || s.mapMaxX > largest || s.mapMaxY > largest) return false;

    // mapMaxX and mapMaxY are the highest indices, hence the + 1: 99 and 49 give 100 x 50 = 5000
    // cells.
    const int64_t cells = static_cast<int64_t>(s.mapMaxX + 1) * (s.mapMaxY + 1);
    long here = std::ftell(f.f);
    // Three bytes per cell plus the 4-byte entity count must still follow; 5000 cells need 15004
    // bytes. Testing this first keeps a short file from causing large allocations.
    if (here < 0 || size - here < 3 * cells + 4) return false;

    s.floor.allocate(s.mapMaxX + 1, s.mapMaxY + 1);
    s.wall.allocate(s.mapMaxX + 1, s.mapMaxY + 1);
    s.seen.allocate(s.mapMaxX + 1, s.mapMaxY + 1);
    // Stored column by column, with the three grids interleaved cell by cell.
    for (int32_t x = 0; x <= s.mapMaxX; ++x)
        for (int32_t y = 0; y <= s.mapMaxY; ++y) {
            s.floor[x][y] = readByte(f);
            s.wall[x][y] = readByte(f);
            s.seen[x][y] = readByte(f);
        }

    int32_t n = readInt32(f);
    here = std::ftell(f.f);
    // Dividing the bytes left avoids overflow with a huge n. With 100 bytes left, 100 / 32 = 3
    // records fit, so n = 4 is refused.
    if (n < 0 || here < 0 || (size - here) / entityRecordBytes < n) return false;

    int players = 0;
    for (int32_t i = 0; i < n; ++i) {
        Entity e;
        e.blocking = static_cast<uint8_t>(readByte(f));
        e.hidden = static_cast<uint8_t>(readByte(f));
        e.marked = readByte(f);
        e.kind = readInt32(f);
        e.x = readInt32(f);
        e.y = readInt32(f);
        e.layer = static_cast<uint8_t>(readByte(f));
        e.opacity = readInt32(f);
        e.angle = readInt32(f);
        e.lifetime = readInt32(f);
        e.bornStep = readInt32(f);
        if (e.kind < 0 || e.kind >= EntityKindCount) return false;
        if (!s.floor.inside(e.x, e.y)) return false;
        // With mapMaxX at 99, x from 1 to 98 passes, which keeps both neighbours inside the grid.
        if (e.kind == Player) {
            // The turn looks one cell each way from the Player.
            if (e.x < 1 || e.y < 1 || e.x >= s.mapMaxX || e.y >= s.mapMaxY) return false;
            ++players;
        }
        s.entities.push_back(e);
    }
    if (std::feof(f.f)) return false;
    // A level with no Player, or with two, is refused.
    return players == 1;
}

// Lowers game.musicVolume itself by 1 whenever more than 25 ms have passed, and blocks until it
// reaches 0. A volume of 80 therefore takes about two seconds.
void fadeOutMusic(int32_t fadeStart) {
    Platform& p = platform();
    if (!p.isLoaded(game.currentMusic)) return;
    do {
        p.pause(1); // a step of 25 ms needs no spinning core
        p.setVolume(game.currentMusic, game.musicVolume);
        if (p.clock() - fadeStart > 25) {
            game.musicVolume -= 1;
            fadeStart = p.clock();
        }
    } while (game.musicVolume > 0);
}

} // namespace

bool readSaveFile(const std::string& name) {
    int64_t size = fileSize(name);
    if (size <= 0) return false;
    FileHandle f = openFile(name);
    if (!f) return false;
    SavedLevel s;
    // The result is kept until the file is closed, so success and failure both release it.
    bool ok = readLevel(f, size, s);
    closeFile(f);
    if (!ok) return false;

    game.steps = s.steps;
    game.playerName = s.playerName;
    if (currentRecord) currentRecord->score = s.score;
    game.lives = s.lives;
    game.levelNumber = s.levelNumber;
    game.levelKind = s.levelKind;
    // Energy is a whole number in the file and a float in the game.
    game.energy = static_cast<float>(s.energy);
    game.hasTool = s.hasTool;
    game.hasSword = s.hasSword;
    game.hasShield = s.hasShield;
    game.hasTorch = s.hasTorch;
    game.doubloonsFound = s.doubloonsFound;
    game.doubloonsPlaced = s.doubloonsPlaced;
    game.foesBeaten = s.foesBeaten;
    game.foesPlaced = s.foesPlaced;
    game.pilesFound = s.pilesFound;
    game.pilesPlaced = s.pilesPlaced;
    for (int k = 1; k <= 4; ++k) game.levelSize[static_cast<size_t>(k)] = s.levelSize[static_cast<size_t>(k)];
    game.startX = s.startX;
    game.startY = s.startY;
    game.exitX = s.exitX;
    game.exitY = s.exitY;
    game.mapMaxX = s.mapMaxX;
    game.mapMaxY = s.mapMaxY;
    floorGrid = std::move(s.floor);
    wallGrid = std::move(s.wall);
    seenGrid = std::move(s.seen);
    // The entity list is replaced next, so no pointer to the old Player may be kept.
    game.player = nullptr;
    entities = std::move(s.entities);
    return true;
}

// The play mode picks the file, so it must be set before this is called. An absent or empty file
// is left alone.
void deleteSave() {
    const std::string& name = saveFileNames[static_cast<size_t>(game.playMode)];
    if (fileSize(name) > 0) deleteFile(name);
}

bool loadGame() {
    const std::string& name = saveFileNames[static_cast<size_t>(game.playMode)];
    if (fileSize(name) <= 0) return false;
    // A file that does not hold a playable level is dropped like a read one.
    bool restored = readSaveFile(name);
    // Loading leaves game.playMode as it was, so this deletes the same file that was just read,
    // and a save can be resumed only once.
    deleteSave();
    return restored;
}

void leaveGame() {
    Platform& p = platform();
    int32_t fadeStart = p.clock();
    // Saving comes before the fade, so the game is written before that wait begins. A game without
    // lives or energy left is over and is not saved.
    if (game.suspendOnLeave == 1 && game.lives > 0 && game.energy > 0) saveGame();
    fadeOutMusic(fadeStart);
    // Quitting releases sprites and sounds before the program ends; otherwise only the music is
    // stopped and the caller carries on.
    if (game.quitRequested == 1) {
        p.freeAllSprites();
        p.freeAllSounds();
        endProgram();
    }
    if (p.isLoaded(game.currentMusic)) p.stop(game.currentMusic);
}

} // namespace sw
