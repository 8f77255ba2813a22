// Cost of making one level (maze, start and exit, walls, population) by kind
// and size, to show how it grows with the size.
#include "levels/generate.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sw;

void generateLevelBench(benchmark::State& state) {
    HeadlessPlatform headless;
    setPlatform(&headless);
    resetWorld();
    const auto kind = static_cast<int32_t>(state.range(0));
    const auto size = static_cast<int32_t>(state.range(1));
    seedRandom(2024);
    game.playMode = Casual;
    game.levelNumber = 5; // past level 1, so Hearts are rolled too
    game.levelKind = kind;
    game.levelSize = {0, 50, 50, 50, 50};
    game.levelSize[kind] = size;
    chooseLevelParameters();
    for (auto _ : state) {
        generateLevel();
        benchmark::DoNotOptimize(entities.size());
    }
    state.counters["entities"] = static_cast<double>(entities.size());
    setPlatform(nullptr);
}

void levelArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "size"});
    for (int64_t kind : {Island, Forest, Cellar, Crypt})
        for (int64_t size : {50, 200, 500, 1000}) b->Args({kind, size});
}

BENCHMARK(generateLevelBench)->Name("generateLevel")->Apply(levelArgs)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
