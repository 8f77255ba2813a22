// The suspend save of a size-1000 Island against plain POSIX floors:
//   BM_SaveWrite   writeSaveFile: build, write, sync, rename, sync the folder
//   BM_WriteFloor  the same bytes in one write() with the same sync and rename
//   BM_SaveRead    readSaveFile: read, check, decode into the game's grids
//   BM_ReadFloor   one read() of the file, its cells and entity records
//                  unpacked into plain arrays without checks
// The file lives in SW_BENCH_DIR (default /dev/shm, a tmpfs, so the disk's
// own speed is left out).
//   save_bench [--benchmark_repetitions=N] [other benchmark flags]  (default 15)
#include "levels/catalogue.h"
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"
#include "records/ladder.h"
#include "records/save_file.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace sw {
namespace {

std::unique_ptr<HeadlessPlatform> hp;
std::string folder, savePath, floorPath;
std::vector<char> saved; // the game's file, for the floors

void bigLevel() {
    hp = std::make_unique<HeadlessPlatform>();
    setPlatform(hp.get());
    resetWorld();
    resetCatalogue();
    buildFreshLadder();
    seedRandom(99);
    game.levelNumber = 1;
    game.levelKind = Island;
    game.levelSize = {0, 1000, 50, 50, 50}; // every kind's size as a game has them
    game.lives = 3;
    game.energy = 250;
    game.playerName = "Peg Leg";
    generateLevel();
    enterLevel();
    currentRecord = &ladder.front();
}

void syncFolder() {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void BM_SaveWrite(benchmark::State& state) {
    for (auto _ : state) writeSaveFile(savePath);
    state.counters["bytes"] = static_cast<double>(saved.size());
}

void BM_WriteFloor(benchmark::State& state) {
    const std::string fresh = floorPath + ".new";
    for (auto _ : state) {
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, saved.data(), saved.size()) != static_cast<ssize_t>(saved.size())) {
            state.SkipWithError("the floor could not write");
            if (fd >= 0) ::close(fd);
            return;
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(fresh.c_str(), floorPath.c_str());
        syncFolder();
    }
}

void BM_SaveRead(benchmark::State& state) {
    for (auto _ : state)
        if (!readSaveFile(savePath)) {
            state.SkipWithError("the save did not read back");
            return;
        }
}

void BM_ReadFloor(benchmark::State& state) {
    const int32_t extent = game.mapMaxX + 1;
    const size_t cellBytes = 3 * static_cast<size_t>(extent) * static_cast<size_t>(game.mapMaxY + 1);
    const size_t cellsAt = saved.size() - 4 - 32 * entities.size() - cellBytes;
    std::vector<char> buffer(saved.size() + 1);
    std::vector<int32_t> cells(cellBytes);
    std::vector<int32_t> records(11 * entities.size());
    for (auto _ : state) {
        const int fd = ::open(savePath.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd < 0 ? -1 : ::read(fd, buffer.data(), buffer.size());
        if (fd >= 0) ::close(fd);
        if (got != static_cast<ssize_t>(saved.size())) {
            state.SkipWithError("the floor could not read");
            return;
        }
        const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer.data()) + cellsAt;
        for (size_t i = 0; i < cellBytes; ++i) cells[i] = b[i] < 128 ? b[i] : b[i] - 256;
        b += cellBytes + 4;
        // A record: three bytes, three integers, a byte, four integers.
        for (size_t e = 0; e < entities.size(); ++e, b += 32) {
            int32_t* r = &records[11 * e];
            const unsigned char* q = b;
            for (int k = 0; k < 11; ++k) {
                const bool isByte = k < 3 || k == 6;
                if (isByte) {
                    r[k] = *q < 128 ? *q : *q - 256;
                    ++q;
                } else {
                    uint32_t u;
                    std::memcpy(&u, q, 4);
                    r[k] = static_cast<int32_t>(u);
                    q += 4;
                }
            }
        }
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(records.data());
    }
}

BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sw

int main(int argc, char** argv) {
    using namespace sw;
    std::vector<std::string> flags;
    std::vector<char*> args = bench::withRepetitions(argc, argv, 15, flags);
    benchmark::Initialize(&argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(argc, args.data())) return 1;

    const char* dir = std::getenv("SW_BENCH_DIR");
    folder = dir ? dir : "/dev/shm";
    savePath = folder + "/sw_save_bench.sav";
    floorPath = folder + "/sw_save_bench.floor";
    bigLevel();
    writeSaveFile(savePath);
    std::ifstream in(savePath, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (saved.empty() || !readSaveFile(savePath)) {
        std::fprintf(stderr, "save_bench: no save could be written and read back in %s\n", folder.c_str());
        return 1;
    }
    std::printf("a size-1000 Island: %zu bytes, %zu entities, in %s\n", saved.size(), entities.size(), folder.c_str());

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.has("BM_SaveWrite") && reporter.has("BM_WriteFloor"))
        bench::printRatio("save write", reporter.at("BM_SaveWrite"), reporter.at("BM_WriteFloor"), "us", 2.0);
    if (reporter.has("BM_SaveRead") && reporter.has("BM_ReadFloor"))
        bench::printRatio("save read", reporter.at("BM_SaveRead"), reporter.at("BM_ReadFloor"), "us", 2.0);
    std::remove(savePath.c_str());
    std::remove(floorPath.c_str());
    benchmark::Shutdown();
    setPlatform(nullptr);
    return 0;
}
