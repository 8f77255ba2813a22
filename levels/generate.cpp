// Making a new level: progression, maze, start and exit, population.
//
// The order of every random draw below decides which level a seed makes, so
// draws are kept in separate statements (argument evaluation order in C++ is
// unspecified) and list removals keep the order of the remaining entries.
#include "levels/generate.h"

#include "levels/world_model.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sw {
namespace {

bool isSurface(int32_t kind) { return kind == Island || kind == Forest; }
bool isDungeon(int32_t kind) { return kind == Cellar || kind == Crypt; }

// Island or Forest with equal chance.
int32_t drawSurfaceKind() {
    // Redraws until the value is 1 or 2, so the number of draws varies. A single draw with the
    // same odds would shift the later draws and change the level a seed makes.
    int32_t k;
    do {
        k = rand(4);
    } while (k != Island && k != Forest);
    return k;
}

// The bounds test must come first, because Grid's operator[] does no checking of its own.
bool isFloor(int32_t x, int32_t y) { return floorGrid.inside(x, y) && floorGrid[x][y] != 0; }

// Outside the grid counts as neither solid nor floor for carving: nothing may
// be carved next to the edge of the grid.
bool isSolidForCarving(int32_t x, int32_t y) { return floorGrid.inside(x, y) && floorGrid[x][y] == 0; }

// Cells outside the grid count as solid here. A floor cell with a result of 3 has one way in,
// which is what the code below treats as a dead end.
int32_t solidNeighbours(int32_t x, int32_t y) {
    int32_t n = 0;
    for (int d = 0; d < 4; ++d)
        if (!isFloor(x + dirX[d], y + dirY[d])) ++n;
    return n;
}

// The reference stays valid while more entities are added, because std::list does not move its
// nodes. Opacity is set here since a default Entity has 0.
Entity& addEntity(int32_t kind, int32_t x, int32_t y, uint8_t layer, uint8_t blocking = 0) {
    Entity e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.layer = layer;
    e.blocking = blocking;
    e.opacity = 255;
    entities.push_back(e);
    return entities.back();
}

// Uniform pick from the candidates; the pick is removed in place so that the
// later indexes still address the same cells.
CellEntry takeCandidate(size_t index) {
    CellEntry c = candidates[index];
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
    return c;
}

// With onDeadEnd set, the loop redraws until it hits a dead end, so at least one must still be
// among the candidates. Callers ensure this by limiting their count with deadEndsLeft().
void placeEntity(int32_t kind, bool onDeadEnd, int32_t marked = 0) {
    if (candidates.empty()) return; // cannot happen for sizes 50..1000
    size_t index;
    do {
        index = static_cast<size_t>(rand(static_cast<int32_t>(candidates.size()) - 1));
    } while (onDeadEnd && candidates[index].deadEnd != 1);
    CellEntry c = takeCandidate(index);
    Entity& e = kind == Foe ? addEntity(kind, c.x, c.y, 2, 1) : addEntity(kind, c.x, c.y, 1);
    e.marked = marked;
}

void placeMany(int32_t kind, int32_t count, bool onDeadEnd = false, int32_t marked = 0) {
    for (int32_t i = 0; i < count; ++i) placeEntity(kind, onDeadEnd, marked);
}

int32_t deadEndsLeft() {
    return static_cast<int32_t>(
        std::count_if(candidates.begin(), candidates.end(), [](const CellEntry& c) { return c.deadEnd == 1; }));
}

int32_t roundedRoot(int32_t n) { return roundEven(std::sqrt(static_cast<double>(n))); }

} // namespace

// The result is the last valid index, so grids are one larger. Size 50 gives 15.14, hence 15 and a
// 16 by 16 grid; size 1000 gives 64.
int32_t mapExtentForSize(int32_t size) { return roundEven(2.0 * std::sqrt(static_cast<double>(size)) + 1.0); }

// Adds 0 to 6 in Casual and 0 to 9 in Survival. In Casual the third draw is multiplied by 0 but
// still made, so both modes use three draws. A size still at 0 comes out as 50.
void growLevelSize(int32_t kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(game.levelSize.size())) return;
    int32_t a = rand(3);
    int32_t b = rand(3);
    int32_t c = rand(3);
    game.levelSize[kind] = clamp(game.levelSize[kind] + a + b + c * game.playMode, 50, 1000);
}

// populateLevel turns foodBias into a percentage range for rations, and heartChance is the
// percentage for each heart roll. Surface kinds use one draw here, dungeon kinds none.
void chooseLevelParameters() {
    const bool survival = game.playMode == Survival;
    switch (game.levelKind) {
    case Island:
        game.foodBias = randRange(1, 2);
        game.heartChance = survival ? 10 : 15;
        break;
    case Forest:
        game.foodBias = rand(1);
        game.heartChance = survival ? 20 : 30;
        break;
    case Cellar:
    case Crypt:
        game.foodBias = -1;
        game.heartChance = survival ? 30 : 45;
        break;
    default: break;
    }
}

void advanceLevel() {
    if (platform().isLoaded(game.currentMusic)) platform().stop(game.currentMusic);
    game.levelNumber += 1;
    game.hasTool = 0;
    game.hasTorch = 0;
    game.doubloonsFound = 0;
    game.foesBeaten = 0;
    game.pilesFound = 0;
    game.steps = 0;

    const int32_t mode = modeIndex(game.playMode);
    if (isSurface(game.levelKind)) {
        game.levelKind = Cellar;
    } else if (game.levelKind == Cellar) {
        int32_t r = randRange(1, 100);
        game.levelKind = r <= cryptChance[mode] ? Crypt : drawSurfaceKind();
    } else if (game.levelKind == Crypt) {
        randRange(1, 100); // rolled as after a Cellar, but a Crypt never follows a Crypt
        game.levelKind = drawSurfaceKind();
    }

    // A kind outside 1..4 can only come from a damaged save file; it would
    // index past the size table, so such a game goes on with an Island.
    if (game.levelNumber == 1 || game.levelKind < Island || game.levelKind > Crypt) game.levelKind = Island;
    if (game.levelNumber != 1) growLevelSize(game.levelKind);
    chooseLevelParameters();
}

// The extents must be set before clearLevel, which sizes the grids from them. The later steps each
// read what the one before left: carved floor, then the start and exit entities whose cells must
// stay free.
void generateLevel() {
    game.mapMaxX = game.mapMaxY = mapExtentForSize(game.levelSize[game.levelKind]);
    clearLevel();
    carveMaze();
    placeStartAndExit();
    populateLevel();
}

// Grows a maze from the centre of a zeroed floorGrid. A new cell may touch floor only at the cell
// it grew from, so the floor is a tree without loops. The start is not counted in carved: size 50
// gives at most 51 floor cells, fewer if the active cells run out first.
void carveMaze() {
    const int32_t target = game.levelSize[game.levelKind];
    const int32_t maxX = game.mapMaxX, maxY = game.mapMaxY;
    const CellEntry start{maxX / 2, maxY / 2, 0};
    floorGrid[start.x][start.y] = 1;
    activeCells.assign(1, start);
    std::optional<CellEntry> newestCell; // while set, it is the last active cell
    int32_t carved = 0;

    while (!activeCells.empty()) {
        // A 2 continues from the newest cell, which lengthens corridors; otherwise a random active
        // cell is drawn, which makes branches. The second draw is skipped in the first case, so
        // the number of draws per pass varies.
        int32_t r = rand(2);
        size_t currentIndex;
        if (r == 2 && newestCell)
            currentIndex = activeCells.size() - 1;
        else
            currentIndex = static_cast<size_t>(rand(static_cast<int32_t>(activeCells.size()) - 1));
        const CellEntry c = activeCells[currentIndex];

        candidates.clear();
        // Each direction needs a block three wide and two deep ahead to be solid. As cells outside
        // the grid fail that test, the border row and column are never carved, and later loops can
        // read all neighbours of a floor cell unchecked. The order up, left, right, down decides
        // which cell a draw selects.
        if (c.y >= 2 && isSolidForCarving(c.x - 1, c.y - 2) && isSolidForCarving(c.x, c.y - 2) &&
            isSolidForCarving(c.x + 1, c.y - 2) && isSolidForCarving(c.x - 1, c.y - 1) &&
            isSolidForCarving(c.x, c.y - 1) && isSolidForCarving(c.x + 1, c.y - 1))
            candidates.push_back({c.x, c.y - 1, 0});
        if (c.x >= 2 && isSolidForCarving(c.x - 2, c.y - 1) && isSolidForCarving(c.x - 2, c.y) &&
            isSolidForCarving(c.x - 2, c.y + 1) && isSolidForCarving(c.x - 1, c.y - 1) &&
            isSolidForCarving(c.x - 1, c.y) && isSolidForCarving(c.x - 1, c.y + 1))
            candidates.push_back({c.x - 1, c.y, 0});
        if (c.x + 2 <= maxX && isSolidForCarving(c.x + 1, c.y - 1) && isSolidForCarving(c.x + 1, c.y) &&
            isSolidForCarving(c.x + 1, c.y + 1) && isSolidForCarving(c.x + 2, c.y - 1) &&
            isSolidForCarving(c.x + 2, c.y) && isSolidForCarving(c.x + 2, c.y + 1))
            candidates.push_back({c.x + 1, c.y, 0});
        if (c.y + 2 <= maxY && isSolidForCarving(c.x - 1, c.y + 1) && isSolidForCarving(c.x, c.y + 1) &&
            isSolidForCarving(c.x + 1, c.y + 1) && isSolidForCarving(c.x - 1, c.y + 2) &&
            isSolidForCarving(c.x, c.y + 2) && isSolidForCarving(c.x + 1, c.y + 2))
            candidates.push_back({c.x, c.y + 1, 0});

        if (!candidates.empty()) {
            ++carved;
            const CellEntry n = candidates[static_cast<size_t>(rand(static_cast<int32_t>(candidates.size()) - 1))];
            floorGrid[n.x][n.y] = 1;
            activeCells.push_back(n);
            newestCell = n;
        } else {
            // A cell with no free direction can be dropped for good, because carving only ever
            // removes solid cells. The newest cell is forgotten even if an older one was dropped,
            // so the next pass picks at random.
            activeCells.erase(activeCells.begin() + static_cast<std::ptrdiff_t>(currentIndex));
            newestCell.reset();
        }
        if (carved == target) break;
    }
}

// Needs a carved maze. Start and exit are drawn from the dead ends, and since takeCandidate
// removes the start's cell, the exit cannot land on it.
void placeStartAndExit() {
    // Zeroes the walls, because the last loop only sets cells and does not clear them.
    wallGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);

    candidates.clear();
    for (int32_t x = 1; x <= game.mapMaxX - 1; ++x)
        for (int32_t y = 1; y <= game.mapMaxY - 1; ++y)
            if (floorGrid[x][y] != 0 && solidNeighbours(x, y) == 3) candidates.push_back({x, y, 1});

    // A tree of two or more cells always has two leaves; the checks only
    // guard against a degenerate map.
    if (!candidates.empty()) {
        CellEntry s = takeCandidate(static_cast<size_t>(rand(static_cast<int32_t>(candidates.size()) - 1)));
        game.startX = s.x;
        game.startY = s.y;
        // Player and Landing share the cell on different layers. game.player is not set here and
        // stays null after clearLevel.
        addEntity(Player, s.x, s.y, 3);
        addEntity(Landing, s.x, s.y, 2);
    }
    if (!candidates.empty()) {
        CellEntry e = takeCandidate(static_cast<size_t>(rand(static_cast<int32_t>(candidates.size()) - 1)));
        game.exitX = e.x;
        game.exitY = e.y;
        addEntity(Barrier, e.x, e.y, 2, 1);
    }

    for (int32_t x = 1; x <= game.mapMaxX - 1; ++x)
        for (int32_t y = 1; y <= game.mapMaxY - 1; ++y) {
            if (floorGrid[x][y] == 0) continue;
            // Marks solid cells around each floor cell, diagonals included, so corners get walls
            // too. Solid cells farther away stay 0 in both grids.
            for (int32_t i = x - 1; i <= x + 1; ++i)
                for (int32_t j = y - 1; j <= y + 1; ++j)
                    if (floorGrid[i][j] == 0) wallGrid[i][j] = 1;
        }
}

// Offset i, from 1 up, is hit by i different draws, and offset 0 by one. For a = 1, b = 4 and
// favourHigh 1, draw 0 gives 1, draw 1 gives 2, draws 2 and 3 give 3, and draws 4 to 6 give 4.
// Otherwise the results are mirrored, so 1 is the likeliest.
int32_t weightedPickFromDraw(int32_t a, int32_t b, int32_t favourHigh, int32_t c) {
    const int32_t d = b - a;
    int32_t s = 0;
    for (int32_t i = 0; i <= d; ++i) {
        s += i;
        if (s >= c) return favourHigh == 1 ? a + i : b - i;
    }
    return favourHigh == 1 ? b : a; // only for a draw beyond the range
}

int32_t weightedPick(int32_t a, int32_t b, int32_t favourHigh) {
    if (b < a) return b; // not a range; never asked for by the game
    const int32_t d = b - a;
    int32_t c = randRange(0, d * (d + 1) / 2);
    return weightedPickFromDraw(a, b, favourHigh, c);
}

int32_t survivalReduction(int32_t count) {
    // Just below 0.85: a count of 30 gives 25, not the 26 an exact tie would.
    return roundEven(count * 0.8499999);
}

// Each placement uses up a candidate cell, so no two things placed here share one. The counts
// scale with the level size in whole percentages, rounded down. chooseLevelParameters must have
// run for this kind.
void populateLevel() {
    const int32_t n = game.levelSize[game.levelKind];
    const int32_t kind = game.levelKind;
    const bool survival = game.playMode == Survival;

    candidates.clear();
    for (int32_t x = 0; x <= game.mapMaxX; ++x)
        for (int32_t y = 0; y <= game.mapMaxY; ++y)
            if (floorGrid[x][y] != 0) candidates.push_back({x, y, solidNeighbours(x, y) == 3 ? 1 : 0});
    // Drops the start and exit cells, which already hold entities. The order of the rest is kept,
    // as the draws index into it.
    std::erase_if(candidates, [](const CellEntry& c) {
        return std::any_of(entities.begin(), entities.end(), [&](const Entity& e) { return e.x == c.x && e.y == c.y; });
    });

    placeEntity(Tool, false);

    game.doubloonsPlaced = weightedPick(3, n * 20 / 100, 1);
    placeMany(Doubloon, game.doubloonsPlaced);

    // Size 1000 gives 20 to 50 swords; in Survival a count of 50 becomes 42.
    int32_t swords = randRange(n * 2 / 100, n * 5 / 100);
    if (survival) swords = survivalReduction(swords);
    placeMany(Sword, swords);

    int32_t shields = randRange(n * 2 / 100, n * 4 / 100);
    if (survival) shields = survivalReduction(shields);
    placeMany(Shield, shields);

    if (game.levelNumber != 1) {
        // The fourth root keeps hearts rare: size 50 gives 3, so 0 to 2 chances leaning to 0, and
        // each must still pass the heartChance roll.
        const int32_t r = roundEven(std::sqrt(std::sqrt(static_cast<double>(n))));
        const int32_t chances = weightedPick(1, r, 0) - 1;
        for (int32_t i = 0; i < chances; ++i)
            if (randRange(1, 100) <= game.heartChance) placeEntity(Heart, false);
    }

    // Adding two draws makes middling counts likelier than extremes: size 100 gives 0 to 10, most
    // often 5.
    const int32_t foesA = rand(n * 5 / 100);
    const int32_t foesB = rand(n * 5 / 100);
    game.foesPlaced = foesA + foesB;
    placeMany(Foe, game.foesPlaced);

    // At size 100 a foodBias of -1 gives 1 to 6 rations, and a foodBias of 2 gives 4 to 9.
    placeMany(Ration, randRange((game.foodBias + 2) * n / 100, (game.foodBias + 7) * n / 100));

    game.pilesPlaced = 0;
    // Dead ends are counted only now, as the items above may have taken some. Clamping to that
    // count lets the dead-end search in placeEntity finish. Dungeon kinds want none here.
    if (int32_t m = deadEndsLeft(); m > 0) {
        int32_t wanted = 0;
        if (kind == Island)
            wanted = rand(4);
        else if (kind == Forest)
            wanted = weightedPick(1, 3, 0) - 1;
        game.pilesPlaced = clamp(wanted, 0, m);
        placeMany(TreasurePile, game.pilesPlaced, true, 1);
    }

    if (int32_t h = static_cast<int32_t>(candidates.size()); h > 0) {
        int32_t wanted;
        if (kind == Island)
            wanted = rand(roundedRoot(n));
        else if (kind == Forest)
            wanted = weightedPick(1, roundedRoot(n), 0) - 1;
        else
            wanted = weightedPick(1, roundEven(2.0 * std::sqrt(static_cast<double>(n))), 1);
        // Clamped to the free cells so that pilesPlaced matches what is really placed. At size 100
        // an Island wants 0 to 10, a Forest 0 to 9 leaning low, and a dungeon 1 to 20 leaning
        // high.
        const int32_t loose = clamp(wanted, 0, h);
        placeMany(TreasurePile, loose);
        game.pilesPlaced += loose;
    }

    if (isDungeon(kind)) {
        // Gives 0 to 3 slots, leaning to 0, each with a chance of 8 in 1000. Dead ends are
        // recounted because the loose piles may have used some; the draw between the two kinds is
        // made only on a hit.
        const int32_t slots = clamp(weightedPick(1, 4, 0) - 1, 0, deadEndsLeft());
        for (int32_t i = 0; i < slots; ++i) {
            if (randRange(1, 1000) <= 8) {
                int32_t cache = rand(1) == 0 ? ArmsCache : Feast;
                placeEntity(cache, true);
            }
        }
    }

    placeMany(Torch, weightedPick(1, n * 3 / 100, 0));
}

} // namespace sw
