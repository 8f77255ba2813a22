// Stand-in for the main menu until it lands: black frames until the window
// is closed, so the program always runs.
#include "shell/main_menu.h"

#include "levels/world_model.h"
#include "records/save_file.h"
#include "shell/assets.h"

namespace sw {

void mainMenu() {
    for (;;) {
        platform().clearScreen(Rgb{});
        platform().flip();
        if (platform().nextEvent(16) == WindowEvent::CloseWindow) {
            game.suspendOnLeave = 0;
            game.quitRequested = 1;
            leaveGame(); // ends the program
        }
    }
}

} // namespace sw
