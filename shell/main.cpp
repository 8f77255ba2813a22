#include "levels/world_model.h"
#include "platform/random.h"
#include "platform/recording_platform.h"
#include "platform/sdl_platform.h"
#include "records/settings.h"
#include "shell/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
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

// Static, so that the exit at the program's end writes its last frame.
std::unique_ptr<sw::RecordingPlatform> recorder;

} // namespace

// The window as the player left it, unless this run's command line says
// otherwise; every change they make is written down at once.
void choosePresentation(sw::SdlOptions& options, int argc, char** argv) {
    const sw::Settings settings = sw::loadSettings();
    options.fullscreen = settings.fullscreen;
    options.windowScale = settings.windowScale;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fullscreen") options.fullscreenOverride = 1;
        if (arg == "--windowed") options.fullscreenOverride = 0;
    }
    options.presentationChanged = [](bool fullscreen, int windowScale) {
        sw::Settings s = sw::loadSettings();
        s.fullscreen = fullscreen;
        s.windowScale = std::min(windowScale, sw::maxWindowScale);
        sw::saveSettings(s);
    };
}

int main(int argc, char** argv) {
    sw::SdlOptions options = chooseFolders();
    choosePresentation(options, argc, argv);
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
