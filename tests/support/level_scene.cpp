#include "tests/support/level_scene.h"

#include "levels/enter_level.h"
#include "levels/generate.h"
#include "levels/world_model.h"
#include "shell/reset.h"

namespace sw::support {

bool enterForestWithFoes() {
    resetForNewGame();
    game.playMode = Casual;
    game.levelNumber = 3;
    game.levelKind = Forest;
    game.levelSize[Forest] = 200;
    generateLevel();
    Entity* player = nullptr;
    for (Entity& e : entities)
        if (e.kind == Player) player = &e;
    if (!player) return false;
    player->marked = 1; // no arrival story
    const int around[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {2, 1}};
    int placed = 0;
    for (Entity& e : entities) {
        if (e.kind != Foe || placed == 4) continue;
        e.x = player->x + around[placed][0];
        e.y = player->y + around[placed][1];
        ++placed;
    }
    if (placed < 4) return false;
    enterLevel();
    return true;
}

} // namespace sw::support
