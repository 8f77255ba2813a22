// Stand-in for the main menu until it lands: black frames until the window
// is closed, so the program always runs.
#include "shell/main_menu.h"

#include "shell/assets.h"

namespace sw {

void mainMenu() {
    for (;;) {
        platform().clearScreen(Rgb{});
        platform().flip();
        if (platform().nextEvent(16) == WindowEvent::CloseWindow) endProgram();
    }
}

} // namespace sw
