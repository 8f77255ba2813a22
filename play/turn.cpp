// A turn of play: the released arrows, the step and what it brings; bumping
// and picking up are theirs.
#include "play/turn.h"

#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "play/bump.h"
#include "play/energy.h"
#include "play/pickup.h"
#include "presentation/map_view.h"
#include "records/ladder_screen.h"

#include <array>

namespace sw {

void expireEntities() {
    for (auto it = entities.begin(); it != entities.end(); ++it) {
        // A bornStep of 0 means no time limit. Born at step 10 with lifetime 5, an entity goes at
        // step 16, or later if another expired one stands before it in the list.
        if (it->bornStep != 0 && game.steps - it->bornStep > it->lifetime) {
            removeEntity(it);
            return;
        }
    }
}

void makeStep(int32_t nx, int32_t ny) {
    Entity& p = *game.player;
    p.x = nx;
    p.y = ny;
    game.steps += 1;
    platform().playVoice(sfx.steps, 50);
    // Runs before expireEntities, so an entity due to expire on this step can still be taken, and
    // food counts before hunger is charged.
    pickUp(nx, ny);
    markSeen();
    expireEntities();
    // The step onto the exit is free.
    if (!(p.x == game.exitX && p.y == game.exitY)) changeEnergy(-hungerCount());
}

int32_t handleTurnInput() {
    Platform& p = platform();
    p.pollKeyboard();
    const std::array<int, 4> arrows{KeyUp, KeyLeft, KeyRight, KeyDown};
    std::array<bool, 4> released{};
    for (size_t d = 0; d < arrows.size(); ++d) released[d] = p.keyReleased(arrows[d]);

    for (size_t d = 0; d < arrows.size(); ++d) {
        if (!released[d] || game.player == nullptr) continue;
        // The order of arrows must match dirX and dirY, since d indexes all three.
        const int32_t nx = game.player->x + dirX[d];
        const int32_t ny = game.player->y + dirY[d];
        // Off the grid counts as rock: only a damaged level could put the
        // Player on its border.
        if (!blockGrid.inside(nx, ny) || blockGrid[nx][ny] != 0)
            bump(nx, ny);
        else
            makeStep(nx, ny);
    }

    if (p.keyHeld(KeySpace)) showLadder();
    if (p.keyHeld(KeyEscape)) {
        game.suspendOnLeave = 1;
        return 1;
    }
    return 0;
}

} // namespace sw
