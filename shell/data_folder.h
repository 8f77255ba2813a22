// Where the player's records are kept, and the one running game that may
// keep them there at a time.
#pragma once
#include <string>

namespace sw {

// The installed game's data folder, made if need be: "saltwhistles" in
// XDG_DATA_HOME when that is an absolute path of a folder that can be made and
// entered, else in HOME/.local/share. "" when neither can be had.
std::string chooseDataFolder(const char* xdgDataHome, const char* home);

constexpr const char* lockFileName = ".saltwhistles.lock";

enum class FolderLock { Taken, HeldByAnother, Unavailable };
// Locks `folder` for the rest of the process (the kernel lets go when it ends,
// however it ends). The lock file is made if missing; nothing else is touched.
FolderLock lockDataFolder(const std::string& folder);

} // namespace sw
