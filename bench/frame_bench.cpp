// What one frame of play costs on the real platform, against the drawing it
// asks for. Three measurements of one busy frame (size-1000 level, Torch
// held, 40 entities in view, hurt flash and shake running):
//   BM_BareFrame   clear + flip: the floor under everything
//   BM_RawDraws    the frame's own draw calls replayed straight to the platform
//   BM_RenderFrame renderFrame + flip
// The closing lines give RenderFrame / RawDraws (the game's own work on top of
// its drawing) and RenderFrame / BareFrame.
//
// The platform presents a frame only when its commands differ from the last
// one shown, so each floor alternates its clear colour by one step of blue:
// every flip of all three is drawn and presented (the "presented" counter
// shows it), and the ratios compare frames that cost the same kind of work.
//   frame_bench [--benchmark_repetitions=N] [other benchmark flags]  (default 15)
//
// Set SW_BENCH_PLATFORM=headless to run the harness against the headless
// platform instead (a check of the harness only; its times mean nothing).
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"
#include "platform/sdl_platform.h"
#include "presentation/frame.h"
#include "presentation/side_panel.h"
#include "records/ladder.h"
#include "levels/catalogue.h"
#include "shell/assets.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sw {
namespace {

std::unique_ptr<Platform> benchPlatform; // the platform measured
HeadlessPlatform* headlessRun = nullptr; // set when the harness runs headless

std::string runDir() {
    const char* env = std::getenv("SW_RUN_DIR");
    return env != nullptr ? env : SW_RUN_DIR;
}

// Every sprite the busy frame can draw, in one fixed order, so that two
// platforms loading them give handles that pair up.
struct SpriteSlot {
    const char* file; // under GRAPHICS/
    Sprite* slot;
};

std::vector<SpriteSlot> spriteSlots() {
    static const char* tileFiles[EntityKindCount] = {
        "0.png",  "grave.png", "holeSand.png", "palm.png", "shovel.png", "5.png",  "6.png",  "7.png",  "8.png", "9.png",
        "10.png", "11.png",    "12.png",       "13.png",   "14.png",     "15.png", "16.png", "17.png", "18.png"};
    std::vector<SpriteSlot> slots{{"sand.png", &game.floorSprite}};
    for (int k = 0; k < EntityKindCount; ++k) slots.push_back({tileFiles[k], &tileSprites[k]});
    const SpriteSlot looks[] = {{"hasSword.png", &gfx.hasSword}, {"hasShield.png", &gfx.hasShield},
                                {"fow.png", &gfx.fow},           {"dead.png", &gfx.dead},
                                {"starved.png", &gfx.starved},   {"damage.png", &gfx.damage},
                                {"hunger.png", &gfx.hunger}};
    slots.insert(slots.end(), std::begin(looks), std::end(looks));
    return slots;
}

// Loads the sprites on the current platform (blank 80 x 80 stand-ins for
// any file that is not there), creates the panel and the fonts. Returns
// the handles in slot order.
std::vector<Sprite> loadBenchAssets() {
    Platform& p = platform();
    const std::string dir = runDir();
    std::vector<Sprite> handles;
    for (const SpriteSlot& s : spriteSlots()) {
        Sprite h = p.loadSprite(dir + "/GRAPHICS/" + s.file);
        if (h == 0) h = p.createSprite(80, 80);
        if (s.slot == &gfx.fow) p.setColourKey(h, Rgb{255, 255, 255});
        *s.slot = h;
        handles.push_back(h);
    }
    gfx.panelSprite = p.createSprite(1024 - panelX, 768);
    handles.push_back(gfx.panelSprite);
    // The game's own fonts, found as the game finds them: from the run folder.
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    createFonts();
    return handles;
}

Entity& addEntity(int32_t kind, int32_t x, int32_t y, uint8_t layer) {
    Entity e;
    e.kind = kind;
    e.x = x, e.y = y;
    e.layer = layer;
    e.opacity = kind == Splat ? 160 : 255;
    e.blocking = kind == Foe || kind == Barrier;
    entities.push_back(e);
    return entities.back();
}

// An Island of level size 1000 (map extent 64) with a corridor grid of
// floor and walls between, the Player in the middle, 40 entities in the
// window and more across the rest of the level.
void buildBusyLevel() {
    const Sprite floor = game.floorSprite;
    const auto tiles = tileSprites;
    resetWorld();
    game.floorSprite = floor;
    tileSprites = tiles;
    seedRandom(2718);
    game.levelKind = Island;
    game.mapMaxX = game.mapMaxY = 64;
    clearLevel();
    for (int x = 1; x < 64; ++x)
        for (int y = 1; y < 64; ++y) {
            if (x % 4 == 0 && y % 4 == 0)
                wallGrid[x][y] = 1;
            else
                floorGrid[x][y] = 1;
        }
    for (int x = 0; x <= 64; ++x)
        for (int y = 0; y <= 64; ++y) seenGrid[x][y] = 1;
    sightMask = islandMask;

    Entity& p = addEntity(Player, 32, 32, 3);
    game.player = &p;
    const int32_t kinds[] = {Foe, Doubloon, TreasurePile, Heart, Ration, Splat, Sword, Shield, Barrier, Landing};
    int placed = 0;
    for (int x = 28; x <= 36 && placed < 40; ++x)
        for (int y = 28; y <= 36 && placed < 40; ++y) {
            const int col = x - 28, row = y - 28;
            if (sightMask[col][row] == 5 || (x == 32 && y == 32) || wallGrid[x][y] != 0) continue;
            if ((col + 2 * row) % 3 == 2) continue; // spread over the window
            const int32_t kind = kinds[placed % 10];
            Entity& e = addEntity(kind, x, y, kind == Splat ? 0 : (kind == Foe || kind == Barrier ? 2 : 1));
            if (kind == Splat) e.angle = 45 * placed;
            if (kind == Foe) { // mid-wiggle
                e.angle = placed % 20 == 0 ? 350 : 10;
                e.offsetX = -5, e.offsetY = 5;
            }
            ++placed;
        }
    for (int i = 0; i < 200; ++i) { // the rest of the level, out of view
        const int x = 1 + (i * 7) % 26, y = 1 + (i * 13) % 63;
        addEntity(kinds[i % 10], x, y, 1);
    }

    game.playerName = "Benchmark";
    game.levelNumber = 12;
    game.lives = 5;
    game.energy = 180;
    game.hasSword = game.hasShield = game.hasTool = game.hasTorch = 1;
    game.doubloonsFound = 17;
    game.bestScore = 48000;
    buildFreshLadder();
    currentRecord->score = 23456;
    redrawPanelSprite();
}

// Keeps the hurt flash and the shake running through the measurement, and
// holds the Foes in mid-wiggle: a rotated sprite costs far more to draw than
// an upright one, so the raw draws and renderFrame must draw the same poses
// for the comparison to be fair.
inline void keepEffectsRunning() {
    if (game.hurtFlashMs == 0) game.hurtFlashMs = 1;
    if (game.shakeMs == 0) game.shakeMs = 1;
    game.wiggleMs = 0;
}

// One draw call of the busy frame, with the measured platform's handles.
struct RawDraw {
    DrawCall call;
    bool rotate = false; // set the sprite's rotation first, as the map view does
};
std::vector<RawDraw> busyFrameDraws;

// Renders the busy frame on the headless platform and keeps its draw log,
// translated to the handles of the measured platform.
void recordBusyFrame() {
    HeadlessPlatform hp;
    setPlatform(&hp);
    const std::vector<Sprite> headlessHandles = loadBenchAssets();
    buildBusyLevel();
    for (int i = 0; i < 5; ++i) { // let the timers and frame timing settle
        keepEffectsRunning();
        renderFrame();
        hp.flip();
    }
    keepEffectsRunning();
    hp.clearLogs();
    renderFrame();
    const std::vector<DrawCall> log = hp.draws;
    setPlatform(benchPlatform.get());

    const std::vector<Sprite> handles = loadBenchAssets();
    std::map<Sprite, Sprite> toMeasured;
    for (size_t i = 0; i < handles.size(); ++i) toMeasured[headlessHandles[i]] = handles[i];
    std::map<Sprite, int> angles; // angle last set per sprite within the frame
    busyFrameDraws.clear();
    for (const DrawCall& d : log) {
        RawDraw r{d};
        r.call.sprite = toMeasured.count(d.sprite) ? toMeasured[d.sprite] : 0;
        r.call.target = toMeasured.count(d.target) ? toMeasured[d.target] : 0;
        if (d.op == DrawOp::Keyed || d.op == DrawOp::Opaque) {
            auto it = angles.find(d.sprite);
            r.rotate = d.angle != 0 || (it != angles.end() && it->second != d.angle);
            angles[d.sprite] = d.angle;
        }
        busyFrameDraws.push_back(r);
    }
    buildBusyLevel(); // the measured platform's own copy, panel drawn
}

bool ready(benchmark::State& state) {
    if (benchPlatform == nullptr) {
        state.SkipWithError("the SDL platform is not available in this build");
        return false;
    }
    return true;
}

int64_t presentedSoFar() {
    auto* sdl = dynamic_cast<SdlPlatform*>(benchPlatform.get());
    return sdl ? sdl->presentedFrames() : 0;
}

// Presented frames per flip over the benchmark: 1 when none was skipped.
class PresentedCounter {
public:
    explicit PresentedCounter(benchmark::State& state) : state_(state), start_(presentedSoFar()) {}
    ~PresentedCounter() {
        state_.counters["presented"] = benchmark::Counter(static_cast<double>(presentedSoFar() - start_),
                                                          benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    int64_t start_;
};

// A clear one step of blue apart from the last one, so no flip is skipped.
Rgb alternating(Rgb colour, bool odd) {
    colour.b = static_cast<uint8_t>(colour.b ^ (odd ? 1 : 0));
    return colour;
}

void BM_BareFrame(benchmark::State& state) {
    if (!ready(state)) return;
    Platform& p = *benchPlatform;
    PresentedCounter presented(state);
    bool odd = false;
    for (auto _ : state) {
        p.clearScreen(alternating(Rgb{0, 0, 0}, odd = !odd));
        p.flip();
        if (headlessRun) headlessRun->clearLogs();
    }
}

void BM_RawDraws(benchmark::State& state) {
    if (!ready(state)) return;
    Platform& p = *benchPlatform;
    PresentedCounter presented(state);
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        Sprite target = 0;
        for (const RawDraw& r : busyFrameDraws) {
            const DrawCall& d = r.call;
            if ((d.op == DrawOp::FillRect || d.op == DrawOp::OutlineRect || d.op == DrawOp::Text) && d.target != target)
                p.setTarget(target = d.target);
            switch (d.op) {
            case DrawOp::Clear: p.clearScreen(alternating(d.colour, odd)); break;
            case DrawOp::Opaque:
                if (r.rotate) p.setRotation(d.sprite, d.angle);
                p.drawOpaque(d.sprite, d.x, d.y);
                break;
            case DrawOp::Keyed:
                if (r.rotate) p.setRotation(d.sprite, d.angle);
                p.drawKeyed(d.sprite, d.x, d.y, d.opacity);
                break;
            case DrawOp::FillRect: p.fillRect(d.x, d.y, d.w, d.h, d.colour); break;
            case DrawOp::OutlineRect: p.outlineRect(d.x, d.y, d.w, d.h, d.colour); break;
            case DrawOp::Text: p.drawText(d.font, d.x, d.y, d.text, d.colour); break;
            case DrawOp::Grab:
            case DrawOp::Flip: break;
            }
        }
        if (target != 0) p.setTarget(0);
        p.flip();
        if (headlessRun) headlessRun->clearLogs();
    }
    state.counters["draws"] = static_cast<double>(busyFrameDraws.size());
}

void BM_RenderFrame(benchmark::State& state) {
    if (!ready(state)) return;
    Platform& p = *benchPlatform;
    PresentedCounter presented(state);
    for (auto _ : state) {
        keepEffectsRunning();
        renderFrame();
        p.flip();
        if (headlessRun) headlessRun->clearLogs();
    }
}

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sw

int main(int argc, char** argv) {
    using namespace sw;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    std::vector<std::string> flags;
    std::vector<char*> args = bench::withRepetitions(argc, argv, 15, flags);
    benchmark::Initialize(&argc, args.data());

    const char* which = std::getenv("SW_BENCH_PLATFORM");
    if (which != nullptr && std::string(which) == "headless") {
        auto hp = std::make_unique<HeadlessPlatform>();
        hp->flipAdvanceMs = 1;
        headlessRun = hp.get();
        benchPlatform = std::move(hp);
    } else {
        benchPlatform = makeSdlPlatform(SdlOptions{.paceFlips = false});
    }
    if (benchPlatform != nullptr) {
        Platform& p = *benchPlatform;
        if (!p.startKeyboard() || !p.startSprites() || !p.openWindow(1024, 768, windowTitle)) {
            std::fprintf(stderr, "frame_bench: the platform did not start\n");
            benchPlatform.reset();
        }
    }
    if (benchPlatform != nullptr) {
        setPlatform(benchPlatform.get());
        recordBusyFrame();
        std::printf("busy frame: %zu draw calls, sprites from %s\n", busyFrameDraws.size(),
                    std::filesystem::exists(runDir() + "/GRAPHICS") ? runDir().c_str() : "blank stand-ins");
    }

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.has("BM_BareFrame") && reporter.has("BM_RawDraws") && reporter.has("BM_RenderFrame")) {
        bench::printRatio("renderFrame + flip, against its own draw calls", reporter.at("BM_RenderFrame"),
                          reporter.at("BM_RawDraws"), "us", 1.10);
        bench::printRatio("renderFrame + flip, against clear + flip", reporter.at("BM_RenderFrame"),
                          reporter.at("BM_BareFrame"), "us");
    }
    if (benchPlatform != nullptr) benchPlatform->shutdown();
    setPlatform(nullptr);
    benchmark::Shutdown();
    return 0;
}
