// Suspending a game, resuming it, and leaving the play loop.
#pragma once
#include <string>

namespace sw {
void saveGame();
// Restores the mode's suspended game and deletes its file. False when there
// was nothing playable to restore; an unreadable file is set aside.
bool loadGame();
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
