// Program start: the start-up steps, then menu and game for ever.
#pragma once

namespace sw {

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;

// Everything before the endless loop. False when the keyboard or the sprites
// cannot start; the caller then ends the program.
bool startUp();
// startUp, then mainMenu and playGame for ever. Ends only through endProgram.
[[noreturn]] void runProgram();

// Black frames until the window is closed: what the menu and the play loop
// show until they are built.
void idleUntilClosed();

} // namespace sw
