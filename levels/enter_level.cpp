// Entering a level, made or resumed: its look, music and sight, the blocking
// grid, and the arrival texts of a first visit.
#include "levels/enter_level.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "dialogs/text_blocks.h"
#include "levels/world_model.h"
#include "platform/random.h"
#include "play/score.h"
#include "presentation/map_view.h"
#include "presentation/side_panel.h"
#include "levels/catalogue.h"

namespace sw {
namespace {

struct KindLook {
    int32_t hungerChance;
    int32_t mealDropCap;
    Sprite floor, barrier, passage, wall, tool;
    Sound music, toolSound;
    const SightMask* mask;
};

KindLook lookOf(int32_t kind) {
    switch (kind) {
    case Forest:
        return {25, 44, gfx.ground, gfx.grave, gfx.hole, gfx.tree, gfx.shovel, sfx.mysteryLoop, sfx.grab, &forestMask};
    case Cellar:
        return {40,      38,          gfx.cellarFloor, gfx.door, gfx.open, gfx.cellarWall, gfx.key, sfx.dungeonLoop,
                sfx.key, &dungeonMask};
    case Crypt:
        return {40,      38,          gfx.cryptFloor, gfx.door, gfx.open, gfx.cryptWall, gfx.key, sfx.dungeonLoop,
                sfx.key, &dungeonMask};
    default: // Island
        // Any kind not listed above also gets the Island look.
        return {32, 41, gfx.sand, gfx.grave, gfx.holeSand, gfx.palm, gfx.shovel, sfx.ahoiLoop, sfx.grab, &islandMask};
    }
}

void showArrivalText() {
    layoutMessageBox(font22, themeLight[static_cast<size_t>(game.levelKind)],
                     themeDark[static_cast<size_t>(game.levelKind)], themeDark[static_cast<size_t>(game.levelKind)]);
    waitForKey();
}

void loseSword() {
    game.hasSword = 0;
    platform().play(sfx.shatter);
}

void loseShield() {
    game.hasShield = 0;
    platform().play(sfx.rip);
}

// Equipment lost on the way into a fresh level, with its story.
void arrive() {
    if (game.levelKind == Forest) {
        int32_t r = randRange(1, 100);
        // Zero lies below the threshold, so with nothing held there is neither loss nor story.
        if (!game.hasSword && !game.hasShield) r = 0;
        if (r >= 45) {
            // With both held, a draw picks which one goes.
            const bool sword = game.hasShield ? (game.hasSword && randRange(1, 100) <= 50) : true;
            if (sword)
                loseSword();
            else
                loseShield();
            loadTextBlock(TextBlock::forestArrivalText);
            showArrivalText();
        }
    } else if (game.levelKind == Cellar || game.levelKind == Crypt) {
        bool lost = false;
        // Sword and shield have separate draws here, so both can go at once; the Forest takes one
        // at most.
        int32_t r1 = randRange(1, 100);
        if (game.hasSword && r1 >= 25) {
            loseSword();
            lost = true;
        }
        int32_t r2 = randRange(1, 100);
        if (game.hasShield && r2 >= 25) {
            loseShield();
            lost = true;
        }
        if (lost) {
            loadTextBlock(TextBlock::tunnelText);
            messageLines[4] += game.levelKind == Cellar ? "creepy Cellar." : "gloomy Crypt.";
            showArrivalText();
        }
    }
}

} // namespace

// The map maxima are valid indices, so 20 needs 21 columns. Cells without floor block, as do those
// under blocking entities; an entity outside the grid is passed over.
void buildBlockGrid() {
    blockGrid.allocate(game.mapMaxX + 1, game.mapMaxY + 1);
    for (int32_t x = 0; x <= game.mapMaxX; ++x)
        for (int32_t y = 0; y <= game.mapMaxY; ++y)
            if (floorGrid[x][y] == 0) blockGrid[x][y] = 1;
    for (const Entity& e : entities)
        if (e.blocking != 0 && blockGrid.inside(e.x, e.y)) blockGrid[e.x][e.y] = 1;
}

void enterLevel() {
    Platform& p = platform();
    const KindLook look = lookOf(game.levelKind);
    game.hungerChance = look.hungerChance;
    game.mealDropCap = look.mealDropCap;
    game.floorSprite = look.floor;
    tileSprites[Barrier] = look.barrier;
    tileSprites[Passage] = look.passage;
    tileSprites[WallSlot] = look.wall;
    tileSprites[Tool] = look.tool;
    game.currentMusic = look.music;
    game.toolSound = look.toolSound;
    game.musicVolume = 33;

    // Works from the base value just set, so entering again does not compound it: 32 becomes 35.2,
    // rounded to 35.
    if (game.playMode == Survival) game.hungerChance = roundEven(game.hungerChance * 1.1);

    sightMask = *look.mask;

    // Cleared first so that no old pointer remains if the level has no Player entity.
    game.player = nullptr;
    for (Entity& e : entities) {
        if (e.kind == TreasurePile && e.marked == 1) {
            e.kind = Barrier;
            e.blocking = 1;
            e.marked = 0;
        }
        if (e.kind == Player) game.player = &e;
    }

    if (currentRecord) currentRecord->name = game.playerName;

    // The player's mark records that the arrival has happened, so entering the same level again
    // takes nothing more. arrive() may open a box that renders frames, hence its place after the
    // tiles and player are set.
    if (game.player && game.player->marked == 0) arrive();

    if (game.player) game.player->marked = 1;
    game.wiggleMs = 0;

    if (p.isLoaded(game.currentMusic)) p.stop(game.currentMusic);
    p.playLooped(game.currentMusic, game.musicVolume);

    game.hurtFlashMs = 0;
    game.shakeMs = 0;
    game.shakeX = 0;
    game.shakeY = 0;

    redrawPanelSprite();
    markSeen();
    // Must follow the loop above that turns marked treasure piles into barriers, or those would
    // not block.
    buildBlockGrid();
    addScore(0);
}

} // namespace sw
