// saltwhistles-snapshot LEVEL.sav OUT.png [--frames N] [--run DIR]
// saltwhistles-snapshot --menu OUT.png [--run DIR]
// Enters a saved level as the game does (without the arrival handling, so no
// key is awaited), renders N frames offscreen and writes the back buffer.
// With --menu: the main menu's mode choice as the first game shows it, with
// fixed lifetime tallies.
#include "levels/enter_level.h"
#include "levels/world_model.h"
#include "dialogs/modal.h"
#include "platform/sdl_platform.h"
#include "presentation/frame.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "levels/catalogue.h"
#include "shell/assets.h"
#include "shell/main_menu.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int usage(const std::string& what) {
    std::fprintf(stderr, "saltwhistles-snapshot: %s\n", what.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace sw;
    std::string level, out, runDir = SW_RUN_DIR;
    long frames = 1;
    bool menu = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--menu") {
            menu = true;
            level = "-";
        } else if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 1 || frames > 100000) return usage("bad --frames " + std::string(argv[i]));
        } else if (a == "--run" && i + 1 < argc) {
            runDir = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option " + a);
        } else if (level.empty()) {
            level = a;
        } else if (out.empty()) {
            out = a;
        } else {
            return usage("unexpected argument " + a);
        }
    }
    if (level.empty() || out.empty())
        return usage("usage: saltwhistles-snapshot LEVEL.sav OUT.png [--frames N] | --menu OUT.png");

    std::error_code ec;
    fs::path levelPath = fs::absolute(level, ec);
    fs::path outPath = fs::absolute(out, ec);
    // The game finds its assets relative to the working folder.
    fs::current_path(runDir, ec);
    if (ec) return usage("cannot enter run folder " + runDir);

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto sdl = makeSdlPlatform(SdlOptions{.paceFlips = false});
    if (!sdl) return usage("no SDL platform");
    setPlatform(sdl.get());

    resetWorld();
    buildFreshLadder();
    createFonts();
    if (!platform().startKeyboard() || !platform().startSprites()) return usage("platform did not start");
    openDisplay(1024, 768, windowTitle);
    loadAssets();

    if (menu) {
        game.lifetimeTally = {1234, 56, 789, 3};
        composeMenuBox();
        // A wait of a moment: its last frame stays in the back buffer.
        showModal(1, 0, 0, -150);
        bool written = platform().saveScreenPng(outPath.string());
        platform().shutdown();
        return written ? 0 : usage("cannot write " + out);
    }
    if (!readSaveFile(levelPath.string())) return usage("not a playable level file: " + level);
    for (Entity& e : entities)
        if (e.kind == Player) e.marked = 1; // skip the arrival handling
    enterLevel();
    for (long i = 0; i < frames; ++i) {
        renderFrame();
        platform().flip();
    }
    bool written = platform().saveScreenPng(outPath.string());
    platform().shutdown();
    if (!written) return usage("cannot write " + out);
    return 0;
}
