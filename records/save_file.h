#pragma once
#include <string>

namespace sw {
// Writes the current level and game to a save file (the suspend save).
void writeSaveFile(const std::string& name);
// Reads a save file into the game state; false (state untouched) when the
// file does not hold a playable level.
bool readSaveFile(const std::string& name);
void saveGame();
// false when there was nothing playable to restore (the file is gone either way).
bool loadGame();
void deleteSave();
void leaveGame();
} // namespace sw
