// Golden replays: whole games played by the bot (tools/goldens), kept as
// exact recordings, and replayed against the records file, save files and
// frame checksums each run ended with. A rule that changes how a game goes
// changes a frame or a file, or makes the replay diverge from its recording.
// ./test --update-golden plays the games again and rewrites all of it; a
// commit that changes these files says why.
#include "platform/recording.h"
#include "platform/replay_platform.h"
#include "tests/test_support.h"
#include "tools/goldens/golden_bot.h"
#include "tools/replay/replay.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace sw::golden {
// Test names say which game; the parameter itself prints as its name.
void PrintTo(const Game& g, std::ostream* os) { *os << g.name; }
} // namespace sw::golden

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// Every fifth frame is enough: the side panel and the map change with
// nearly every turn.
constexpr size_t everyNth = 5;
const char* const gameFiles[] = {"highscores.dat", "casualSaveGame.sav", "survivalSaveGame.sav"};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string framesText(const ReplayResult& r) {
    std::string text;
    char line[64];
    for (size_t k = everyNth; k <= r.checksums.size(); k += everyNth) {
        std::snprintf(line, sizeof line, "frame %zu %016" PRIx64 "\n", k, r.checksums[k - 1]);
        text += line;
    }
    const char* how = r.why == ReplayEnded::ProgramEnded      ? "program-ended"
                      : r.why == ReplayEnded::RecordingRanOut ? "recording-ran-out"
                                                              : "diverged";
    return text + "end " + how + " " + std::to_string(r.frames) + ": " + r.message + "\n";
}

// The first line where two texts differ, or "" when they are equal: a whole
// list of checksums says less than where it starts to go another way.
std::string firstDifference(const std::string& got, const std::string& want) {
    std::istringstream a(got), b(want);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la)), moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) return "";
        if (!moreA || !moreB || la != lb)
            return "line " + std::to_string(line) + ": got '" + (moreA ? la : "(end)") + "', want '" +
                   (moreB ? lb : "(end)") + "'";
    }
}

class GoldenReplay : public ::testing::TestWithParam<golden::Game> {
protected:
    void TearDown() override {
        setPlatform(nullptr);
        fs::current_path(home);
    }
    fs::path goldenFile(size_t run, const std::string& what) const {
        return goldenPath("replays/" + std::string(GetParam().name) + "-" + std::to_string(run) + what);
    }
    fs::path home = fs::current_path();
};

TEST_P(GoldenReplay, EndsWithTheCommittedFilesAndFrames) {
    const golden::Game& g = GetParam();
    if (updatingGolden()) {
        std::vector<std::string> recordings;
        std::vector<golden::Tally> tallies;
        std::string why;
        ASSERT_TRUE(golden::recordGame(g, scratchDir(std::string("golden-") + g.name) + "/game", SW_RUN_DIR, recordings,
                                       tallies, why))
            << g.name << ": " << why << " (saltwhistles-golden-bot finds another seed)";
        fs::create_directories(goldenPath("replays"));
        for (size_t k = 0; k < recordings.size(); ++k) spit(goldenFile(k + 1, ".rec"), slurp(recordings[k]));
    }

    std::map<std::string, std::string> endFiles; // what the previous run left
    for (size_t run = 1; run <= g.runs.size(); ++run) {
        SCOPED_TRACE(std::string(g.name) + " run " + std::to_string(run));
        std::ifstream in(goldenFile(run, ".rec"), std::ios::binary);
        ASSERT_TRUE(in) << goldenFile(run, ".rec");
        Recording rec;
        std::string error;
        ASSERT_TRUE(parseRecording(in, rec, error)) << error;
        ASSERT_TRUE(rec.exact);
        // A later run starts from exactly what the one before it left.
        if (run > 1) {
            EXPECT_EQ(rec.files, endFiles);
        }

        const std::string out = scratchDir(std::string("golden-replay-") + g.name);
        ReplayResult result;
        ASSERT_TRUE(replay(rec, out, SW_RUN_DIR, result, error)) << error;
        EXPECT_EQ(result.why, ReplayEnded::ProgramEnded) << result.message;

        endFiles.clear();
        for (const char* name : gameFiles)
            if (fs::exists(fs::path(out) / name)) endFiles[name] = slurp(fs::path(out) / name);
        const std::string frames = framesText(result);
        if (updatingGolden()) {
            spit(goldenFile(run, ".frames"), frames);
            for (const char* name : gameFiles) {
                const fs::path file = goldenFile(run, std::string(".") + name);
                fs::remove(file);
                if (endFiles.count(name)) spit(file, endFiles[name]);
            }
        }
        EXPECT_EQ(firstDifference(frames, slurp(goldenFile(run, ".frames"))), "");
        for (const char* name : gameFiles) {
            const fs::path file = goldenFile(run, std::string(".") + name);
            ASSERT_EQ(endFiles.count(name) != 0, fs::exists(file)) << name;
            if (fs::exists(file)) {
                EXPECT_EQ(endFiles[name], slurp(file)) << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Games, GoldenReplay, ::testing::ValuesIn(golden::goldenGames()),
                         [](const ::testing::TestParamInfo<golden::Game>& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace sw::test
