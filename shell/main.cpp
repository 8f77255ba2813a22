// The program's entry: picks the asset and data folders, keeps a second game
// out of the data folder, starts the SDL platform (recorded when asked) and
// hands over to runProgram for good.
#include "levels/world_model.h"
#include "platform/random.h"
#include "platform/recording_platform.h"
#include "platform/sdl_platform.h"
#include "records/files.h"
#include "records/settings.h"
#include "shell/data_folder.h"
#include "shell/startup.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// An installed game finds its assets in <prefix>/share/saltwhistles beside
// its own bin/ and keeps the player's records in their data folder, which
// becomes the working folder; with none to be had it plays on and keeps
// nothing, rather than writing wherever it was started. Run from a build,
// everything stays in the working folder, as ./play.sh sets it up.
sw::SdlOptions chooseFolders() {
    sw::SdlOptions options;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return options;
    const fs::path data = exe.parent_path().parent_path() / "share" / "saltwhistles";
    if (!fs::is_directory(data / "GRAPHICS", ec)) return options;
    options.assetDir = data.string();

    const std::string records = sw::chooseDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (records.empty() || chdir(records.c_str()) != 0) {
        std::fprintf(stderr, "saltwhistles: no data folder can be made (XDG_DATA_HOME, HOME); nothing is kept\n");
        sw::turnFilesOff();
    }
    return options;
}

// One game per data folder: a second one would write over the first's
// records and saves. It ends before it opens a window or touches a file.
void keepToOneGame() {
    switch (sw::lockDataFolder(".")) {
    case sw::FolderLock::Taken: break;
    case sw::FolderLock::HeldByAnother: {
        std::error_code ec;
        std::fprintf(stderr, "saltwhistles: another game is already running with the records in %s\n",
                     fs::current_path(ec).c_str());
        std::exit(0);
    }
    case sw::FolderLock::Unavailable:
        std::fprintf(stderr, "saltwhistles: the data folder cannot be locked; do not start a second game\n");
        break;
    }
}

// Static, so that the exit at the program's end writes its last frame.
std::unique_ptr<sw::RecordingPlatform> recorder;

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

} // namespace

int main(int argc, char** argv) {
    // A write past the file size limit then fails like one on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    sw::SdlOptions options = chooseFolders();
    if (sw::filesAvailable()) keepToOneGame();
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
