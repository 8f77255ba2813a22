// Plays a recording back with the game's own code on the replay platform, in
// a folder of its own that holds the assets and the files the recorded run
// started with. Shared by saltwhistles-replay and the tests.
#pragma once
#include "platform/recording.h"
#include "platform/replay_platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sw {

struct ReplayResult {
    ReplayEnded::Why why = ReplayEnded::Diverged;
    std::string message;
    int frames = 0;
    std::vector<uint64_t> checksums; // one per presented frame
};

// Makes outDir (new, empty, or one a replay made, then emptied; never the run
// folder or one around or inside it) with links to the run folder's
// GRAPHICS, SOUNDS and Treamd.ttf, writes the recording's start files into
// it, runs the program there until the replay ends, and comes back to the
// working folder it was called from. False when the folder cannot be used;
// the reason is in error.
bool replay(const Recording& recording, const std::string& outDir, const std::string& runDir, ReplayResult& result,
            std::string& error);

} // namespace sw
