#include "levels/world_model.h"
#include "platform/random.h"
#include "platform/recording_platform.h"
#include "platform/sdl_platform.h"
#include "shell/startup.h"

#include <cstdlib>
#include <memory>

namespace {
// Static, so that the exit at the program's end writes its last frame.
std::unique_ptr<sw::RecordingPlatform> recorder;
} // namespace

int main() {
    auto runtime = sw::makeSdlPlatform();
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
