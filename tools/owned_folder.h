// The working folder of a developer tool that runs the game (soak, replay):
// the tool clears it before a run, so it only ever clears a folder that is
// its own: one it makes, an empty one, or one holding its marker file.
// Anything else is refused and left alone (a player's data folder looks just
// like a run's); a link is never followed, neither as the folder nor inside it.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace sw::tools {

// Makes dir ready for a run: made if missing, emptied if it is the tool's
// own, and marked as the tool's. False, with the reason, when dir is not the
// tool's to clear.
inline bool prepareOwnedFolder(const std::filesystem::path& dir, const std::string& marker, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (fs::is_symlink(st)) {
        why = dir.string() + " is a link; give a folder of the tool's own";
        return false;
    }
    if (fs::exists(st) && !fs::is_directory(st)) {
        why = dir.string() + " is not a folder";
        return false;
    }
    if (!fs::exists(st)) {
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(fs::symlink_status(dir, ec))) {
            why = "cannot make the folder " + dir.string();
            return false;
        }
    } else {
        const bool marked = fs::is_regular_file(fs::symlink_status(dir / marker, ec));
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename() != marker) entries.push_back(it->path());
        if (ec) {
            why = "cannot read the folder " + dir.string();
            return false;
        }
        if (!marked && !entries.empty()) {
            why = dir.string() + " holds files this tool did not make; give a new or empty folder";
            return false;
        }
        // remove_all takes a link away without following it.
        for (const fs::path& entry : entries) {
            fs::remove_all(entry, ec);
            if (ec) break;
        }
        if (ec) {
            why = "cannot empty the folder " + dir.string() + ": " + ec.message();
            return false;
        }
    }
    std::ofstream(dir / marker) << "made by a Saltwhistles developer tool; it clears this folder before each run\n";
    return true;
}

} // namespace sw::tools
