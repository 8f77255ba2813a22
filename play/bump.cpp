// Walking into a blocked cell: a Barrier dug or unlocked, or a fight with a
// Foe, its brawl animated here and its dice in named steps.
#include "play/bump.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "dialogs/text_blocks.h"
#include "levels/catalogue.h"
#include "platform/random.h"
#include "play/score.h"
#include "play/energy.h"
#include "presentation/frame.h"
#include "presentation/map_view.h"

namespace sw {
namespace {

bool underground() { return game.levelKind == Cellar || game.levelKind == Crypt; }

void needTool() {
    platform().play(sfx.hurt);
    loadTextBlock(underground() ? TextBlock::needKeyText : TextBlock::needShovelText);
    const auto kind = static_cast<size_t>(game.levelKind);
    layoutMessageBox(font22, themeLight[kind], themeDark[kind], themeDark[kind]);
    waitForKey();
}

// Opens the Barrier at `it`; what it leaves behind takes its place in the list.
void openBarrier(EntityList::iterator it, int32_t x, int32_t y) {
    Platform& p = platform();
    if (underground()) {
        p.play(sfx.unlock);
        timedWait(500);
        p.play(sfx.door);
    } else {
        p.play(sfx.shovel);
        p.play(sfx.dig);
        timedWait(1000);
    }
    const auto next = removeEntity(it);
    Entity e;
    e.x = x;
    e.y = y;
    e.opacity = 255;
    e.marked = 1;
    if (x == game.exitX && y == game.exitY) {
        e.kind = Passage;
        e.layer = 2;
        entities.insert(next, e);
    } else {
        e.kind = TreasurePile;
        e.layer = 1;
        const auto added = entities.insert(next, e);
        if (randRange(1, 100) <= 15) {
            const int32_t d = randRange(1, 100);
            if (d <= 5) {
                added->kind = ArmsCache;
            } else if (d <= 10) {
                added->kind = Feast;
            } else {
                removeEntity(added);
                p.play(sfx.empty);
            }
        }
    }
    if (underground()) game.hasTool = 0; // a key opens one door; a shovel lasts
}

// Its angle is the caller's next draw.
Entity& addSplat(int32_t x, int32_t y) {
    Entity s;
    s.kind = Splat;
    s.x = x;
    s.y = y;
    s.layer = 0;
    s.opacity = randRange(65, 85);
    s.lifetime = randRange(100, 200);
    s.bornStep = game.steps + 1;
    entities.push_back(s);
    return entities.back();
}

void addDrop(int32_t kind, int32_t x, int32_t y) {
    Entity e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.layer = 1;
    e.opacity = 255;
    entities.push_back(e);
}

// Approach and brawl; returns the brawl's last draw.
int32_t brawl(Entity& foe) {
    Platform& p = platform();
    p.playVoice(sfx.brawl, 45);
    markSeen();
    timedWait(100);
    game.player->hidden = 1;
    foe.hidden = 1;

    int32_t t = 0;
    int32_t r = 0;
    do {
        renderFrame();
        p.nextEvent(16);
        p.setRotation(gfx.fight, randRange(1, 360));
        const int32_t jy = rand(20) - 10;
        const int32_t jx = rand(20) - 10;
        p.drawKeyed(gfx.fight, foe.x * tileSize + game.viewOffsetX + foe.offsetX + jx,
                    foe.y * tileSize + game.viewOffsetY + foe.offsetY + jy);
        p.flip();
        t = roundEven(t + game.frameFactor * 1000.0);
        r = randRange(1, 100);
    } while (t <= 1000);
    return r;
}

} // namespace

namespace {

// The brawl's verdict: a Sword always wins, else the brawl's draw, else luck,
// which every fight wears down by one.
bool brawlWon(int32_t r, int32_t m) {
    int32_t& luck = game.luckReserve[static_cast<size_t>(m)];
    luck = clamp(luck - 1, 0, 101);
    bool won = game.hasSword != 0 || r <= 55 - m;
    if (!won && randRange(1, 100) <= luck) won = true;
    return won;
}

// The last life lost: the Player falls back to (ox, oy), and whatever lay
// there goes with it.
void dieInFight(int32_t ox, int32_t oy) {
    Entity& player = *game.player;
    for (auto it = entities.begin(); it != entities.end();) {
        if (&*it != &player && it->x == ox && it->y == oy)
            it = removeEntity(it);
        else
            ++it;
    }
    player.x = ox;
    player.y = oy;
}

// Without a Shield the Foe may bite a life off; with one, the Shield may tear
// instead. True when that was the last life.
bool takeWound(bool won, int32_t m) {
    Platform& p = platform();
    if (game.hasShield == 0) {
        if (randRange(1, 100) > 52 - m) {
            game.lives -= 1;
            if (!won || game.lives == 0) p.play(sfx.bite);
            game.hurtFlashMs = 1;
            return game.lives == 0;
        }
    } else if (randRange(1, 100) <= 51 + m) {
        game.hasShield = 0;
        p.play(sfx.rip);
    }
    return false;
}

void winFight(EntityList::iterator foe, int32_t m) {
    const Entity& player = *game.player;
    game.shakeMs = 1;
    platform().playVoice(sfx.crunch, 75);
    game.foesBeaten += 1;
    game.lifetimeTally[1] += 1;
    removeEntity(foe);
    Entity& first = addSplat(player.x, player.y);
    first.angle = rand(359);
    Entity& second = addSplat(player.x, player.y);
    // Two splats at nearly one angle would look like one.
    do second.angle = rand(359);
    while (second.angle - first.angle <= 10 && first.angle - second.angle <= 10);
    const int32_t d = randRange(1, 100);
    if (d <= heartDropChance[static_cast<size_t>(m)]) addDrop(Heart, player.x, player.y);
    if (d >= 5 && d <= game.mealDropCap) addDrop(Meal, player.x, player.y);
    addScore(game.levelNumber * 5);
}

// Beaten back to (ox, oy) with a loss of energy.
void loseFight(int32_t ox, int32_t oy) {
    const int32_t hit = randRange(1, 6); // two draws, in this order
    const int32_t graze = randRange(0, 6);
    changeEnergy(-(hit + graze));
    game.player->x = ox;
    game.player->y = oy;
}

// Win or lose, a fight may break the Sword and blow out the Torch.
void wearEquipment(int32_t m) {
    Platform& p = platform();
    if (game.hasSword != 0 && randRange(1, 100) <= 51 + m) {
        game.hasSword = 0;
        p.play(sfx.shatter);
    }
    if (game.hasTorch != 0 && randRange(1, 100) <= 10 + m) {
        game.hasTorch = 0;
        p.play(sfx.woosh);
    }
}

} // namespace

bool resolveFight(EntityList::iterator foe, int32_t r, int32_t ox, int32_t oy) {
    const int32_t m = modeIndex(game.playMode);
    foe->hidden = 0;
    const bool won = brawlWon(r, m);
    game.player->hidden = 0;
    if (takeWound(won, m)) {
        dieInFight(ox, oy);
        return true;
    }
    if (won)
        winFight(foe, m);
    else
        loseFight(ox, oy);
    wearEquipment(m);
    return false;
}

void bump(int32_t x, int32_t y) {
    if (entities.empty() || game.player == nullptr) return;
    // Entities added on the way (piles, splats, drops) come after this one.
    const Entity* lastOfWalk = &entities.back();
    for (auto it = entities.begin(); it != entities.end();) {
        // This and the successor are worked out before the entity is handled, because openBarrier
        // and resolveFight may remove it from the list.
        const bool last = &*it == lastOfWalk;
        auto next = std::next(it);
        if (it->x == x && it->y == y) {
            if (it->kind == Barrier) {
                if (game.hasTool == 0) {
                    needTool();
                    return;
                }
                openBarrier(it, x, y);
            } else if (it->kind == Foe) {
                // The old cell is saved before the player moves onto the Foe's, because
                // resolveFight puts the player back there after a loss or a death.
                const int32_t ox = game.player->x, oy = game.player->y;
                game.player->x = it->x;
                game.player->y = it->y;
                const int32_t r = brawl(*it);
                if (resolveFight(it, r, ox, oy)) return;
            }
        }
        if (last) break;
        it = next;
    }
}

} // namespace sw
