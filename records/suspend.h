// Suspending a game, resuming it, and leaving the play loop.
#pragma once
#include <string>

namespace sw {
// False when the save could not be written whole.
bool saveGame();
// Restores the mode's suspended game and sets its file aside as
// resumedSaveName: gone once leaveGame has written the next save of the game
// or the game is left any other way, back in place when that save fails. A
// set-aside file found at start is never resumed; the next resume of the mode
// replaces it. False when there was nothing playable to restore; an
// unreadable file is set aside as such.
bool loadGame();
std::string resumedSaveName(const std::string& name);
void deleteSave();
// Saves the records, writes the suspend save for a live game left with
// Escape, fades the music; ends the program when quitRequested is set.
void leaveGame();

// True only when the mode's save file holds a game that can be resumed. A
// save file that cannot be played is set aside, so the player starts a new
// game instead of an empty level; the menu and the play loop both ask this.
bool suspendedGameExists();
// Whether a save file holds a playable level; the game state is untouched.
bool saveIsPlayable(const std::string& name);
// Renames an unplayable save to the first free "<name>.unreadable",
// "<name>.1.unreadable", ... so nothing the player had is lost without trace.
void setAsideUnreadableSave(const std::string& name);
} // namespace sw
