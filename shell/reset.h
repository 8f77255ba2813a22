// The two resets: all of the game's state, and what a new game starts from.
#pragma once

namespace sw {

// Every global of the game back to its program-start value: the world model
// and ladder, the catalogue's handles and fonts, the dialogs' lines, box and
// buttons, the map view's scratch list. The hooks, the current platform and
// the random generator are left as they are. Start-up's first step; tests
// start each case with it.
void resetAllGlobals();
// What a new game starts from: an empty level, full lives and energy, the
// level sizes of a first game and a blank panel. The main menu's first step.
void resetForNewGame();

} // namespace sw
