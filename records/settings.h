// The player's presentation choices (fullscreen, window scale, mute), kept
// between runs beside the records. They change no number of the rules, so a
// missing or malformed file simply means the defaults.
#pragma once
#include <string>

namespace sw {

inline constexpr const char* settingsFileName = "settings.txt";

struct Settings {
    bool fullscreen = false;
    int windowScale = 0; // whole-number window scale; 0 lets the game choose
    bool mute = false;
    bool operator==(const Settings&) const = default;
};

inline constexpr int maxWindowScale = 8;

// The file is lines of "name value"; anything it does not understand (an
// unknown name, a bad or out-of-range value, a file too large to be ours)
// makes the whole file count as absent.
Settings parseSettings(const std::string& text);
std::string formatSettings(const Settings& s);
Settings loadSettings(const std::string& path = settingsFileName);
// Written whole beside the old file and renamed over it; false when it failed.
bool saveSettings(const Settings& s, const std::string& path = settingsFileName);

} // namespace sw
