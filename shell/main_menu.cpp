// Stand-in for the main menu until it lands: black frames until the window
// is closed, so the program always runs.
#include "shell/main_menu.h"

#include "shell/startup.h"

namespace sw {

void mainMenu() { idleUntilClosed(); }

} // namespace sw
