// What one turn's rules cost, on a size-1000 Island with its full entity list:
//   BM_Step         a step onto a free cell: move, sound, pick-up walk, sight,
//                   expiry walk, hunger
//   BM_ResolveFight the dice and outcome of one fight, without the brawl's
//                   frames and waits, with the reset to the fight's start
//   BM_FightReset   that reset alone
// The fight's own cost is the difference of the two: pausing the timer around
// the reset would cost more than the fight itself. Runs on the headless
// platform, so the times are the game's own work; the panel redraw a step
// asks for is not drawn.
//   turn_bench [--benchmark_repetitions=N] [other benchmark flags]  (default 15)
#include "levels/catalogue.h"
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"
#include "play/bump.h"
#include "play/turn.h"
#include "records/ladder.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sw {
namespace {

std::unique_ptr<HeadlessPlatform> hp;

struct Corridor {
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
};

bool bare(int32_t x, int32_t y) {
    if (!blockGrid.inside(x, y) || blockGrid[x][y] != 0) return false;
    for (const Entity& e : entities)
        if (e.x == x && e.y == y) return false;
    return true;
}

// A size-1000 Island as a game would meet it, with the Torch's wider sight,
// and two adjacent cells with nothing on them.
Corridor bigLevel() {
    hp = std::make_unique<HeadlessPlatform>();
    setPlatform(hp.get());
    hp->startSound();
    resetWorld();
    resetCatalogue();
    buildFreshLadder();
    sfx.steps = hp->loadSound("SOUNDS/steps.wav");
    gfx.panelSprite = hp->createSprite(304, 768);
    seedRandom(99);
    game.levelNumber = 1;
    game.levelKind = Island;
    game.levelSize[Island] = 1000;
    game.lives = 3;
    game.energy = 250;
    generateLevel();
    enterLevel();
    game.hasTorch = 1;
    // Splats of long-past fights that have not run out: expiry looks at them.
    for (int i = 0; i < 20; ++i) {
        Entity s;
        s.kind = Splat, s.x = 1, s.y = 1, s.bornStep = 1, s.lifetime = 1 << 30;
        entities.push_back(s);
    }
    for (int32_t x = 1; x < game.mapMaxX; ++x)
        for (int32_t y = 1; y < game.mapMaxY; ++y)
            for (int d = 0; d < 4; ++d)
                if (bare(x, y) && bare(x + dirX[d], y + dirY[d])) return {x, y, x + dirX[d], y + dirY[d]};
    return {};
}

void BM_Step(benchmark::State& state) {
    const Corridor c = bigLevel();
    game.player->x = c.ax, game.player->y = c.ay;
    game.hungerChance = 32;
    game.foesPlaced = 10; // all three hunger tries take place
    bool there = false;
    int64_t n = 0;
    for (auto _ : state) {
        there = !there;
        makeStep(there ? c.bx : c.ax, there ? c.by : c.ay);
        game.energy = 250; // a step's hunger must never end the walk
        if ((++n & 4095) == 0) {
            state.PauseTiming();
            hp->clearLogs();
            state.ResumeTiming();
        }
    }
    state.counters["entities"] = static_cast<double>(entities.size());
}
BENCHMARK(BM_Step);

// Back to the fight's start: no remains of the last one, a fresh Foe on (b),
// the Player on it as the brawl leaves it. Returns the Foe and the roll.
std::pair<EntityList::iterator, int32_t> resetFight(const Corridor& c, const Entity* anchor) {
    while (&entities.back() != anchor) entities.pop_back();
    Entity foe;
    foe.kind = Foe, foe.x = c.bx, foe.y = c.by, foe.blocking = 1, foe.layer = 2, foe.opacity = 255;
    entities.push_back(foe);
    game.player->x = c.bx, game.player->y = c.by;
    game.lives = 3, game.energy = 250, game.hasShield = 0, game.hasSword = 0;
    game.luckReserve[Casual] = 50;
    hp->clearLogs();
    return {std::prev(entities.end()), randRange(1, 100)};
}

void BM_ResolveFight(benchmark::State& state) {
    const Corridor c = bigLevel();
    const Entity* anchor = &entities.back();
    for (auto _ : state) {
        auto [foe, roll] = resetFight(c, anchor);
        benchmark::DoNotOptimize(resolveFight(foe, roll, c.ax, c.ay));
    }
}
BENCHMARK(BM_ResolveFight);

void BM_FightReset(benchmark::State& state) {
    const Corridor c = bigLevel();
    const Entity* anchor = &entities.back();
    for (auto _ : state) {
        auto [foe, roll] = resetFight(c, anchor);
        benchmark::DoNotOptimize(foe);
        benchmark::DoNotOptimize(roll);
    }
}
BENCHMARK(BM_FightReset);

} // namespace
} // namespace sw

int main(int argc, char** argv) {
    using namespace sw;
    std::vector<std::string> flags;
    std::vector<char*> args = bench::withRepetitions(argc, argv, 15, flags);
    benchmark::Initialize(&argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(argc, args.data())) return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.has("BM_ResolveFight") && reporter.has("BM_FightReset"))
        std::printf("one fight's resolution alone: %.3f us (median with reset %.3f, reset %.3f)\n",
                    (reporter.at("BM_ResolveFight") - reporter.at("BM_FightReset")) / 1000.0,
                    reporter.at("BM_ResolveFight") / 1000.0, reporter.at("BM_FightReset") / 1000.0);
    benchmark::Shutdown();
    return 0;
}
