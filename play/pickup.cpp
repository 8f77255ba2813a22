/*
 * Walks the entity list for the cell the Player has entered and lets what lies there act by its
 * kind: gear sets a flag, food raises energy, treasure scores. A case either sets take and leaves
 * the removal to the end of the loop, or removes the entity itself and continues with the returned
 * iterator. Effects apply at once, so a Ration listed after a Heart is judged by the energy the
 * Heart left.
 */
#include "play/pickup.h"

#include "dialogs/modal.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "platform/random.h"
#include "play/score.h"
#include "play/turn.h"
#include "presentation/map_view.h"

namespace sw {
namespace {

constexpr int32_t maxLives = 7;
// Must match the upper limit in changeEnergy: with a larger value here hungry() would stay true at
// a full bar.
constexpr int32_t fullEnergy = 250;

bool hungry() { return game.energy < fullEnergy; }

// A Heart is a life while lives are missing, food with all of them.
// Returns whether it was taken.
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

} // namespace

void pickUp(int32_t x, int32_t y) {
    Platform& p = platform();
    if (game.player) game.player->hidden = 0;

    for (auto it = entities.begin(); it != entities.end();) {
        if (it->x != x || it->y != y) {
            ++it;
            continue;
        }
        bool take = false;
        switch (it->kind) {
        case Tool:
            p.play(game.toolSound);
            game.hasTool = 1;
            take = true;
            break;
        case Sword:
            if (game.hasSword == 0) {
                p.play(sfx.sword);
                game.hasSword = 1;
                take = true;
            }
            break;
        case Shield:
            if (game.hasShield == 0) {
                p.play(sfx.wear);
                game.hasShield = 1;
                take = true;
            }
            break;
        case ArmsCache:
            if (game.hasSword == 0 || game.hasShield == 0) {
                it = removeEntity(it);
                if (game.hasSword == 0) {
                    p.play(sfx.sword);
                    game.hasSword = 1;
                }
                if (game.hasShield == 0) {
                    p.play(sfx.wear);
                    game.hasShield = 1;
                }
                // The iterator already stands on the next entity, which the shared removal below
                // would wrongly act on or step over.
                continue;
            }
            break;
        case Heart: take = takeHeart(); break;
        case Feast:
            for (int32_t i = 1; i <= 3; ++i) {
                p.play(sfx.gulp);
                changeEnergy(randRange(1, 15) + randRange(1, 15));
                showModal(450 - 100 * i, 0, 0, 0);
            }
            take = true;
            break;
        case Doubloon:
            game.lifetimeTally[0] += 1;
            p.play(sfx.coin);
            game.doubloonsFound += 1;
            it = removeEntity(it);
            // Follows the count, because the panel redraw in addScore prints doubloonsFound.
            addScore(game.levelNumber);
            continue;
        case Torch:
            if (game.hasTorch == 0) {
                p.playVoice(sfx.torch, 50);
                game.hasTorch = 1;
                // Needs hasTorch set first: markSeen takes in cells of mask 2 only with the Torch.
                markSeen();
                take = true;
            }
            break;
        case Ration:
            if (hungry()) {
                p.play(sfx.gulp);
                changeEnergy(randRange(1, 15) + randRange(1, 15));
                take = true;
            }
            break;
        case Meal:
            if (hungry()) {
                p.playVoice(sfx.nom, 75);
                changeEnergy(randRange(1, 30) + randRange(1, 30));
                take = true;
            }
            break;
        case TreasurePile: {
            game.pilesFound += 1;
            game.lifetimeTally[2] += 1;
            p.playVoice(sfx.loot, 75);
            // Worked out before the removal, while the iterator still points at the pile. The
            // third pile on level 4 gives 3 * 4 * 5 = 60, or 120 with marked at 1.
            const int32_t worth = game.pilesFound * game.levelNumber * (it->marked * 5 + 5);
            it = removeEntity(it);
            addScore(worth);
            continue;
        }
        default: break;
        }
        it = take ? removeEntity(it) : std::next(it);
    }
}

} // namespace sw
