// The suspend save's format.
#pragma once
#include <string>

namespace sw {
// Writes the current level and game to a save file; false when it could not
// be written whole (the old file, if any, then stays).
bool writeSaveFile(const std::string& name);
// Reads a save file into the game state; false (state untouched) when the
// file does not hold a playable level.
bool readSaveFile(const std::string& name);
} // namespace sw
