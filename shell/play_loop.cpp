// One game, level after level: make or resume a level, enter it, run its
// frames; the rules of each turn and each ending live in play/.
#include "shell/play_loop.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "dialogs/text_blocks.h"
#include "levels/catalogue.h"
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "levels/world_model.h"
#include "play/outcomes.h"
#include "play/turn.h"
#include "presentation/frame.h"
#include "records/files.h"
#include "records/suspend.h"

namespace sw {
namespace {

bool onExit() { return game.player != nullptr && game.player->x == game.exitX && game.player->y == game.exitY; }

void makeOrResumeLevel() {
    const auto mode = static_cast<size_t>(modeIndex(game.playMode));
    // A save that holds no playable level is gone after loadGame; the game
    // then goes on with a fresh level instead of an empty one.
    if (fileSize(saveFileNames[mode]) != -1 && loadGame()) return;
    advanceLevel();
    generateLevel();
}

void greet() {
    loadTextBlock(TextBlock::introText);
    messageLines[1] = "Ahoy, Captain " + game.playerName + "!";
    const auto kind = static_cast<size_t>(game.levelKind);
    layoutMessageBox(font22, themeLight[kind], themeDark[kind], themeDark[kind]);
    waitForKey(WithRustle);
    game.greetPending = 0;
}

int32_t playLevel() {
    Platform& p = platform();
    int32_t outcome = KeepPlaying;
    do {
        renderFrame();
        p.flip();
        outcome = checkLevelEnd();
        if (outcome == KeepPlaying) outcome = handleTurnInput();
        if (p.nextEvent(16) == WindowEvent::CloseWindow) {
            game.suspendOnLeave = 0;
            game.quitRequested = 1;
            outcome = StopPlaying;
        }
    } while (outcome == KeepPlaying);
    return outcome;
}

} // namespace

int32_t checkLevelEnd() {
    if (game.lives == 0 || game.energy == 0) {
        game.hurtFlashMs = 1;
        return playerDied();
    }
    // Only when alive: a game that has just ended must not complete a level.
    if (onExit()) {
        game.player->hidden = 1;
        return game.doubloonsFound > game.doubloonsPlaced / 2 ? levelComplete() : levelFailed();
    }
    return KeepPlaying;
}

void playGame() {
    for (;;) {
        makeOrResumeLevel();
        enterLevel();
        // Suspended on the open exit: that level is done with, unannounced.
        if (onExit()) continue;
        if (game.greetPending == 1) greet();
        if (playLevel() == StopPlaying) break;
    }
    leaveGame();
}

} // namespace sw
