// A frame of play: map, panel and the timers of flashes, shakes and wiggles.
// The flip is the caller's.
#include "presentation/frame.h"

#include "levels/world_model.h"
#include "platform/random.h"
#include "presentation/map_view.h"
#include "presentation/side_panel.h"

namespace sw {

namespace {

void advance(int32_t& timer) { timer = roundEven(timer + game.frameFactor * 1000.0); }

// A wiggled axis returns to the cell centre; a centred one jumps 5 pixels.
void wiggleAxis(int32_t& offset) {
    if (offset != 0)
        offset = 0;
    else
        offset = rand(1) == 0 ? -5 : 5;
}

int32_t shakeOffset(int32_t s) { return rand(12 - s) + s - 6; }

} // namespace

void updateAnimations() {
    advance(game.wiggleMs);
    if (game.wiggleMs > 300) {
        for (Entity& e : entities) {
            if (e.kind != Foe) continue;
            const int32_t r = rand(2);
            e.angle = r == 0 ? 0 : (r == 1 ? 350 : 10);
            wiggleAxis(e.offsetX);
            wiggleAxis(e.offsetY);
        }
        game.wiggleMs = 0;
    }

    // Dead or starved, the flash is held on.
    if (game.hurtFlashMs != 0 && game.lives != 0 && game.energy != 0) {
        advance(game.hurtFlashMs);
        if (game.hurtFlashMs > 550) game.hurtFlashMs = 0;
    }

    if (game.shakeMs != 0) {
        // Armour steadies the view on the left and top only.
        const int32_t s = (game.hasSword != 0) + (game.hasShield != 0);
        game.shakeX = shakeOffset(s);
        game.shakeY = shakeOffset(s);
        advance(game.shakeMs);
        if (game.shakeMs > 250) game.shakeMs = game.shakeX = game.shakeY = 0;
    }
}

void renderFrame() {
    Platform& p = platform();
    p.clearScreen(Rgb{0, 0, 0});
    drawMap();
    drawPanel();
    updateAnimations();
    game.frameFactor = game.frameMs / 1000.0;
    game.frameMs = p.clock() - game.lastFrameTime;
    game.lastFrameTime = p.clock();
}

} // namespace sw
