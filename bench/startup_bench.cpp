// Start-up to the first presented frame and peak memory (max RSS) of the
// game against the bare SDL2 program, in both its forms (mixer at SDL_mixer's
// default stereo format, and in the files' own mono format, the stricter
// one the goals are taken against), interleaved in one run:
//   startup_bench [ROUNDS]          (default 20; run from anywhere)
// Each program is started in the run folder with the probe preloaded; the
// probe ends it at its first present. Time is from just before fork to the
// probe's clock reading; memory is the child's ru_maxrss. Medians are
// printed with the ratios game / bare.
#include "bench/ratio.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int64_t nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

struct Sample {
    double ms = 0;
    double rssMiB = 0;
    bool ok = false;
};

Sample runOnce(const std::string& program, const char* arg) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const int64_t start = nowNs();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (chdir(SW_RUN_DIR) != 0) _exit(2);
        setenv("SW_PROBE_FD", std::to_string(fds[1]).c_str(), 1);
        setenv("LD_PRELOAD", SW_PROBE_LIB, 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        execl(program.c_str(), program.c_str(), arg, static_cast<char*>(nullptr));
        _exit(2);
    }
    close(fds[1]);
    int64_t presented = 0;
    const bool got = read(fds[0], &presented, sizeof presented) == static_cast<ssize_t>(sizeof presented);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Sample s;
    s.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    s.ms = static_cast<double>(presented - start) / 1e6;
    s.rssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    struct Program {
        const char* label;
        std::string path;
        const char* arg;
    };
    const Program programs[3] = {{"game", SW_GAME_BINARY, nullptr},
                                 {"bare, mixer mono", SW_BARE_BINARY, "mono"},
                                 {"bare, mixer stereo", SW_BARE_BINARY, nullptr}};
    std::vector<double> ms[3], rss[3];
    for (const Program& p : programs) runOnce(p.path, p.arg); // warm the page cache
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 3; ++k) {
            // Rotate the order, so none always follows the same one.
            const int which = (r + k) % 3;
            Sample s = runOnce(programs[which].path, programs[which].arg);
            if (!s.ok) {
                std::fprintf(stderr, "startup_bench: %s did not reach its first frame\n", programs[which].label);
                return 1;
            }
            ms[which].push_back(s.ms);
            rss[which].push_back(s.rssMiB);
        }
    }
    std::printf("%d interleaved rounds, medians\n", rounds);
    for (int k = 0; k < 3; ++k)
        std::printf("  %-18s %7.1f ms to the first frame, %6.1f MiB peak\n", programs[k].label, median(ms[k]),
                    median(rss[k]));
    // The goals are taken against the mono floor, which converts nothing.
    sw::bench::printRatio("start-up, game against bare mono", median(ms[0]), median(ms[1]), "ms", 1.10);
    sw::bench::printRatio("peak memory, game against bare mono", median(rss[0]), median(rss[1]), "MiB", 1.10);
    sw::bench::printRatio("start-up, game against bare stereo", median(ms[0]), median(ms[2]), "ms");
    sw::bench::printRatio("peak memory, game against bare stereo", median(rss[0]), median(rss[2]), "MiB");
    return 0;
}
