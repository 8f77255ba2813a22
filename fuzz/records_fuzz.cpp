// The records reader against arbitrary bytes, then what it read shown as a
// player sees it: the menu's achievement counts and both modes' ladders. No
// name or count may break the drawing, and every read must stay in the file.
#include "dialogs/message_box.h"
#include "fuzz/fuzz_support.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "records/ladder.h"
#include "records/ladder_screen.h"
#include "shell/assets.h"
#include "shell/main_menu.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>

namespace {

using namespace sw;

struct ProgramEnded {};

enum class Phase { Menu, Closing, Ladder };
Phase phase = Phase::Menu;

HeadlessPlatform& headless() {
    static HeadlessPlatform* hp = [] {
        auto* p = new HeadlessPlatform;
        setPlatform(p);
        // The menu is closed on its first frame, once its overlay is drawn;
        // the ladder waits for Return, answered on every other frame.
        p->onFlip = [p](int flips) {
            if (phase == Phase::Menu) {
                p->pushEvent(WindowEvent::CloseWindow);
                phase = Phase::Closing;
            } else if (phase == Phase::Ladder) {
                if (flips % 2)
                    p->pressKey(KeyReturn);
                else
                    p->releaseKey(KeyReturn);
            }
        };
        // Long frames pass the boxes' timed holds in one; the timing is
        // not what is tested here.
        p->flipAdvanceMs = 1000;
        // The close box ends the program; here it ends the menu instead.
        setEndProgramHook([] { throw ProgramEnded{}; });
        // Fonts are made once, as start-up makes them: every one made adds to
        // the platform for good.
        createFonts();
        return p;
    }();
    return *hp;
}

// The records file is found by its name in the working folder, so each input
// is read in a folder of this process's own; the fuzzer's paths stay relative
// to where it was started.
class InRecordsFolder {
public:
    InRecordsFolder() {
        static const int folder = [] {
            const std::string& dir = fuzz::inputPath("-records");
            std::filesystem::create_directories(dir);
            return open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        }();
        if (folder < 0 || fchdir(folder) != 0) std::abort();
    }
    ~InRecordsFolder() {
        if (fchdir(started) != 0) std::abort();
    }
    InRecordsFolder(const InRecordsFolder&) = delete;
    InRecordsFolder& operator=(const InRecordsFolder&) = delete;

private:
    static inline const int started = open(".", O_RDONLY | O_DIRECTORY);
};

// The harness must reach what it means to test, whatever the input.
void requireDrawn(const HeadlessPlatform& hp, const std::string& text) {
    for (const DrawCall& d : hp.draws)
        if (d.op == DrawOp::Text && d.text == text) return;
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeadlessPlatform& hp = headless();
    const InRecordsFolder here;
    if (!fuzz::writeInput(recordsFileName, data, size)) return 0;

    // Nothing of a level is needed: the menu clears it, and the grids cost
    // more to remake than the rest of the harness.
    game = GameState{};
    // Each input from 0 ms: long frames would run the clock past its range
    // within a few million inputs.
    hp.setClock(0);
    for (Sprite& s : tileSprites) s = hp.createSprite(48, 48);
    loadRecords();
    if (ladder.size() != 41) std::abort(); // the menu ends the program on any other ladder

    phase = Phase::Menu;
    try {
        mainMenu();
        std::abort(); // the close box cannot be passed by
    } catch (const ProgramEnded&) {}
    requireDrawn(hp, "Lifetime Achievements");

    phase = Phase::Ladder;
    for (int32_t mode : {Casual, Survival}) {
        game.playMode = mode;
        showLadder();
    }
    requireDrawn(hp, "JACOB'S LADDER");
    hp.freeAllSprites();
    hp.clearLogs();
    boxSprite = boxOverlay = 0;
    return 0;
}
