#include "tools/soak/invariants.h"

#include "levels/world_model.h"

namespace sw {
namespace {

bool anyOffset() {
    for (const Entity& e : entities)
        if (e.offsetX != 0 || e.offsetY != 0) return true;
    return false;
}

} // namespace

void checkInvariants(InvariantWatch& watch, std::vector<std::string>& faults) {
    auto fault = [&](const std::string& what) { faults.push_back(what); };
    if (game.lives < 0 || game.lives > 7) fault("lives " + std::to_string(game.lives) + " outside 0..7");
    if (!(game.energy >= 0 && game.energy <= 250)) fault("energy " + std::to_string(game.energy) + " outside 0..250");

    if (currentRecord) {
        // A new game starts its record at 0: the only time the score goes down.
        bool newGame = currentRecord != watch.lastRecord || (currentRecord->score == 0 && game.levelNumber <= 1);
        if (!newGame && currentRecord->score < watch.lastScore)
            fault("score fell from " + std::to_string(watch.lastScore) + " to " + std::to_string(currentRecord->score));
        watch.lastScore = currentRecord->score;
        watch.lastRecord = currentRecord;
    }

    if (!game.player) return; // no level entered yet: nothing on a map to check
    const int32_t cols = game.mapMaxX + 1, rows = game.mapMaxY + 1;
    for (const Grid* g : {&floorGrid, &wallGrid, &blockGrid, &seenGrid})
        if (g->columns() != cols || g->rows() != rows) {
            fault("a grid is " + std::to_string(g->columns()) + " x " + std::to_string(g->rows()) + ", the map " +
                  std::to_string(cols) + " x " + std::to_string(rows));
            return;
        }
    bool playerListed = false;
    for (const Entity& e : entities) {
        if (!floorGrid.inside(e.x, e.y)) {
            fault("an entity of kind " + std::to_string(e.kind) + " at " + std::to_string(e.x) + "," +
                  std::to_string(e.y) + " outside the map");
            return;
        }
        playerListed = playerListed || &e == game.player;
    }
    if (!playerListed) {
        fault("the player is not in the entity list");
        return;
    }
    const Entity& p = *game.player;
    if (floorGrid[p.x][p.y] == 0)
        fault("the player stands on a wall at " + std::to_string(p.x) + "," + std::to_string(p.y));

    // While a fight animates, the Player is drawn away from its cell; the
    // grid is rebuilt when it settles.
    if (anyOffset()) return;
    Grid expected;
    expected.allocate(cols, rows);
    for (int32_t x = 0; x < cols; ++x)
        for (int32_t y = 0; y < rows; ++y) expected[x][y] = floorGrid[x][y] == 0;
    for (const Entity& e : entities)
        if (e.blocking != 0) expected[e.x][e.y] = 1;
    for (int32_t x = 0; x < cols; ++x)
        for (int32_t y = 0; y < rows; ++y)
            if ((blockGrid[x][y] != 0) != (expected[x][y] != 0)) {
                fault("blockGrid at " + std::to_string(x) + "," + std::to_string(y) + " is " +
                      std::to_string(blockGrid[x][y]) + ", the cell and its entities say " +
                      std::to_string(expected[x][y]));
                return;
            }
}

} // namespace sw
