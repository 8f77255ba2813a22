// saltwhistles-replay FILE [--out DIR] [--every N] [--run DIR]
//
// Plays a recording back on the headless platform with the game's own code,
// in DIR (default ./replay-out), which then holds the records and save files
// the run ended with. Prints "frame K CHECKSUM" for every Nth presented frame
// and a last line "end program-ended|recording-ran-out|diverged FRAMES: why".
// Exit code 0 when the replay ran to its end, 1 when it diverged or the file
// is not a recording, 2 for a bad argument.
#include "tools/replay/replay.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "saltwhistles-replay: %s\nusage: saltwhistles-replay FILE [--out DIR] [--every N] [--run DIR]\n",
                 why.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string file, outDir = "replay-out", runDir = SW_RUN_DIR;
    int every = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--out" || a == "--every" || a == "--run") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "--out")
                outDir = v;
            else if (a == "--run")
                runDir = v;
            else {
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), every);
                if (ec != std::errc{} || end != v.data() + v.size() || every < 1) return usage("bad --every " + v);
            }
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            return usage("bad argument " + a);
        }
    }
    if (file.empty()) return usage("no recording given");

    std::ifstream in(file, std::ios::binary);
    if (!in) return usage("cannot read " + file);
    sw::Recording rec;
    std::string error;
    if (!sw::parseRecording(in, rec, error)) {
        std::fprintf(stderr, "saltwhistles-replay: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    sw::ReplayResult result;
    if (!sw::replay(rec, outDir, runDir, result, error)) {
        std::fprintf(stderr, "saltwhistles-replay: %s\n", error.c_str());
        return 1;
    }
    for (size_t k = 0; k < result.checksums.size(); ++k)
        if ((k + 1) % static_cast<size_t>(every) == 0)
            std::printf("frame %zu %016" PRIx64 "\n", k + 1, result.checksums[k]);
    const char* how = result.why == sw::ReplayEnded::ProgramEnded      ? "program-ended"
                      : result.why == sw::ReplayEnded::RecordingRanOut ? "recording-ran-out"
                                                                       : "diverged";
    std::printf("end %s %d: %s\n", how, result.frames, result.message.c_str());
    return result.why == sw::ReplayEnded::Diverged ? 1 : 0;
}
