// saltwhistles-golden-bot GAME FIRST-SEED COUNT [--dir DIR] [--run DIR]
//
// Plays the golden game GAME (casual, suspend, survival, name-entry) with the
// bot for COUNT seeds from FIRST-SEED and prints, per seed, what it showed
// and whether that is all the game is meant to show: how a seed is found
// when a rule change makes the committed one miss.
#include "tools/goldens/golden_bot.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

bool number(const std::string& s, uint64_t& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && end == s.data() + s.size() && !s.empty();
}

int usage() {
    std::fprintf(stderr, "usage: saltwhistles-golden-bot GAME FIRST-SEED COUNT [--dir DIR] [--run DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 4) % 2 != 0) return usage();
    const std::string name = argv[1];
    uint64_t first = 0, count = 0;
    if (!number(argv[2], first) || !number(argv[3], count)) return usage();
    std::string dir = "golden-bot/game", runDir = SW_RUN_DIR;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dir")
            dir = argv[i + 1];
        else if (a == "--run")
            runDir = argv[i + 1];
        else
            return usage();
    }
    const sw::golden::Game* found = nullptr;
    for (const auto& g : sw::golden::goldenGames())
        if (g.name == name) found = &g;
    if (!found) return usage();

    int good = 0;
    for (uint64_t s = first; s < first + count; ++s) {
        sw::golden::Game g = *found;
        g.seed = s;
        std::vector<std::string> recordings;
        std::vector<sw::golden::Tally> tallies;
        std::string why;
        const bool ok = sw::golden::recordGame(g, dir, runDir, recordings, tallies, why);
        good += ok ? 1 : 0;
        std::printf("seed %" PRIu64 ": %s", s, ok ? "ok" : why.c_str());
        for (const auto& t : tallies)
            std::printf(" | %d frames %d ms, digs %d unlocks %d fights %d won %d feasts %d completed %d over %d",
                        t.frames, t.clockMs, t.digs, t.unlocks, t.fights, t.foesBeaten, t.feasts, t.completions,
                        t.gameOvers);
        std::printf("\n");
    }
    return good > 0 ? 0 : 1;
}
