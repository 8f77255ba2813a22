// The shared state's storage, its fixed tables and the few operations on the
// level's lists and grids that every subsystem uses.
#include "levels/world_model.h"

#include <cmath>

namespace sw {

GameState game;
std::list<LadderEntry> ladder;
LadderEntry* currentRecord = nullptr;
EntityList entities;
Grid floorGrid, wallGrid, blockGrid, seenGrid;
std::vector<CellEntry> activeCells;
std::vector<CellEntry> candidates;
SightMask sightMask{};
std::array<Sprite, EntityKindCount> tileSprites{};

const std::array<std::string, 2> saveFileNames{"casualSaveGame.sav", "survivalSaveGame.sav"};
const std::string namePlaceholder = "...";
// Percentages indexed by play mode, Casual first; advanceLevel compares a roll of 1 to 100 with
// them.
const std::array<int32_t, 2> cryptChance{20, 35};
const std::array<int32_t, 2> heartDropChance{4, 2};
// Equal indexes in dirX and dirY form one step: up, left, right, down. Change both tables
// together.
const std::array<int32_t, 4> dirX{0, -1, 1, 0};
const std::array<int32_t, 4> dirY{-1, 0, 0, 1};
const std::array<int32_t, EntityKindCount> perKindSlot{0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::array<Rgb, 5> themeLight{Rgb{230, 159, 87}, Rgb{255, 255, 128}, Rgb{122, 255, 122}, Rgb{100, 100, 100},
                                    Rgb{100, 100, 100}};
const std::array<Rgb, 5> themeDark{Rgb{69, 48, 26}, Rgb{80, 49, 33}, Rgb{0, 40, 0}, Rgb{20, 20, 20}, Rgb{20, 20, 20}};

// SightMask is indexed [col][row], yet these three tables read the same either way because each is
// symmetric about its diagonal. An uneven edit must list columns first.
const SightMask islandMask{{
    {5, 4, 4, 4, 4, 4, 4, 4, 5},
    {4, 4, 3, 3, 3, 3, 3, 4, 4},
    {4, 3, 2, 1, 1, 1, 2, 3, 4},
    {4, 3, 1, 1, 1, 1, 1, 3, 4},
    {4, 3, 1, 1, 1, 1, 1, 3, 4},
    {4, 3, 1, 1, 1, 1, 1, 3, 4},
    {4, 3, 2, 1, 1, 1, 2, 3, 4},
    {4, 4, 3, 3, 3, 3, 3, 4, 4},
    {5, 4, 4, 4, 4, 4, 4, 4, 5},
}};
const SightMask forestMask{{
    {5, 5, 4, 4, 4, 4, 4, 5, 5},
    {5, 4, 3, 3, 3, 3, 3, 4, 5},
    {4, 3, 2, 2, 1, 2, 2, 3, 4},
    {4, 3, 2, 1, 1, 1, 2, 3, 4},
    {4, 3, 1, 1, 1, 1, 1, 3, 4},
    {4, 3, 2, 1, 1, 1, 2, 3, 4},
    {4, 3, 2, 2, 1, 2, 2, 3, 4},
    {5, 4, 3, 3, 3, 3, 3, 4, 5},
    {5, 5, 4, 4, 4, 4, 4, 5, 5},
}};
const SightMask dungeonMask{{
    {5, 5, 5, 4, 4, 4, 5, 5, 5},
    {5, 5, 4, 3, 3, 3, 4, 5, 5},
    {5, 4, 3, 2, 2, 2, 3, 4, 5},
    {4, 3, 2, 1, 1, 1, 2, 3, 4},
    {4, 3, 2, 1, 1, 1, 2, 3, 4},
    {4, 3, 2, 1, 1, 1, 2, 3, 4},
    {5, 4, 3, 2, 2, 2, 3, 4, 5},
    {5, 5, 4, 3, 3, 3, 4, 5, 5},
    {5, 5, 5, 4, 4, 4, 5, 5, 5},
}};

// game is reset first, since the grids take their size from its default extents, giving 103 by 77
// cells.
void resetWorld() {
    game = GameState{};
    entities.clear();
    activeCells.clear();
    candidates.clear();
    sightMask = SightMask{};
    tileSprites.fill(0);
    floorGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    wallGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    blockGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    seenGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
}

// The extents must already be those of the new level; they are last indexes, hence the + 1.
void clearLevel() {
    floorGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    wallGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    blockGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    seenGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    entities.clear();
    activeCells.clear();
    candidates.clear();
    game.player = nullptr; // it pointed into the list just emptied
}

// The grid cell and game.player are dealt with before the erase, while the node still exists. A
// loop that deletes as it walks must go on from the returned iterator.
EntityList::iterator removeEntity(EntityList::iterator it) {
    if (blockGrid.inside(it->x, it->y)) blockGrid[it->x][it->y] = 0;
    if (game.player == &*it) game.player = nullptr;
    return entities.erase(it);
}

// Searches by address, so a null pointer matches nothing and changes nothing.
void removeEntity(Entity* e) {
    for (auto it = entities.begin(); it != entities.end(); ++it) {
        if (&*it == e) {
            removeEntity(it);
            return;
        }
    }
}

int32_t roundEven(double v) {
    if (std::isnan(v)) return 0;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range checks come before
    // the cast, which would be undefined for larger values.
    const double r = std::nearbyint(v);
    if (r <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (r >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(r);
}

} // namespace sw
