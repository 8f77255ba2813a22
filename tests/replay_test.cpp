// Recordings: the text form, recording a run, and replaying it to the same
// frames and files, or to a reported divergence when it cannot.
#include "platform/random.h"
#include "platform/recording.h"
#include "platform/recording_platform.h"
#include "platform/replay_platform.h"
#include "records/suspend.h"
#include "levels/world_model.h"
#include "shell/reset.h"
#include "shell/startup.h"
#include "tests/test_support.h"
#include "tools/replay/replay.h"

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

struct ProgramEnd {};

// The headless platform, but the program's end unwinds back to the test.
class EndingPlatform : public HeadlessPlatform {
public:
    void shutdown() override {
        HeadlessPlatform::shutdown();
        throw ProgramEnd{};
    }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Recording parse(const std::string& text) {
    std::istringstream in(text);
    Recording r;
    std::string error;
    EXPECT_TRUE(parseRecording(in, r, error)) << error;
    return r;
}

// Where the notice's "Got it!" button was drawn in the frame just presented.
bool findButton(const HeadlessPlatform& hp, int& x, int& y) {
    for (auto d = hp.draws.rbegin(); d != hp.draws.rend(); ++d)
        if (d->op == DrawOp::Keyed && d->target == 0) {
            x = d->x + d->w / 2, y = d->y + d->h / 2;
            return true;
        }
    return false;
}

} // namespace

TEST(RecordingText, WritesAndReadsBackEveryKindOfAnswer) {
    Recording r;
    r.seed = 18446744073709551615ull;
    r.exact = true;
    r.fontRegisters = false;
    r.soundStarts = false;
    r.missingSounds = {"SOUNDS/with space \"q\".wav"};
    r.measures[{"22b", "Käpt'n \"Bo\"\\"}] = {123, 34};
    r.measures[{"default", ""}] = {0, 0};
    r.files["highscores.dat"] = std::string("\0\x01\xff\r\n", 5);
    RecordedFrame a; // a frame of nothing at all
    RecordedFrame b;
    b.polls = {{}, {1, 200, 255}};
    b.texts = {"", "a\"b\\c\n\x01 ü"};
    b.mice = {{-1, -1}, {1023, 767}};
    b.events = {WindowEvent::None, WindowEvent::None, WindowEvent::CloseWindow, WindowEvent::LeftButtonReleased,
                WindowEvent::Other};
    b.clocks = {{0, 1}, {-5, 3}, {2147483647, 4000000}};
    r.frames = {a, b, a};
    Recording back = parse(recordingText(r));
    EXPECT_EQ(back, r);
    // Runs keep a busy clock to one token per value.
    EXPECT_NE(recordingText(r).find("clock=0,-5*3,2147483647*4000000"), std::string::npos);
}

TEST(RecordingText, AScriptTakesCommentsBlankLinesAndDefaults) {
    Recording r = parse("saltwhistles-recording 1\n"
                        "# a hand-written script\n"
                        "seed 9\r\n"
                        "frame-ms 20\n"
                        "\n"
                        "frame keys=200,203 text=\"ab\" mouse=512,384 events=close clock=1234,1240\n"
                        "  frame\n");
    EXPECT_EQ(r.seed, 9u);
    EXPECT_FALSE(r.exact);
    EXPECT_EQ(r.frameMs, 20);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].polls, (std::vector<std::vector<int>>{{200, 203}}));
    EXPECT_EQ(r.frames[0].texts, std::vector<std::string>{"ab"});
    EXPECT_EQ(r.frames[0].mice, (std::vector<std::pair<int, int>>{{512, 384}}));
    EXPECT_EQ(r.frames[0].events, std::vector<WindowEvent>{WindowEvent::CloseWindow});
    EXPECT_EQ(r.frames[0].clocks, (std::vector<std::pair<int32_t, int64_t>>{{1234, 1}, {1240, 1}}));
    EXPECT_EQ(r.frames[1], RecordedFrame{});
}

std::string runs(const std::string& item, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s;
}

TEST(RecordingText, RejectsWhatIsNotARecordingAndNamesTheLine) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "line 0: empty"},
        {"frame\n", "line 1: not a recording"},
        {"saltwhistles-recording 1\nframe\n", "no seed line"},
        {"saltwhistles-recording 1\nseed x\n", "line 2: a bad seed"},
        {"saltwhistles-recording 1\nseed 1\nframe keys=999\n", "line 3: a bad value in 'keys'"},
        {"saltwhistles-recording 1\nseed 1\nframe mouse=4\n", "line 3: a bad value in 'mouse'"},
        {"saltwhistles-recording 1\nseed 1\nframe events=bang\n", "a bad value in 'events'"},
        {"saltwhistles-recording 1\nseed 1\nframe clock=5*0\n", "a bad value in 'clock'"},
        {"saltwhistles-recording 1\nseed 1\nframe text=\"open\n", "not a closed quoted string"},
        {"saltwhistles-recording 1\nseed 1\nframe speed=3\n", "unknown field 'speed'"},
        {"saltwhistles-recording 1\nseed 1\nwarp 3\n", "unknown line 'warp'"},
        {"saltwhistles-recording 1\nseed 1\nfile \"a\" 0g\n", "a bad hex digit"},
        // A replay writes these files into its own folder, never elsewhere.
        {"saltwhistles-recording 1\nseed 1\nfile \"../x\" 00\n", "not a plain name"},
        {"saltwhistles-recording 1\nseed 1\nfile \"..\" 00\n",
         "not a plain name"}, // A few hundred bytes must not ask for gigabytes: runs count against one budget.
        {"saltwhistles-recording 1\nseed 1\nframe events=" + runs("none*1000000", 17) + "\n", "answers in all"},
        {"saltwhistles-recording 1\nseed 1\nframe keys=" + runs("1*1000000", 10) +
             "\nframe keys=" + runs("2*1000000", 7) + "\n",
         "line 4: more than"},
        {"saltwhistles-recording 1\nseed 1\nframe clock=5*9000000000000000000\n", "a bad value in 'clock'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        std::istringstream in(c.text);
        Recording r;
        std::string error;
        EXPECT_FALSE(parseRecording(in, r, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A clock that stands still while the game waits on it (the music fade of a
// game left with its clock stopped) ends the replay as run out, after a
// bounded number of readings, instead of spinning and logging forever.
TEST(ReplayBounds, AClockStandingStillDuringTheFadeEndsTheReplayAsRunOut) {
    const std::string cwd = scratchDir("fade");
    const fs::path home = fs::current_path();
    fs::current_path(cwd);
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "exact" : "script");
        Recording rec;
        rec.exact = exact;
        RecordedFrame f;
        f.clocks = {{1000, maxClockReadings}};
        rec.frames = {f, f};
        ReplayPlatform rp(rec);
        setPlatform(&rp);
        resetAllGlobals();
        rp.startSound();
        game.currentMusic = rp.loadSound("SOUNDS/ahoiLoop.wav");
        game.musicVolume = 33;
        game.quitRequested = 0;
        game.suspendOnLeave = 0;
        try {
            leaveGame();
            ADD_FAILURE() << "the fade ended on a standing clock";
        } catch (const ReplayEnded& e) {
            EXPECT_EQ(e.why, ReplayEnded::RecordingRanOut) << e.what();
            EXPECT_NE(std::string(e.what()).find("in one frame"), std::string::npos) << e.what();
        }
        EXPECT_LE(static_cast<int64_t>(rp.sounds.size()), maxClockReadingsPerFrame) << "the log stays bounded";
        setPlatform(nullptr);
    }
    fs::current_path(home);
}

// SALTWHISTLES_RECORD's file: the recorder never replaces or opens into
// anything that is there, and reads the start files without waiting on a
// FIFO or reading a device without end.
TEST(RecorderFile, RefusesWhatIsThereAndReadsStartFilesSafely) {
    const std::string dir = scratchDir("recorder");
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    const std::vector<std::string> starts{"highscores.dat", "casualSaveGame.sav", "survivalSaveGame.sav"};
    std::ofstream("highscores.dat") << "records";
    std::ofstream("other.rec") << "someone's";
    ASSERT_EQ(::mkfifo("fifo.rec", 0644), 0);
    ASSERT_EQ(::symlink("other.rec", "link.rec"), 0);
    HeadlessPlatform hp;
    struct Case {
        const char* path;
        const char* why;
    };
    const Case refused[] = {
        {"highscores.dat", "game's own"}, {"./casualSaveGame.sav", "game's own"}, {"other.rec", "already there"},
        {"fifo.rec", "already there"},    {"link.rec", "already there"},          {"no/such/folder.rec", "No such"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        RecordingPlatform rec(hp, c.path, 1, starts);
        EXPECT_FALSE(rec.ok());
        EXPECT_NE(rec.error().find(c.why), std::string::npos) << rec.error();
    }
    EXPECT_EQ(slurp("highscores.dat"), "records");
    EXPECT_EQ(slurp("other.rec"), "someone's");
    EXPECT_FALSE(fs::exists("casualSaveGame.sav"));

    // A FIFO and a link to a device among the start files: skipped at once.
    ASSERT_EQ(::mkfifo("casualSaveGame.sav", 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", "survivalSaveGame.sav"), 0);
    {
        RecordingPlatform rec(hp, "run.rec", 7, starts);
        EXPECT_TRUE(rec.ok()) << rec.error();
    }
    std::istringstream in(slurp("run.rec"));
    Recording r;
    std::string error;
    ASSERT_TRUE(parseRecording(in, r, error)) << error;
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"highscores.dat", "records"}}));
    fs::current_path(home);
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = scratchDir("recorded");
        for (const char* asset : {"GRAPHICS", "SOUNDS"})
            fs::create_directory_symlink(fs::path(SW_RUN_DIR) / asset, fs::path(folder) / asset);
        recordingFile = scratchDir("recording") + "/run.txt";
    }
    void TearDown() override {
        setPlatform(nullptr);
        fs::current_path(home);
    }

    // Runs the program in the recorded folder on a scripted headless platform,
    // through the recording platform: past the notice with a click on its
    // button, a few idle frames, then the close box.
    void recordRun() {
        EndingPlatform hp;
        hp.flipAdvanceMs = 17;
        int clickAt = 0;
        hp.onFlip = [&](int flip) {
            recordedSums.push_back(frameChecksum(hp, hp.draws));
            int x, y;
            if (flip == 3 && findButton(hp, x, y)) {
                hp.setMouse(x, y);
                hp.pushEvent(WindowEvent::LeftButtonReleased);
                clickAt = flip;
            }
            if (flip == 30) hp.pressKey(KeyUp); // in the timed wait after the notice, which polls
            if (flip == 33) hp.releaseKey(KeyUp);
            if (clickAt && flip == clickAt + 120) hp.pushEvent(WindowEvent::CloseWindow);
            hp.draws.clear();
        };
        fs::current_path(folder);
        std::ofstream(folder + "/highscores.dat", std::ios::binary) << std::string("\x05\0\0\0ab", 6);
        {
            RecordingPlatform rec(hp, recordingFile, 4242, {"highscores.dat", "casualSaveGame.sav"});
            ASSERT_TRUE(rec.ok());
            setPlatform(&rec);
            seedRandom(4242);
            EXPECT_THROW(runProgram(), ProgramEnd);
        }
        setPlatform(nullptr);
        fs::current_path(home);
        ASSERT_GT(clickAt, 0) << "the notice's button was never drawn";
    }

    ReplayResult replayText(const std::string& text, const std::string& out) {
        ReplayResult result;
        std::string error;
        EXPECT_TRUE(replay(parse(text), out, SW_RUN_DIR, result, error)) << error;
        return result;
    }

    fs::path home = fs::current_path();
    std::string folder, recordingFile;
    std::vector<uint64_t> recordedSums;
};

TEST_F(ReplayTest, ARecordedRunReplaysToTheSameFramesAndFiles) {
    recordRun();
    std::string text = slurp(recordingFile);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("saltwhistles-recording 1\nseed 4242\nexact\n", 0), 0u);
    EXPECT_NE(text.find("events=close"), std::string::npos) << "the last frame is written at the end";
    EXPECT_NE(text.find("keys=200 "), std::string::npos) << "a held key is in the polls";

    std::string out = scratchDir("replayed");
    ReplayResult result = replayText(text, out);
    EXPECT_EQ(result.why, ReplayEnded::ProgramEnded) << result.message;
    EXPECT_EQ(result.checksums, recordedSums);
    EXPECT_EQ(slurp(out + "/highscores.dat"), slurp(folder + "/highscores.dat"));
    EXPECT_FALSE(fs::exists(out + "/casualSaveGame.sav"));
    // The frames differ from one another: the notice, its pressed button, the black menu.
    EXPECT_GT(std::set<uint64_t>(result.checksums.begin(), result.checksums.end()).size(), 2u);

    // A second replay in the same process and folder gives the same again; a
    // file not in the recorded folder is cleared from the replay's own folder.
    std::ofstream(out + "/casualSaveGame.sav") << "stale";
    EXPECT_EQ(replayText(text, out).checksums, recordedSums);
    EXPECT_FALSE(fs::exists(out + "/casualSaveGame.sav"));
}

TEST_F(ReplayTest, AChangedRecordingIsCaughtAsADivergence) {
    recordRun();
    const std::string text = slurp(recordingFile);
    // The click is found in the frame whose events list it.
    size_t click = text.find("events=click");
    ASSERT_NE(click, std::string::npos);
    size_t clickLineEnd = text.find('\n', click);
    size_t lastFrame = text.rfind("\nframe ");
    ASSERT_NE(lastFrame, std::string::npos);

    const struct {
        const char* name;
        std::string text;
        ReplayEnded::Why why;
        const char* message;
    } cases[] = {
        {"the close box taken out: the game wants more frames", text.substr(0, lastFrame + 1),
         ReplayEnded::RecordingRanOut, "ran out"},
        {"no click: the notice never closes and the game polls on",
         text.substr(0, click) + "events=none" + text.substr(click + 12), ReplayEnded::Diverged,
         "fewer mouse positions"},
        {"an extra clock reading that the game never takes",
         text.substr(0, clickLineEnd) + ",99999" + text.substr(clickLineEnd), ReplayEnded::Diverged,
         "fewer clock readings"},
        {"an extra frame after the program's end", text + "frame\n", ReplayEnded::Diverged, "1 recorded frames left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayResult r = replayText(c.text, scratchDir("changed"));
        EXPECT_EQ(r.why, c.why) << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
}

// A recorded clock that jumps across the int32 range, back and forth: frame
// times, waits and the hold are differences taken modulo 2^32, so the replay
// runs to its end (the sanitizer build aborted on the overflow).
TEST_F(ReplayTest, AClockJumpingAcrossTheInt32RangeReplaysToItsEnd) {
    std::string text = "saltwhistles-recording 1\nseed 5\n";
    for (int i = 0; i < 40; ++i) text += i % 2 ? "frame clock=2147483647*3\n" : "frame clock=-2147483648*3\n";
    ReplayResult r = replayText(text, scratchDir("wrap"));
    EXPECT_EQ(r.why, ReplayEnded::RecordingRanOut) << r.message;
    EXPECT_EQ(r.frames, 40);
}

// Hand-written scripts need no clock and no answers for frames they do not care about.
TEST_F(ReplayTest, AScriptClicksThroughTheNoticeAndCloses) {
    // Find where the button is on the headless fonts: replay a script that
    // only waits, and look at its draws.
    std::string out = scratchDir("script");
    std::string wait = "saltwhistles-recording 1\nseed 3\nframe\nframe\nframe\n";
    ReplayResult idle = replayText(wait, out);
    EXPECT_EQ(idle.why, ReplayEnded::RecordingRanOut);

    Recording probe = parse(wait);
    ReplayPlatform rp(probe);
    int bx = 0, by = 0;
    bool found = false;
    rp.onFlip = [&](int) { found = found || findButton(rp, bx, by); };
    setPlatform(&rp);
    fs::current_path(out);
    EXPECT_THROW(runProgram(), ReplayEnded);
    fs::current_path(home);
    ASSERT_TRUE(found);

    std::string click = "saltwhistles-recording 1\nseed 3\nframe\nframe mouse=" + std::to_string(bx) + "," +
                        std::to_string(by) + " events=click\n";
    for (int i = 0; i < 100; ++i) click += "frame\n"; // the pressed button, then a second of plain frames
    std::string closed = click + "frame events=close\n";
    ReplayResult r = replayText(closed, out);
    EXPECT_EQ(r.why, ReplayEnded::ProgramEnded) << r.message;
    // Past the notice every frame is the same black one.
    ASSERT_GT(r.checksums.size(), 10u);
    EXPECT_EQ(r.checksums.back(), r.checksums[r.checksums.size() - 2]);
    EXPECT_NE(r.checksums.back(), idle.checksums.back());

    // A click beside the button leaves the notice up, so the close box ends it there.
    std::string missed =
        "saltwhistles-recording 1\nseed 3\nframe\nframe mouse=1,1 events=click\nframe\nframe events=close\n";
    ReplayResult m = replayText(missed, out);
    EXPECT_EQ(m.why, ReplayEnded::ProgramEnded);
    EXPECT_EQ(m.checksums.back(), idle.checksums.back());
}

} // namespace sw::test
