// What a step takes from its cell: one small function per kind, and one
// place that removes what was taken.
#include "play/pickup.h"

#include "dialogs/modal.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "platform/random.h"
#include "play/energy.h"
#include "play/score.h"
#include "presentation/map_view.h"

namespace sw {
namespace {

constexpr int32_t maxLives = 7;
// Must match the upper limit in changeEnergy: with a larger value here hungry() would stay true at
// a full bar.
constexpr int32_t fullEnergy = 250;

bool hungry() { return game.energy < fullEnergy; }

// Each returns whether the item is taken; pickUp removes it afterwards, so an
// item stays drawn through any wait its effect holds (the Feast's helpings).

bool takeTool() {
    platform().play(game.toolSound);
    game.hasTool = 1;
    return true;
}

bool takeSword() {
    if (game.hasSword != 0) return false;
    platform().play(sfx.sword);
    game.hasSword = 1;
    return true;
}

bool takeShield() {
    if (game.hasShield != 0) return false;
    platform().play(sfx.wear);
    game.hasShield = 1;
    return true;
}

// Supplies only what is missing, with only that one's sound.
bool takeArmsCache() {
    if (game.hasSword != 0 && game.hasShield != 0) return false;
    takeSword();
    takeShield();
    return true;
}

// A life while lives are missing, food with all of them.
bool takeHeart() {
    bool taken = false;
    if (game.lives < maxLives || hungry()) {
        const int32_t d = randRange(1, 100);
        // The bonus is half the missing energy: from 150 it adds 50 and ends at 200. It needs a
        // roll of up to 9, or up to 18 with all lives, and comes on top of the life or food below.
        if (d <= 9 || (d <= 18 && game.lives == maxLives)) changeEnergy(roundEven((fullEnergy - game.energy) / 2.0));
        platform().play(sfx.oneUp);
        taken = true;
    }
    if (game.lives < maxLives)
        game.lives += 1;
    else if (hungry())
        changeEnergy(randRange(1, 30) + randRange(1, 30));
    return taken;
}

// Eaten even when full; the energy bar rises in three visible steps.
bool takeFeast() {
    for (int32_t i = 1; i <= 3; ++i) {
        platform().play(sfx.gulp);
        changeEnergy(randRange(1, 15) + randRange(1, 15));
        timedWait(450 - 100 * i);
    }
    return true;
}

bool takeDoubloon() {
    game.lifetimeTally[0] += 1;
    platform().play(sfx.coin);
    game.doubloonsFound += 1;
    addScore(game.levelNumber);
    return true;
}

bool takeTorch() {
    if (game.hasTorch != 0) return false;
    platform().playVoice(sfx.torch, 50);
    game.hasTorch = 1;
    markSeen(); // the wider sight applies at once
    return true;
}

bool takeRation() {
    if (!hungry()) return false;
    platform().play(sfx.gulp);
    changeEnergy(randRange(1, 15) + randRange(1, 15));
    return true;
}

bool takeMeal() {
    if (!hungry()) return false;
    platform().playVoice(sfx.nom, 75);
    changeEnergy(randRange(1, 30) + randRange(1, 30));
    return true;
}

// The k-th pile of a level is worth k times the level, twice when dug out.
bool takeTreasurePile(const Entity& pile) {
    game.pilesFound += 1;
    game.lifetimeTally[2] += 1;
    platform().playVoice(sfx.loot, 75);
    addScore(game.pilesFound * game.levelNumber * (pile.marked * 5 + 5));
    return true;
}

bool take(const Entity& e) {
    switch (e.kind) {
    case Tool: return takeTool();
    case Sword: return takeSword();
    case Shield: return takeShield();
    case ArmsCache: return takeArmsCache();
    case Heart: return takeHeart();
    case Feast: return takeFeast();
    case Doubloon: return takeDoubloon();
    case Torch: return takeTorch();
    case Ration: return takeRation();
    case Meal: return takeMeal();
    case TreasurePile: return takeTreasurePile(e);
    default: return false; // the Player, Passages, Landings, Splats
    }
}

} // namespace

void pickUp(int32_t x, int32_t y) {
    if (game.player) game.player->hidden = 0;
    for (auto it = entities.begin(); it != entities.end();) {
        const bool taken = it->x == x && it->y == y && take(*it);
        it = taken ? removeEntity(it) : std::next(it);
    }
}

} // namespace sw
