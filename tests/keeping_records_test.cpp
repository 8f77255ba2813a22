// Nothing the player earned is lost: records files they may not write,
// folders that take no new files, another program writing meanwhile, two
// writers at once, a second game, full disks, links and odd data folders.
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "records/suspend.h"
#include "shell/data_folder.h"
#include "shell/main_menu.h"
#include "tests/records_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

struct ChildRun {
    int code = -1; // -1: did not exit normally
    std::string err;
};

// Runs `body` in a forked child (as `nobody` when asked) and collects its
// exit code and what it wrote to stderr.
ChildRun inChild(const std::function<int()>& body, bool asNobody = false) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], 2);
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)) _exit(125);
        int code = 0;
        try {
            code = body();
        } catch (const ProgramEnded&) {
            code = 0;
        }
        std::fflush(stderr);
        _exit(code);
    }
    ::close(pipeFds[1]);
    ChildRun run;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    return run;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int32_t int32At(const Bytes& b, size_t at) {
    return b.size() < at + 4
               ? INT32_MIN
               : static_cast<int32_t>(static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                                      static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

const LadderEntry& entryAt(int mode, int rank) {
    for (const LadderEntry& e : ladder)
        if (e.mode == mode && e.rank == rank) return e;
    static const LadderEntry none{};
    return none;
}

class KeepingRecordsTest : public RecordsTest {
protected:
    // A records file with something of the player's in it.
    Bytes playersRecords() {
        game.lifetimeTally = {3, 4, 5, 6};
        game.luckReserve = {77, 88};
        for (LadderEntry& e : ladder)
            if (e.mode == Casual && e.rank == 1) e.name = "Keeper", e.score = 60000;
        saveRecords();
        return readBytes(recordsFileName);
    }
    // A game over: the score goes into the ladder of its mode.
    void gameOver(int mode, const std::string& name, int32_t score) {
        game.playMode = mode;
        game.playerName = name;
        currentRecord->mode = static_cast<uint8_t>(mode);
        currentRecord->name = name;
        currentRecord->score = score;
        insertLadderEntry();
    }
};

// --- files the player may read but not write -------------------------------

TEST_F(KeepingRecordsTest, AFileThePlayerCannotWriteIsReadAsNothingAndNeverReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user and to mount";
    const Bytes kept = playersRecords();
    struct Case {
        const char* what;
        uid_t fileOwner;
        mode_t fileMode;
        bool readOnlyMount;
    };
    const Case cases[] = {
        {"write-protected, the player's own", nobody, 0444, false},
        {"owned by root after one sudo run", 0, 0644, false},
        {"on a read-only mount", 0, 0644, true},
    };
    bool mountSkipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(recordsFileName, kept);
        ASSERT_EQ(::chown(folder.c_str(), nobody, nogroup), 0);
        ASSERT_EQ(::chown(recordsFileName, c.fileOwner, nogroup), 0);
        ASSERT_EQ(::chmod(recordsFileName, c.fileMode), 0);
        const std::string here = folder;
        const ChildRun run = inChild(
            [&] {
                if (c.readOnlyMount) {
                    // A mount of this child's own, gone when it ends.
                    if (::unshare(CLONE_NEWNS) != 0 ||
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        ::mount("tmpfs", here.c_str(), "tmpfs", 0, "size=1m") != 0 || ::chdir(here.c_str()) != 0)
                        return 120;
                    writeBytes(recordsFileName, kept);
                    if (::mount(nullptr, here.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 121;
                }
                game.luckReserve = {0, 0}; // as at start-up
                game.lifetimeTally = {};
                loadRecords();
                // Nothing is read: a fresh ladder, tallies 0, luck 0.
                if (game.luckReserve != std::array<int32_t, 2>{0, 0} || entryAt(Casual, 1).name != namePlaceholder)
                    return 2;
                gameOver(Casual, "Newcomer", 99999);
                ++game.lifetimeTally[0];
                saveRecords();
                return readBytes(recordsFileName) == kept ? 0 : 3;
            },
            !c.readOnlyMount);
        if (run.code == 120 || run.code == 121) {
            mountSkipped = true;
            continue;
        }
        EXPECT_EQ(run.code, 0) << "2: something was read, 3: the file changed; " << run.err;
        EXPECT_EQ(readBytes(recordsFileName), kept);
        EXPECT_EQ(modeOf(recordsFileName), c.fileMode);
        EXPECT_NE(run.err.find("highscores.dat: cannot be saved"), std::string::npos) << run.err;
        EXPECT_EQ(entriesOf("."), (std::vector<std::string>{recordsFileName})) << "nothing left beside it";
    }
    if (mountSkipped) GTEST_SKIP() << "no mount of its own can be made here: the read-only mount went untried";
}

TEST_F(KeepingRecordsTest, AReplacedFileKeepsItsMode) {
    for (mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(recordsFileName, mode), 0);
        ++game.lifetimeTally[1];
        saveRecords();
        EXPECT_EQ(int32At(readBytes(recordsFileName), 16), game.lifetimeTally[1]);
        EXPECT_EQ(modeOf(recordsFileName), mode);
    }
}

TEST_F(KeepingRecordsTest, AFolderThatTakesNoNewFilesGetsTheFileRewrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const Bytes before = playersRecords();
    ASSERT_EQ(::chown(recordsFileName, nobody, nogroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0); // root's: nobody makes no file in it
    const ChildRun run = inChild(
        [] {
            loadRecords();
            game.lifetimeTally[2] += 10;
            saveRecords();
            return 0;
        },
        true);
    EXPECT_EQ(run.code, 0) << run.err;
    const Bytes after = readBytes(recordsFileName);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(int32At(after, 20), 15) << "the new tally is kept";
    EXPECT_EQ(int32At(after, 0), 77);
    EXPECT_NE(run.err.find("highscores.dat: rewritten in place"), std::string::npos) << run.err;
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{recordsFileName}));
}

// --- other writers ------------------------------------------------------------

// Another program (here a second process running the game's own code) plays
// a game to its end while this run is in one: neither loses the other's.
TEST_F(KeepingRecordsTest, AWriteKeepsWhatAnotherProgramWroteMeanwhile) {
    loadRecords();
    const ChildRun other = inChild([this] {
        loadRecords();
        gameOver(Casual, "Bob", 77777);
        ++game.lifetimeTally[3]; // Bob died
        game.luckReserve = {5, 5};
        saveRecords();
        return 0;
    });
    ASSERT_EQ(other.code, 0) << other.err;

    game.lifetimeTally[0] += 10;
    game.luckReserve = {60, 70};
    gameOver(Casual, "Anne", 30500);
    gameOver(Survival, "Anne", 45000);

    loadRecords();
    EXPECT_EQ(entryAt(Casual, 1).name, "Bob");
    EXPECT_EQ(entryAt(Casual, 1).score, 77777);
    EXPECT_EQ(entryAt(Casual, 3).name, "Anne");
    EXPECT_EQ(entryAt(Casual, 3).score, 30500);
    EXPECT_EQ(entryAt(Survival, 2).name, "Anne");
    EXPECT_EQ(game.lifetimeTally, (std::array<int32_t, 4>{10, 0, 0, 1}));
    EXPECT_EQ(game.luckReserve, (std::array<int32_t, 2>{60, 70})) << "the luck is this run's own";
}

// Two writers at once on a file system that makes the race easy to hit.
TEST_F(KeepingRecordsTest, TwoWritersAtOnceNeverShowAnIncompleteFile) {
    char pattern[] = "/dev/shm/saltwhistles-writers-XXXXXX";
    if (!::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm here";
    const std::string dir = pattern;
    ScopedCwd inShm(dir);
    saveRecords();
    const Bytes whole = readBytes(recordsFileName);
    ASSERT_EQ(whole.size(), 388u);

    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < 3000; ++i) saveRecords();
            _exit(0);
        }
        writers.push_back(pid);
    }
    int reads = 0, incomplete = 0;
    for (size_t running = writers.size(); running > 0;) {
        const Bytes now = readBytes(recordsFileName);
        ++reads;
        if (now != whole) ++incomplete;
        running = 0;
        for (pid_t pid : writers)
            if (::waitpid(pid, nullptr, WNOHANG) == 0) ++running;
    }
    EXPECT_EQ(incomplete, 0) << "of " << reads << " reads";
    EXPECT_EQ(readBytes(recordsFileName), whole);
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{recordsFileName})) << "no temporary file left";
    fs::remove_all(dir);
}

// A writer killed part-way leaves its new file behind; the next write clears
// those of processes that are gone, and no live writer's.
TEST_F(KeepingRecordsTest, TheNewFilesOfKilledWritersAreClearedAway) {
    const pid_t gone = ::fork();
    if (gone == 0) _exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::string(recordsFileName) + ".new-" + std::to_string(gone) + "-1";
    const std::string live = std::string(recordsFileName) + ".new-" + std::to_string(::getpid()) + "-999";
    writeBytes(dead, {1});
    writeBytes(live, {2});
    saveRecords();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(readBytes(recordsFileName).size(), 388u);
}

// --- resuming ----------------------------------------------------------------

class ResumedSaveTest : public KeepingRecordsTest {
protected:
    // A game of Anne's, suspended with Escape and resumed.
    void suspendAndResume() {
        {
            MenuScript script(*hp, steps({{click(Casual)}, typing("Anne"), tap(KeyReturn)}));
            mainMenu();
        }
        game.levelSize = {0, 600, 600, 600, 600}; // a save larger than the room left below
        advanceLevel();
        generateLevel();
        enterLevel();
        game.greetPending = 0;
        game.suspendOnLeave = 1;
        leaveGame();
        suspended = readBytes(saveFileNames[Casual]);
        ASSERT_GT(suspended.size(), 1000u);
        ASSERT_TRUE(loadGame());
        enterLevel();
    }
    Bytes suspended;
};

TEST_F(ResumedSaveTest, TheResumedSaveIsSetAsideUntilTheGameIsLeft) {
    const std::string& save = saveFileNames[Casual];
    const std::string aside = save + ".resumed";
    struct Case {
        const char* what;
        int suspend, quit;
        rlim_t room; // bytes a file may grow to; RLIM_INFINITY: a disk with room
        bool saveAfter, sameAsBefore;
    };
    const Case cases[] = {
        {"Escape", 1, 0, RLIM_INFINITY, true, false},
        {"Escape on a full disk: the game is put back", 1, 0, 100, true, true},
        {"game over", 0, 0, RLIM_INFINITY, false, false},
        {"the close box", 0, 1, RLIM_INFINITY, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(save, ec);
        fs::remove(aside, ec);
        suspendAndResume();
        EXPECT_EQ(fileSize(save), -1) << "the menu sees no save";
        EXPECT_FALSE(suspendedGameExists());
        ++game.steps; // some play since the resume
        const ChildRun run = inChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.room, c.room};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            game.suspendOnLeave = c.suspend;
            game.quitRequested = c.quit;
            leaveGame();
            return 0;
        });
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_FALSE(fs::exists(aside)) << "never left behind";
        EXPECT_EQ(fileSize(save) > 0, c.saveAfter);
        if (c.saveAfter) {
            EXPECT_EQ(readBytes(save) == suspended, c.sameAsBefore);
            EXPECT_TRUE(saveIsPlayable(save));
        }
        EXPECT_EQ(run.err.find("could not be suspended") != std::string::npos, c.room != RLIM_INFINITY) << run.err;
    }
}

TEST_F(ResumedSaveTest, ASetAsideSaveFoundAtStartIsNeverResumed) {
    suspendAndResume();
    // The run ends without leaving the game (a power cut, SIGKILL).
    const std::string aside = saveFileNames[Casual] + ".resumed";
    ASSERT_TRUE(fs::exists(aside));
    resetWorld();
    loadRecords();
    EXPECT_FALSE(suspendedGameExists());
    EXPECT_EQ(readBytes(aside), suspended) << "kept for recovery by hand";
}

// --- links -------------------------------------------------------------------

TEST(DeleteFileTest, ALinkGoesItselfAndItsTargetKeepsItsMode) {
    const std::string dir = scratchDir("links");
    const std::string target = dir + "/target.sav", link = dir + "/casualSaveGame.sav";
    struct Case {
        const char* what;
        bool targetExists;
    };
    for (const Case& c : {Case{"a link to a write-protected file", true}, Case{"a dangling link", false}}) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(target, ec);
        fs::remove(link, ec);
        if (c.targetExists) {
            writeBytes(target, {1, 2, 3});
            ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        }
        fs::create_symlink(target, link);
        deleteFile(link);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link))) << "the link is gone";
        EXPECT_EQ(fs::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(modeOf(target), 0444u);
        }
    }
}

// --- the data folder ----------------------------------------------------------

TEST(DataFolderTest, AnUnusableXdgDataHomeIsIgnored) {
    const std::string root = scratchDir("xdg");
    const std::string home = root + "/home";
    fs::create_directories(home);
    const std::string homeFolder = home + "/.local/share/saltwhistles";
    std::ofstream(root + "/a-file") << "x";
    fs::create_symlink(root + "/nowhere", root + "/dangling");
    fs::create_symlink(root + "/loop-b", root + "/loop-a");
    fs::create_symlink(root + "/loop-a", root + "/loop-b");
    const std::string tooLong = "/" + std::string(5000, 'x');

    struct Case {
        const char* what;
        std::string xdg;
        bool unset;
        std::string wanted;
    };
    const Case cases[] = {
        {"a usable folder", root + "/data", false, root + "/data/saltwhistles"},
        {"unset", "", true, homeFolder},
        {"empty", "", false, homeFolder},
        {"relative", "data", false, homeFolder},
        {"5 000 characters", tooLong, false, homeFolder},
        {"names a file", root + "/a-file", false, homeFolder},
        {"a dangling link", root + "/dangling", false, homeFolder},
        {"a looping link", root + "/loop-a", false, homeFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chooseDataFolder(c.unset ? nullptr : c.xdg.c_str(), home.c_str()), c.wanted);
        EXPECT_TRUE(fs::is_directory(c.wanted));
    }
    EXPECT_FALSE(fs::exists(root + "/nowhere")) << "nothing made through a dangling link";
    // No usable folder at all: none, rather than the working folder.
    EXPECT_EQ(chooseDataFolder(tooLong.c_str(), (root + "/a-file").c_str()), "");
    EXPECT_EQ(chooseDataFolder(nullptr, nullptr), "");
}

TEST_F(KeepingRecordsTest, WithoutADataFolderNothingIsReadOrWritten) {
    const Bytes records = playersRecords();
    const std::vector<std::string> before = entriesOf(".");
    const ChildRun run = inChild([] {
        turnFilesOff();
        loadRecords();
        if (entryAt(Casual, 1).name != namePlaceholder) return 2; // the working folder's file was read
        ++game.lifetimeTally[0];
        saveRecords();
        advanceLevel();
        generateLevel();
        saveGame();
        return 0;
    });
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(entriesOf("."), before);
    EXPECT_EQ(readBytes(recordsFileName), records);
}

// --- the real game -------------------------------------------------------------

struct Game {
    pid_t pid = -1;
    std::string errFile;
};

// The game binary in `dir` on SDL's offscreen driver, its stderr to a file.
Game startGame(const std::string& dir, const std::string& errFile, rlim_t fileLimit = RLIM_INFINITY) {
    Game g{::fork(), errFile};
    if (g.pid == 0) {
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(err, 2);
        if (::chdir(dir.c_str()) != 0) _exit(126);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const rlimit limit{fileLimit, fileLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execl(SW_GAME_BINARY, SW_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    return g;
}

// Polls `ready` every 20 ms until it holds or the process ends or a minute
// has gone; the exit status when it ended, else -1.
int waitFor(pid_t pid, const std::function<bool()>& ready, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return 1;
        if (ready()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Ends a game the way the window manager would, and returns its exit code
// (-1 when a signal ended it).
int endGame(pid_t pid) {
    int status = 0;
    if (waitFor(
            pid, [pid] { return catchesSigterm(pid); }, status) == 0) {
        ::kill(pid, SIGTERM);
        if (waitFor(
                pid, [] { return false; }, status) != 1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string textOf(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string gameFolder(const std::string& name) {
    std::string dir = scratchDir(name);
    const fs::path run = SW_RUN_DIR;
    for (const char* sub : {"GRAPHICS", "SOUNDS"}) fs::create_directory_symlink(run / sub, fs::path(dir) / sub);
    return dir;
}

TEST(RealGameTest, ASecondGameInTheSameFolderEndsAtOnceAndTouchesNothing) {
    const std::string dir = gameFolder("two_games");
    const std::string logs = scratchDir("logs");
    const Game first = startGame(dir, logs + "/first.txt");
    int status = 0;
    // The first game has started once it has written its records.
    const int started = waitFor(
        first.pid, [&] { return fileSize(dir + "/highscores.dat") == 388; }, status);
    ASSERT_EQ(started, 0) << "the first game did not start: " << textOf(first.errFile);

    auto snapshot = [&] {
        std::vector<std::pair<std::string, int64_t>> files;
        for (const auto& e : fs::directory_iterator(dir)) {
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            files.emplace_back(e.path().filename().string(),
                               static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = snapshot();
    const Bytes records = readBytes(dir + "/highscores.dat");

    const Game second = startGame(dir, logs + "/second.txt");
    const int ended = waitFor(
        second.pid, [] { return false; }, status);
    if (ended != 1) {
        ::kill(second.pid, SIGKILL);
        ::waitpid(second.pid, &status, 0);
    }
    EXPECT_EQ(ended, 1) << "the second game kept running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string said = textOf(second.errFile);
    EXPECT_NE(said.find("another game is already running"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(readBytes(dir + "/highscores.dat"), records);

    EXPECT_EQ(endGame(first.pid), 0);
}

// A file size limit makes a write fail as a full disk does, and the game goes on.
TEST(RealGameTest, AFileSizeLimitDoesNotEndTheGame) {
    const std::string dir = gameFolder("file_limit");
    const std::string logs = scratchDir("logs");
    const Game g = startGame(dir, logs + "/err.txt", 100); // the records file takes 388 bytes
    EXPECT_EQ(endGame(g.pid), 0) << textOf(g.errFile);
    const std::string said = textOf(g.errFile);
    EXPECT_NE(said.find("highscores.dat: cannot be saved"), std::string::npos) << said;
    for (const std::string& name : entriesOf(dir))
        EXPECT_EQ(name.find("highscores.dat"), std::string::npos) << name << " left behind";
}

} // namespace
} // namespace sw::test
