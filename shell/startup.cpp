// Start-up in order, the hooks it installs for the lower modules, and the
// endless menu-then-game loop.
#include "shell/startup.h"

#include "dialogs/modal.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "records/ladder.h"
#include "records/suspend.h"
#include "shell/assets.h"
#include "shell/main_menu.h"
#include "shell/play_loop.h"
#include "shell/reset.h"

#include <cstdlib>

namespace sw {

void installHooks() {
    setEndProgramHook([] {
        shutdown();
        std::exit(0);
    });
    setLeaveGameHook(leaveGame);
}

bool startUp() {
    installHooks();
    resetAllGlobals();
    createFonts();
    if (!platform().startKeyboard() || !platform().startSprites()) return false;
    openDisplay(screenWidth, screenHeight, windowTitle);
    loadAssets();
    loadRecords();
    return true;
}

void idleUntilClosed() {
    for (;;) {
        platform().clearScreen(Rgb{});
        platform().flip();
        if (platform().nextEvent(16) == WindowEvent::CloseWindow) {
            // Both flags are set first, since leaveGame does not return here.
            game.suspendOnLeave = 0;
            game.quitRequested = 1;
            leaveGame(); // ends the program
        }
    }
}

void runProgram() {
    if (!startUp()) endProgram();
    showNotice();
    for (;;) {
        mainMenu();
        playGame();
    }
}

} // namespace sw
