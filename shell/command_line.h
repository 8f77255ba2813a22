// The program's options, read before anything opens a window.
#pragma once
#include <string>
#include <vector>

namespace sw {

struct CommandLine {
    enum class Action { Play, Help, Version, Bad };
    Action action = Action::Play;
    int fullscreenOverride = -1; // -1 none, 0 windowed, 1 fullscreen
    std::string bad;             // the first option not understood
};

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

} // namespace sw
