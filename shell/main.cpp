// The program's entry: picks the asset and data folders, starts the SDL
// platform (recorded when asked) and hands over to runProgram for good.
#include "levels/world_model.h"
#include "platform/random.h"
#include "platform/recording_platform.h"
#include "platform/sdl_platform.h"
#include "shell/command_line.h"
#include "shell/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// An installed game finds its assets in <prefix>/share/saltwhistles beside
// its own bin/ and keeps the player's records in their data folder, which
// becomes the working folder. Run from a build, everything stays in the
// working folder, as ./play.sh sets it up.
sw::SdlOptions chooseFolders() {
    sw::SdlOptions options;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return options;
    const fs::path data = exe.parent_path().parent_path() / "share" / "saltwhistles";
    if (!fs::is_directory(data / "GRAPHICS", ec)) return options;
    options.assetDir = data.string();

    fs::path records;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') {
        records = xdg;
    } else if (home && home[0] == '/') {
        records = fs::path(home) / ".local" / "share";
    } else {
        return options; // nowhere of the player's own: the records go where the game was started
    }
    records /= "saltwhistles";
    fs::create_directories(records, ec);
    if (!ec && chdir(records.c_str()) != 0) return options;
    return options;
}

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Without a display SDL would fall back to a window nobody sees, and the game
// would run unseen until killed. An explicit driver is the tests' business.
bool displayAvailable() { return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY"); }

// Static, so that the exit at the program's end writes its last frame.
std::unique_ptr<sw::RecordingPlatform> recorder;

} // namespace

int main(int argc, char** argv) {
    const sw::CommandLine line = sw::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (line.action) {
    case sw::CommandLine::Action::Help: std::fputs(sw::usageText().c_str(), stdout); return 0;
    case sw::CommandLine::Action::Version: std::fputs(sw::versionText().c_str(), stdout); return 0;
    case sw::CommandLine::Action::Bad:
        std::fprintf(stderr, "saltwhistles: unknown option '%s' (try --help)\n", line.bad.c_str());
        return 2;
    case sw::CommandLine::Action::Play: break;
    }
    if (!displayAvailable()) {
        std::fputs("saltwhistles: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 0;
    }
    sw::SdlOptions options = chooseFolders();
    options.fullscreenOverride = line.fullscreenOverride;
    auto runtime = sw::makeSdlPlatform(options);
    sw::setPlatform(runtime.get());
    // A developer switch for replays: it only writes down what the game reads.
    if (const char* file = std::getenv("SALTWHISTLES_RECORD"); file && *file) {
        uint64_t seed = sw::clockSeed();
        sw::seedRandom(seed);
        recorder = std::make_unique<sw::RecordingPlatform>(
            *runtime, file, seed,
            std::vector<std::string>{"highscores.dat", sw::saveFileNames[0], sw::saveFileNames[1]});
        if (recorder->ok()) sw::setPlatform(recorder.get());
    }
    sw::runProgram();
}
