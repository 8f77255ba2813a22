// The suspend save's format: its writer and its reader.
#include "records/save_file.h"

#include "levels/generate.h"
#include "levels/world_model.h"
#include "records/files.h"

#include <cstdio>

namespace sw {
namespace {

// A cell outside a grid that is smaller than the map writes as 0.
int32_t cellOf(const Grid& g, int32_t x, int32_t y) { return g.inside(x, y) ? g[x][y] : 0; }

constexpr int32_t entityRecordBytes = 32;

// What a save file holds: the game fields, read into a copy of the state, plus
// the score, the three stored grids and the entities.
struct SavedLevel {
    GameState state;
    int32_t score = 0;
    Grid floor, wall, seen;
    EntityList entities;
};

// The reader fails on the first sign that the file cannot hold a level the
// game made: nothing of it reaches the game state unless all of it fits.
bool readLevel(FileHandle& f, int64_t size, SavedLevel& s) {
    GameState& g = s.state;
    g.steps = readInt32(f);
    g.playerName = readLine(f);
    s.score = readInt32(f);
    g.lives = readByte(f);
    g.levelNumber = readInt32(f);
    g.levelKind = readByte(f);
    g.energy = static_cast<float>(readInt32(f));
    g.hasTool = readByte(f);
    g.hasSword = readByte(f);
    g.hasShield = readByte(f);
    g.hasTorch = readByte(f);
    g.doubloonsFound = readInt32(f);
    g.doubloonsPlaced = readInt32(f);
    g.foesBeaten = readInt32(f);
    g.foesPlaced = readInt32(f);
    g.pilesFound = readInt32(f);
    g.pilesPlaced = readInt32(f);
    for (size_t k = 1; k <= 4; ++k) g.levelSize[k] = readInt32(f);
    g.startX = readInt32(f);
    g.startY = readInt32(f);
    g.exitX = readInt32(f);
    g.exitY = readInt32(f);
    g.mapMaxX = readInt32(f);
    g.mapMaxY = readInt32(f);
    if (std::feof(f.f)) return false;

    if (g.levelKind < Island || g.levelKind > Crypt) return false;
    for (size_t k = 1; k <= 4; ++k)
        if (g.levelSize[k] < 50 || g.levelSize[k] > 1000) return false;
    const int32_t largest = mapExtentForSize(1000);
    if (g.mapMaxX < 2 || g.mapMaxY < 2 || g.mapMaxX > largest || g.mapMaxY > largest) return false;

    const int64_t cells = static_cast<int64_t>(g.mapMaxX + 1) * (g.mapMaxY + 1);
    long here = std::ftell(f.f);
    if (here < 0 || size - here < 3 * cells + 4) return false;

    s.floor.allocate(g.mapMaxX + 1, g.mapMaxY + 1);
    s.wall.allocate(g.mapMaxX + 1, g.mapMaxY + 1);
    s.seen.allocate(g.mapMaxX + 1, g.mapMaxY + 1);
    for (int32_t x = 0; x <= g.mapMaxX; ++x)
        for (int32_t y = 0; y <= g.mapMaxY; ++y) {
            s.floor[x][y] = readByte(f);
            s.wall[x][y] = readByte(f);
            s.seen[x][y] = readByte(f);
        }

    int32_t n = readInt32(f);
    here = std::ftell(f.f);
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
        if (e.kind == Player) {
            // The turn looks one cell each way from the Player.
            if (e.x < 1 || e.y < 1 || e.x >= g.mapMaxX || e.y >= g.mapMaxY) return false;
            ++players;
        }
        s.entities.push_back(e);
    }
    if (std::feof(f.f)) return false;
    return players == 1;
}

} // namespace

void writeSaveFile(const std::string& name) {
    FileHandle f = openFileForReplace(name);
    writeInt32(f, game.steps);
    writeLine(f, game.playerName);
    writeInt32(f, currentRecord ? currentRecord->score : 0);
    writeByte(f, game.lives);
    writeInt32(f, game.levelNumber);
    writeByte(f, game.levelKind);
    writeInt32(f, roundEven(game.energy));
    writeByte(f, game.hasTool);
    writeByte(f, game.hasSword);
    writeByte(f, game.hasShield);
    writeByte(f, game.hasTorch);
    writeInt32(f, game.doubloonsFound);
    writeInt32(f, game.doubloonsPlaced);
    writeInt32(f, game.foesBeaten);
    writeInt32(f, game.foesPlaced);
    writeInt32(f, game.pilesFound);
    writeInt32(f, game.pilesPlaced);
    for (int kind = Island; kind <= Crypt; ++kind) writeInt32(f, game.levelSize[kind]);
    writeInt32(f, game.startX);
    writeInt32(f, game.startY);
    writeInt32(f, game.exitX);
    writeInt32(f, game.exitY);
    writeInt32(f, game.mapMaxX);
    writeInt32(f, game.mapMaxY);
    for (int32_t x = 0; x <= game.mapMaxX; ++x)
        for (int32_t y = 0; y <= game.mapMaxY; ++y) {
            writeByte(f, cellOf(floorGrid, x, y));
            writeByte(f, cellOf(wallGrid, x, y));
            writeByte(f, cellOf(seenGrid, x, y));
        }
    writeInt32(f, static_cast<int32_t>(entities.size()));
    for (const Entity& e : entities) {
        writeByte(f, e.blocking);
        writeByte(f, e.hidden);
        writeByte(f, e.marked);
        writeInt32(f, e.kind);
        writeInt32(f, e.x);
        writeInt32(f, e.y);
        writeByte(f, e.layer);
        writeInt32(f, e.opacity);
        writeInt32(f, e.angle);
        writeInt32(f, e.lifetime);
        writeInt32(f, e.bornStep);
    }
    closeFile(f);
}

bool readSaveFile(const std::string& name) {
    int64_t size = fileSize(name);
    if (size <= 0) return false;
    FileHandle f = openFile(name);
    if (!f) return false;
    SavedLevel s;
    s.state = game;
    bool ok = readLevel(f, size, s);
    closeFile(f);
    if (!ok) return false;

    game = s.state;
    game.player = nullptr; // found again when the level is entered
    if (currentRecord) currentRecord->score = s.score;
    floorGrid = std::move(s.floor);
    wallGrid = std::move(s.wall);
    seenGrid = std::move(s.seen);
    entities = std::move(s.entities);
    return true;
}


} // namespace sw
