// Stand-in for the play loop until it lands: black frames until the window
// is closed.
#include "shell/play_loop.h"

#include "shell/startup.h"

namespace sw {

void playGame() { idleUntilClosed(); }

} // namespace sw
