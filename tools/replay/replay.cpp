#include "tools/replay/replay.h"

#include "levels/world_model.h"
#include "platform/random.h"
#include "records/ladder.h"
#include "shell/startup.h"

#include "tools/owned_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sw {

namespace fs = std::filesystem;

namespace {

const char* const marker = ".saltwhistles-replay";
const char* const assets[] = {"GRAPHICS", "SOUNDS", "Treamd.ttf"};

// The run's folder: one the tool owns (made, empty or marked), never the run
// folder or one around or inside it. The recording's files are written
// first, each created anew (never through a link); the assets are linked in
// where the recording brought no file of that name.
bool prepare(const Recording& rec, const fs::path& dir, const fs::path& runDir, std::string& error) {
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    const fs::path run = fs::weakly_canonical(fs::absolute(runDir, ec), ec);
    auto within = [](const fs::path& inner, const fs::path& outer) {
        auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
        return o == outer.end();
    };
    if (!out.empty() && !run.empty() && (within(out, run) || within(run, out))) {
        error = "the output folder " + dir.string() + " is, holds or lies in the run folder " + runDir.string();
        return false;
    }
    if (!tools::prepareOwnedFolder(dir, marker, error)) return false;
    for (const auto& [name, bytes] : rec.files) {
        const fs::path file = dir / name;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool ok = fd >= 0;
        for (size_t at = 0; ok && at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            ok = n > 0;
            at += ok ? static_cast<size_t>(n) : 0;
        }
        if (fd >= 0) ok = ::close(fd) == 0 && ok;
        if (!ok) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    for (const char* name : assets) {
        const fs::path link = dir / name, target = fs::absolute(runDir / name, ec);
        if (rec.files.count(name) || !fs::exists(target)) continue;
        fs::create_symlink(target, link, ec);
        if (ec) {
            error = "cannot link " + link.string() + ": " + ec.message();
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
