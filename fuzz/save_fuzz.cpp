// The save reader against arbitrary bytes, then the level it accepts entered
// and drawn as a resume does: nothing may index outside a grid or overflow.
#include "fuzz/fuzz_support.h"
#include "levels/catalogue.h"
#include "levels/enter_level.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"
#include "presentation/frame.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "shell/assets.h"

#include <cstdlib>

namespace {

using namespace sw;

HeadlessPlatform& headless() {
    static HeadlessPlatform* hp = [] {
        auto* p = new HeadlessPlatform;
        setPlatform(p);
        // Any arrival text waits for Return: answer it on every other frame.
        p->onFlip = [p](int flips) {
            if (flips % 2)
                p->pressKey(KeyReturn);
            else
                p->releaseKey(KeyReturn);
        };
        // Fonts are made once, as start-up makes them: every one made adds to
        // the platform for good.
        createFonts();
        return p;
    }();
    return *hp;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeadlessPlatform& hp = headless();
    const std::string& path = fuzz::inputPath(".sav");
    if (!fuzz::writeInput(path, data, size)) return 0;

    resetWorld();
    buildFreshLadder();
    seedRandom(1);
    // Each input from 0 ms, so the headless clock never runs past its range
    // however many inputs one process takes.
    hp.setClock(0);
    if (!readSaveFile(path)) return 0;
    gfx.panelSprite = hp.createSprite(304, 768);
    enterLevel();
    renderFrame();
    hp.freeAllSprites();
    hp.clearLogs();
    return 0;
}
