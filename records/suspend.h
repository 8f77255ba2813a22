// Suspending a game, resuming it, and leaving the play loop.
#pragma once

namespace sw {
void saveGame();
// false when there was nothing playable to restore (the file is gone either way).
bool loadGame();
void deleteSave();
// Saves the records, writes the suspend save for a live game left with
// Escape, fades the music; ends the program when quitRequested is set.
void leaveGame();
} // namespace sw
