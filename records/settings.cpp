// The settings file: read leniently as all or nothing, written atomically.
#include "records/settings.h"

#include "records/files.h"

#include <sstream>

namespace sw {
namespace {

constexpr int64_t maxSettingsBytes = 4096;

bool readFlag(std::istringstream& in, bool& out) {
    int v = -1;
    if (!(in >> v) || (v != 0 && v != 1)) return false;
    out = v == 1;
    return true;
}

} // namespace

Settings parseSettings(const std::string& text) {
    Settings s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string name, rest;
        in >> name;
        bool ok = false;
        if (name == "fullscreen") {
            ok = readFlag(in, s.fullscreen);
        } else if (name == "mute") {
            ok = readFlag(in, s.mute);
        } else if (name == "scale") {
            int v = -1;
            ok = static_cast<bool>(in >> v) && v >= 0 && v <= maxWindowScale;
            if (ok) s.windowScale = v;
        }
        if (!ok || (in >> rest)) return Settings{};
    }
    return s;
}

std::string formatSettings(const Settings& s) {
    std::ostringstream out;
    out << "fullscreen " << (s.fullscreen ? 1 : 0) << "\nscale " << s.windowScale << "\nmute " << (s.mute ? 1 : 0)
        << "\n";
    return out.str();
}

Settings loadSettings(const std::string& path) {
    FileHandle f = openFileForReading(path);
    if (!f) return Settings{};
    const int64_t size = fileSize(f);
    if (size < 0 || size > maxSettingsBytes) return Settings{};
    std::string text(static_cast<size_t>(size), '\0');
    if (size > 0 && std::fread(text.data(), 1, text.size(), f.f) != text.size()) return Settings{};
    return parseSettings(text);
}

bool saveSettings(const Settings& s, const std::string& path) {
    FileHandle f = openFileForReplace(path);
    if (!f) return false;
    const std::string text = formatSettings(s);
    if (std::fwrite(text.data(), 1, text.size(), f.f) != text.size()) f.failed = true;
    return closeFile(f);
}

} // namespace sw
