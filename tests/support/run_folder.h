// A working folder for a whole game run by a tool: the assets of the build's
// run folder linked in, so the game finds them and its own files stay apart.
#pragma once
#include <string>

namespace sw::support {

// Links GRAPHICS/, SOUNDS/ and the font from runDir into folder, each one
// that exists; what cannot be linked is left out, as a missing asset is.
void linkRunAssets(const std::string& runDir, const std::string& folder);

} // namespace sw::support
