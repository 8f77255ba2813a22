// Program start: the real game binary, and the start-up steps on the
// headless platform.
#include "levels/world_model.h"
#include "platform/png_io.h"
#include "levels/catalogue.h"
#include "shell/assets.h"
#include "shell/command_line.h"
#include "shell/startup.h"
#include "tests/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sw::test {
namespace {

struct GameRun {
    bool exited = false;
    int code = -1;
    std::string output; // stdout, and stderr unless kept apart
    std::string errors;
};

struct RunOptions {
    std::vector<std::string> args{};
    int signal = SIGTERM;
    bool asNobody = false; // root may write anywhere: a read-only folder needs another user
    bool separateStderr = false;
};

GameRun runGame(const std::string& folder, const std::string& videoDriver, bool terminate, const RunOptions& o = {}) {
    std::string outputFile = scratchDir("startup_output") + "/output.txt";
    std::string errorFile = scratchDir("startup_errors") + "/errors.txt";
    if (o.asNobody) std::filesystem::permissions(scratchDir("startup_output"), std::filesystem::perms::all);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 1);
        dup2(o.separateStderr ? open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666) : fd, 2);
        if (o.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (videoDriver.empty()) {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        } else {
            setenv("SDL_VIDEODRIVER", videoDriver.c_str(), 1);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv{const_cast<char*>(SW_GAME_BINARY)};
        for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SW_GAME_BINARY, argv.data());
        _exit(127);
    }
    GameRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool signalled = !terminate, ended = false;
    int status = 0;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (!signalled && catchesSigterm(pid)) {
            // Let it reach its frame loop before closing.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kill(pid, o.signal);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.output = "(did not end) ";
    } else if (WIFEXITED(status)) {
        run.exited = true;
        run.code = WEXITSTATUS(status);
    }
    std::ifstream in(outputFile);
    std::stringstream text;
    text << in.rdbuf();
    run.output += text.str();
    if (o.separateStderr) {
        std::ifstream err(errorFile);
        std::stringstream errors;
        errors << err.rdbuf();
        run.errors = errors.str();
    }
    return run;
}

// Nothing shows in the window; what is missing is said on stderr, once.
TEST(GameBinary, EndsWithCodeZeroAndSaysOnlyWhatIsMissing) {
    struct Case {
        const char* name;
        const char* videoDriver;
        bool terminate;
        const char* output;
    };
    const Case cases[] = {
        {"window closed (SIGTERM arrives as a quit)", "offscreen", true,
         "saltwhistles: the sprites in GRAPHICS/ are missing\n"},
        {"no window can open: a failed start", "no-such-driver", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = scratchDir("startup_empty_folder");
        GameRun run = runGame(folder, c.videoDriver, c.terminate);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(CommandLine, TheLastWindowChoiceWinsAndTheFirstBadOptionIsNamed) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
        int fullscreen;
        std::string bad;
    };
    const Case cases[] = {
        {{}, A::Play, -1, ""},
        {{"--fullscreen"}, A::Play, 1, ""},
        {{"--fullscreen", "--windowed"}, A::Play, 0, ""},
        {{"--windowed", "--fullscreen"}, A::Play, 1, ""},
        {{"--version", "--windowed"}, A::Version, 0, ""},
        {{"-x", "--fullscreen", "--nope"}, A::Bad, 1, "-x"},
        {{"fullscreen"}, A::Bad, -1, "fullscreen"},
        {{"--nope", "--help"}, A::Help, -1, "--nope"},
    };
    for (const Case& c : cases) {
        const CommandLine got = parseCommandLine(c.args);
        EXPECT_EQ(got.action, c.action) << testing::PrintToString(c.args);
        EXPECT_EQ(got.fullscreenOverride, c.fullscreen) << testing::PrintToString(c.args);
        if (c.action == A::Bad) {
            EXPECT_EQ(got.bad, c.bad) << testing::PrintToString(c.args);
        }
    }
}

// Options are answered before anything opens a window, so no display is needed.
TEST(GameBinary, AnswersItsOptionsWithoutADisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* outStarts; // what stdout begins with
        const char* errors;
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "Usage: saltwhistles", ""},
        {"help wins over a bad option", {"--bogus", "-h"}, 0, "Usage: saltwhistles", ""},
        {"version", {"--version"}, 0, "saltwhistles 2.0\n", ""},
        {"an unknown option",
         {"--fullscreen", "--bogus"},
         2,
         "",
         "saltwhistles: unknown option '--bogus' (try --help)\n"},
        {"no display at all: a failed start",
         {},
         0,
         "",
         "saltwhistles: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = scratchDir("options_folder");
        GameRun run = runGame(folder, "", false, {.args = c.args, .separateStderr = true});
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.output.rfind(c.outStarts, 0), 0u) << run.output;
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing started, nothing written";
    }
}

// A logout, Ctrl+C or a closed terminal is a click on the close box: the
// records are written again and the program ends with 0.
TEST(GameBinary, CloseSignalsSaveTheRecords) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string folder = scratchDir("signal_folder");
        GameRun first = runGame(folder, "offscreen", true);
        ASSERT_TRUE(first.exited);
        const std::string records = folder + "/highscores.dat";
        ASSERT_TRUE(std::filesystem::exists(records));
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(records, old);
        GameRun run = runGame(folder, "offscreen", true, {.signal = sig});
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.code, 0);
        EXPECT_GT(std::filesystem::last_write_time(records), old) << "the records were saved on the way out";
    }
}

TEST(GameBinary, SaysOnceWhyTheRecordsCannotBeWrittenAndPlaysOn) {
    const std::string folder = scratchDir("read_only_folder");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Written at the first start and again on leaving: said once.
    GameRun run = runGame(folder, "offscreen", true, {.asNobody = true, .separateStderr = true});
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.code, 0);
    const std::string line = "saltwhistles: highscores.dat: cannot be saved: Permission denied\n";
    const size_t at = run.errors.find(line);
    EXPECT_NE(at, std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(line, at + 1), std::string::npos) << "said once: " << run.errors;
}

// The working directory belongs to the whole process. The destructor puts it back even when an
// ASSERT leaves the test early.
class ScopedCwd {
public:
    // old_ is read in the initializer, before the body changes the directory.
    explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// The order is part of the test: entry i is matched with entry i of the handle list below. Tiles 1
// to 4 are left out, since start-up does not load them.
const std::vector<std::string> spriteFiles{
    "ground",   "cellarFloor", "cryptFloor", "sand",   "0",    "5",       "6",      "7",     "8",          "9",
    "10",       "11",          "12",         "13",     "14",   "15",      "16",     "17",    "18",         "grave",
    "hole",     "holeSand",    "key",        "shovel", "open", "door",    "tree",   "palm",  "cellarWall", "cryptWall",
    "hasSword", "hasShield",   "fight",      "fow",    "dead", "starved", "damage", "hunger"};

// Also matched by index. No such files are written by the fixture; the test compares only the
// paths the headless platform recorded.
const std::vector<std::string> soundFiles{
    "unlock",  "empty",       "close",    "crunch",      "bite",    "shovel", "rustle",   "score",   "bonus",
    "loot",    "gulp",        "brawl",    "coin",        "sword",   "wear",   "key",      "oneUp",   "steps",
    "door",    "dungeonLoop", "ahoiLoop", "mysteryLoop", "sadLoop", "hurt",   "gameOver", "fanfare", "rip",
    "shatter", "woosh",       "torch",    "nom",         "grab",    "dig"};

class StartUpTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The test's name is part of the folder, so removing pictures in one test does not affect
        // another.
        folder = scratchDir(std::string("startup_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directory(folder + "/GRAPHICS");
        Image tiny;
        tiny.width = 2, tiny.height = 3;
        // Four bytes for each of the 2 x 3 pixels, 24 in all.
        tiny.rgba.assign(2 * 3 * 4, 255);
        for (const std::string& name : spriteFiles) ASSERT_TRUE(encodePng(folder + "/GRAPHICS/" + name + ".png", tiny));
    }
    std::string folder;
};

TEST_F(StartUpTest, LoadsEverySpriteAndSoundInTableOrder) {
    // startUp asks for relative paths such as GRAPHICS/ground.png, so the folder must be current
    // before it runs.
    ScopedCwd cwd(folder);
    ASSERT_TRUE(startUp());
    EXPECT_EQ(hp->windowTitle, "Saltwhistles v2.0");

    const Sprite loaded[] = {gfx.ground,      gfx.cellarFloor, gfx.cryptFloor,  gfx.sand,        tileSprites[0],
                             tileSprites[5],  tileSprites[6],  tileSprites[7],  tileSprites[8],  tileSprites[9],
                             tileSprites[10], tileSprites[11], tileSprites[12], tileSprites[13], tileSprites[14],
                             tileSprites[15], tileSprites[16], tileSprites[17], tileSprites[18], gfx.grave,
                             gfx.hole,        gfx.holeSand,    gfx.key,         gfx.shovel,      gfx.open,
                             gfx.door,        gfx.tree,        gfx.palm,        gfx.cellarWall,  gfx.cryptWall,
                             gfx.hasSword,    gfx.hasShield,   gfx.fight,       gfx.fow,         gfx.dead,
                             gfx.starved,     gfx.damage,      gfx.hunger};
    // Stops here if the lists differ in length, as the loop indexes both.
    ASSERT_EQ(std::size(loaded), spriteFiles.size());
    Sprite previous = 0;
    for (size_t i = 0; i < spriteFiles.size(); ++i) {
        SCOPED_TRACE(spriteFiles[i]);
        const auto* info = hp->sprite(loaded[i]);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->source, "GRAPHICS/" + spriteFiles[i] + ".png");
        // Strictly rising handles prove the loading order and that no two names share a handle.
        // Starting from 0, the first must be a real handle as well.
        EXPECT_GT(loaded[i], previous);
        previous = loaded[i];
        // fow alone has white as its key colour; the others use black.
        EXPECT_EQ(info->key, (spriteFiles[i] == "fow" ? Rgb{255, 255, 255} : Rgb{0, 0, 0}));
    }
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(tileSprites[n], 0) << "set on level entry, not here";
    const auto* panel = hp->sprite(gfx.panelSprite);
    ASSERT_NE(panel, nullptr);
    // The panel sprite is created after the last picture is loaded.
    EXPECT_GT(gfx.panelSprite, previous);
    EXPECT_EQ(panel->width, 304);
    EXPECT_EQ(panel->height, 768);
    EXPECT_EQ(panel->source, "");

    const Sound sounds[] = {sfx.unlock,   sfx.empty,       sfx.close,    sfx.crunch,      sfx.bite,    sfx.shovel,
                            sfx.rustle,   sfx.score,       sfx.bonus,    sfx.loot,        sfx.gulp,    sfx.brawl,
                            sfx.coin,     sfx.sword,       sfx.wear,     sfx.key,         sfx.oneUp,   sfx.steps,
                            sfx.door,     sfx.dungeonLoop, sfx.ahoiLoop, sfx.mysteryLoop, sfx.sadLoop, sfx.hurt,
                            sfx.gameOver, sfx.fanfare,     sfx.rip,      sfx.shatter,     sfx.woosh,   sfx.torch,
                            sfx.nom,      sfx.grab,        sfx.dig};
    ASSERT_EQ(std::size(sounds), soundFiles.size());
    Sound previousSound = 0;
    for (size_t i = 0; i < soundFiles.size(); ++i) {
        SCOPED_TRACE(soundFiles[i]);
        EXPECT_EQ(hp->soundFiles[sounds[i]], "SOUNDS/" + soundFiles[i] + ".wav");
        EXPECT_GT(sounds[i], previousSound);
        previousSound = sounds[i];
    }
}

TEST_F(StartUpTest, MissingFilesLeaveEmptyHandles) {
    // One picture from the tile table and one with a field of its own, so both kinds of handle are
    // covered.
    std::filesystem::remove(folder + "/GRAPHICS/7.png");
    std::filesystem::remove(folder + "/GRAPHICS/fow.png");
    hp->soundStarts = false;
    ScopedCwd cwd(folder);
    ASSERT_TRUE(startUp());
    EXPECT_EQ(tileSprites[7], 0);
    EXPECT_EQ(gfx.fow, 0);
    // dead follows fow in the table, so a missing picture does not stop those after it.
    EXPECT_NE(gfx.dead, 0);
    EXPECT_EQ(sfx.steps, 0) << "no sound system, no sounds";
    EXPECT_NE(gfx.panelSprite, 0);
}

// Without the font file the stand-in family is created at the same sizes.
TEST_F(StartUpTest, FontsAreCreatedInOrderWhetherOrNotTheFileRegisters) {
    struct Case {
        bool registers;
        // Points become pixels by 96 / 72, rounded: 18 gives 24, 20 gives 26.7 and so 27, 35 gives
        // 46.7 and so 47.
        std::vector<int> heights; // font18 .. font35 at 96 DPI
    };
    for (const Case& c : {Case{true, {24, 27, 29, 40, 40, 47}}, Case{false, {24, 27, 29, 40, 40, 47}}}) {
        SCOPED_TRACE(c.registers);
        font18 = font20 = font22 = font30 = font30Bold = font35 = 0;
        // A new platform numbers its fonts from 1 again, which the i + 1 check needs in the second
        // round. setPlatform must follow before anything draws or creates, since the old platform
        // is destroyed here.
        hp = std::make_unique<HeadlessPlatform>();
        setPlatform(hp.get());
        hp->fontRegisters = c.registers;
        createFonts();
        const Font fonts[] = {font18, font20, font22, font30, font30Bold, font35};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(fonts[i], static_cast<Font>(i + 1)) << "created in order";
            EXPECT_EQ(hp->textHeight(fonts[i], "A"), c.heights[i]);
        }
    }
}

} // namespace
} // namespace sw::test
