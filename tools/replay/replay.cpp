/*
 * Sets up a folder the way the recorded run found its own, then runs the program there against the
 * recording. prepare does all the file work first, while paths are still relative to the caller's
 * working folder; replay then enters outDir, installs the replay platform and seeds the random
 * generator before the program starts. Frame checksums gather in the result as the run goes, and
 * its end arrives as a thrown ReplayEnded.
 */
#include "tools/replay/replay.h"

#include "levels/world_model.h"
#include "platform/random.h"
#include "records/ladder.h"
#include "shell/startup.h"

#include <filesystem>
#include <fstream>

namespace sw {

namespace fs = std::filesystem;

namespace {

// What the game writes in its working folder; a replay starts without any of
// it unless the recording brought it along.
const char* const gameFiles[] = {recordsFileName, "casualSaveGame.sav", "survivalSaveGame.sav"};
const char* const assets[] = {"GRAPHICS", "SOUNDS", "Treamd.ttf"};

bool prepare(const Recording& rec, const fs::path& dir, const fs::path& runDir, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
        error = "cannot make the folder " + dir.string();
        return false;
    }
    for (const char* name : gameFiles) fs::remove(dir / name, ec);
    for (const char* name : assets) {
        fs::path link = dir / name;
        // On a link, remove_all drops the link and leaves what it points to alone. The target is
        // made absolute because a relative link would be resolved from dir, not from the caller's
        // folder.
        fs::remove_all(link, ec);
        fs::path target = fs::absolute(runDir / name, ec);
        if (fs::exists(target)) fs::create_symlink(target, link, ec);
        if (ec) {
            error = "cannot link " + link.string() + ": " + ec.message();
            return false;
        }
    }
    for (const auto& [name, bytes] : rec.files) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + (dir / name).string();
            return false;
        }
    }
    return true;
}

} // namespace

bool replay(const Recording& recording, const std::string& outDir, const std::string& runDir, ReplayResult& result,
            std::string& error) {
    if (!prepare(recording, outDir, runDir, error)) return false;
    fs::path home = fs::current_path();
    fs::current_path(outDir);

    ReplayPlatform rp(recording);
    result = ReplayResult{};
    rp.onFrame = [&result](int, uint64_t sum) { result.checksums.push_back(sum); };
    setPlatform(&rp);
    seedRandom(recording.seed);
    // Without a ReplayEnded the result keeps the Diverged it was just reset to.
    try {
        runProgram();
    } catch (const ReplayEnded& end) {
        result.why = end.why;
        result.message = end.what();
    }
    result.frames = rp.framesPresented();
    setPlatform(nullptr);
    fs::current_path(home);
    return true;
}

} // namespace sw
