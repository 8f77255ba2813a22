// saltwhistles-soak --games N --seed S [--frames F] [--dir DIR] [--run DIR]
//
// Runs the program N times on the headless platform with random input —
// arrow keys, Space, Escape, Return, Backspace, typed letters, clicks on
// random points and on the buttons of the last frame, and the close box —
// and checks the game's state after every frame. A run that has not ended
// after F frames (default 4000) gets the close box; one that still goes on is
// a fault. Prints one summary line (runs, those reaching a level, frames,
// levels, turns, records writes checked, faults); exit code 1 on any fault.
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"
#include "records/ladder.h"
#include "shell/startup.h"
#include "tests/support/run_folder.h"
#include "tools/soak/invariants.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace sw;
namespace fs = std::filesystem;

struct RunEnded {};

class SoakPlatform : public HeadlessPlatform {
public:
    void shutdown() override {
        HeadlessPlatform::shutdown();
        throw RunEnded{};
    }
};

struct Totals {
    long runs = 0, runsOnLevel = 0, frames = 0, levels = 0, turns = 0, recordsWrites = 0;
    std::vector<std::string> faults;
};

constexpr int arrows[] = {KeyUp, KeyDown, KeyLeft, KeyRight};

// One frame's worth of random input. Keys are held for a few frames, since the
// game reads the keyboard by polling. Away from a level (the menu, the name
// entry) the dice favour the buttons, typing and Return, since Escape at the
// mode choice ends the program; on a level they favour the arrows.
void randomInput(SoakPlatform& hp, std::mt19937_64& dice, std::set<int>& held, const std::vector<DrawCall>& lastFrame) {
    auto roll = [&](int n) { return static_cast<int>(dice() % static_cast<uint64_t>(n)); };
    for (auto it = held.begin(); it != held.end();)
        if (roll(3) == 0)
            hp.releaseKey(*it), it = held.erase(it);
        else
            ++it;
    const bool onLevel = game.player != nullptr;
    // Out of 1000: arrows, Space, Return, Escape, Backspace, a letter, a
    // random click, a click on a button; the rest of the range is no input.
    struct Odds {
        int arrow, space, enter, escape, backspace, letter, click, button;
    };
    const Odds odds = onLevel ? Odds{500, 40, 30, 3, 10, 30, 15, 30} : Odds{100, 20, 60, 2, 10, 120, 30, 150};
    int r = roll(1000);
    auto within = [&r](int share) {
        const bool in = r >= 0 && r < share;
        r -= share;
        return in;
    };
    int key = 0;
    if (within(odds.arrow))
        key = arrows[roll(4)];
    else if (within(odds.space))
        key = KeySpace;
    else if (within(odds.enter))
        key = KeyReturn;
    else if (within(odds.escape))
        key = KeyEscape;
    else if (within(odds.backspace))
        key = KeyBackspace;
    else if (within(odds.letter))
        hp.typeText(std::string(1, static_cast<char>('a' + roll(26))));
    else if (within(odds.click)) {
        hp.setMouse(roll(1024), roll(768));
        hp.pushEvent(WindowEvent::LeftButtonReleased);
    } else if (within(odds.button)) { // something keyed in the last frame, such as a button
        std::vector<const DrawCall*> keyed;
        for (const DrawCall& d : lastFrame)
            if (d.op == DrawOp::Keyed && d.target == 0) keyed.push_back(&d);
        if (!keyed.empty()) {
            const DrawCall& d = *keyed[static_cast<size_t>(roll(static_cast<int>(keyed.size())))];
            hp.setMouse(d.x + roll(std::max(1, d.w)), d.y + roll(std::max(1, d.h)));
            hp.pushEvent(WindowEvent::LeftButtonReleased);
        }
    } else if (within(5)) {
        hp.pushEvent(WindowEvent::Other);
    } else if (within(1) && roll(4) == 0) {
        hp.pushEvent(WindowEvent::CloseWindow);
    }
    if (key) hp.pressKey(key), held.insert(key);
}

void soakOne(uint64_t seed, long maxFrames, Totals& t) {
    SoakPlatform hp;
    setPlatform(&hp);
    std::mt19937_64 dice(seed * 0x9E3779B97F4A7C15ull + 1);
    std::set<int> held;
    InvariantWatch watch;
    int32_t lastLevel = 0, lastSteps = 0;
    long frames = 0;
    bool faulty = false, onLevel = false;
    hp.onFlip = [&](int) {
        ++frames;
        std::vector<std::string> found;
        checkInvariants(watch, found);
        for (const std::string& f : found)
            t.faults.push_back("seed " + std::to_string(seed) + " frame " + std::to_string(frames) + ": " + f);
        if (!found.empty()) faulty = true;
        if (game.player && game.levelNumber != lastLevel) ++t.levels;
        onLevel = onLevel || game.player;
        lastLevel = game.levelNumber;
        if (game.steps > lastSteps) t.turns += game.steps - lastSteps;
        lastSteps = game.steps;
        if (faulty) throw RunEnded{}; // one report per run is enough to find it again
        if (frames == maxFrames) hp.pushEvent(WindowEvent::CloseWindow);
        if (frames > maxFrames + 2000) {
            t.faults.push_back("seed " + std::to_string(seed) + ": still running 2000 frames after the close box");
            throw RunEnded{};
        }
        randomInput(hp, dice, held, hp.draws);
        hp.clearLogs();
    };
    seedRandom(seed);
    try {
        runProgram();
    } catch (const RunEnded&) {}
    setPlatform(nullptr);
    ++t.runs;
    t.runsOnLevel += onLevel ? 1 : 0;
    t.frames += frames;
    t.recordsWrites += watch.recordsWrites;
}

int usage(const std::string& why) {
    std::fprintf(
        stderr,
        "saltwhistles-soak: %s\nusage: saltwhistles-soak --games N --seed S [--frames F] [--dir DIR] [--run DIR]\n",
        why.c_str());
    return 2;
}

bool number(const std::string& s, long& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && end == s.data() + s.size() && !s.empty() && v >= 0;
}

} // namespace

int main(int argc, char** argv) {
    long games = -1, seed = -1, maxFrames = 4000;
    std::string dir = "soak-run", runDir = SW_RUN_DIR;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        bool ok = true;
        if (a == "--games")
            ok = number(v, games);
        else if (a == "--seed")
            ok = number(v, seed);
        else if (a == "--frames")
            ok = number(v, maxFrames) && maxFrames > 0;
        else if (a == "--dir")
            dir = v;
        else if (a == "--run")
            runDir = v;
        else
            return usage("bad argument " + a);
        if (!ok) return usage("bad value for " + a + ": " + v); // NOLINT(performance-inefficient-string-concatenation)
    }
    if (argc % 2 == 0) return usage("an argument without a value");
    if (games < 0 || seed < 0) return usage("--games and --seed are needed");

    // The game's working folder: the assets linked in, its own files fresh.
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    sw::support::linkRunAssets(runDir, dir);
    fs::current_path(dir, ec);
    if (ec) return usage("cannot work in " + dir);

    Totals t;
    for (long g = 0; g < games; ++g) soakOne(static_cast<uint64_t>(seed + g), maxFrames, t);
    for (const std::string& f : t.faults) std::printf("fault: %s\n", f.c_str());
    std::printf("soak: %ld games, %ld reaching a level, %ld frames, %ld levels, %ld turns, %ld records writes checked, "
                "%zu faults\n",
                t.runs, t.runsOnLevel, t.frames, t.levels, t.turns, t.recordsWrites, t.faults.size());
    return t.faults.empty() ? 0 : 1;
}
