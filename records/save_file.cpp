// Writing the suspend save. The reader lives beside it in save_load.cpp.
#include "records/save_file.h"

#include "levels/world_model.h"
#include "records/files.h"
#include "records/ladder.h"

namespace sw {
namespace {

// A cell outside a grid that is smaller than the map writes as 0.
int32_t cellOf(const Grid& g, int32_t x, int32_t y) { return g.inside(x, y) ? g[x][y] : 0; }

} // namespace

void writeSaveFile(const std::string& name) {
    FileHandle f = openFile(name);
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

void saveGame() { writeSaveFile(saveFileNames[game.playMode == Survival ? Survival : Casual]); }

} // namespace sw
