// Program start: the start-up steps, then menu and game for ever.
#pragma once

namespace sw {

// Connects the calls that lower modules make upward (a wait leaving the
// game, the end of the program). startUp does it first; tests may too.
void installHooks();

// Everything before the endless loop. False when the keyboard or the sprites
// cannot start; the caller then ends the program.
bool startUp();
// startUp, then mainMenu and playGame for ever. Ends only through endProgram.
[[noreturn]] void runProgram();

// Black frames until the window is closed: what the menu and the play loop
// show until they are built.
void idleUntilClosed();

} // namespace sw
