// A write of the records file or of a save that is cut short — the process
// killed at any system call, or the disk full — leaves the complete old file
// or the complete new one, never a mix.
#include "levels/generate.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "tests/records_support.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace sw::test {
namespace {

enum class Run { Killed, Finished, NotTraced };

// Runs `write` in a child that this process traces, and kills it with SIGKILL
// at its `stops`-th system-call stop (each call stops on entry and on exit).
Run killAtStop(int stops, const std::function<void()>& write) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
        raise(SIGSTOP);
        write();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return Run::NotTraced;
    for (int i = 0; i < stops; ++i) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) return Run::Finished;
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return Run::Killed;
}

std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void killAtEveryStop(const std::string& path, const Bytes& oldBytes, const Bytes& newBytes,
                     const std::function<void()>& write) {
    ASSERT_NE(oldBytes, newBytes);
    int keptOld = 0, madeNew = 0;
    for (int stops = 0;; ++stops) {
        ASSERT_LT(stops, 20000) << "the write never finished";
        writeBytes(path, oldBytes);
        const Run run = killAtStop(stops, write);
        ASSERT_NE(run, Run::NotTraced) << "this machine does not allow tracing a child";
        const Bytes now = readBytes(path);
        if (run == Run::Finished) {
            EXPECT_EQ(now, newBytes) << "an uninterrupted write";
            break;
        }
        if (now == oldBytes)
            ++keptOld;
        else if (now == newBytes)
            ++madeNew;
        else
            ADD_FAILURE() << "killed at stop " << stops << ": " << now.size() << " bytes, neither file";
    }
    // Killed before the new file was in place, and after.
    EXPECT_GT(keptOld, 4);
    EXPECT_GT(madeNew, 0);
}

class InterruptedWriteTest : public RecordsTest {};

TEST_F(InterruptedWriteTest, RecordsFileIsOldOrNewAtEveryKill) {
    game.lifetimeTally = {1, 2, 3, 4};
    saveRecords();
    const Bytes oldBytes = readBytes(recordsFileName);
    game.lifetimeTally = {5, 6, 7, 8};
    for (LadderEntry& e : ladder) e.name = "Captain " + std::to_string(e.rank);
    saveRecords();
    const Bytes newBytes = readBytes(recordsFileName);
    killAtEveryStop(recordsFileName, oldBytes, newBytes, [] { saveRecords(); });
}

TEST_F(InterruptedWriteTest, SaveFileIsOldOrNewAtEveryKill) {
    const std::string& path = saveFileNames[Casual];
    game.playerName = "Anne";
    game.levelSize = {0, 50, 50, 50, 50};
    game.levelKind = Island;
    generateLevel();
    writeSaveFile(path);
    const Bytes oldBytes = readBytes(path);
    // A large level takes several writes of the buffer.
    game.levelSize = {0, 1000, 1000, 1000, 1000};
    game.levelKind = Crypt;
    generateLevel();
    writeSaveFile(path);
    const Bytes newBytes = readBytes(path);
    ASSERT_GT(newBytes.size(), 3 * 4096u);
    killAtEveryStop(path, oldBytes, newBytes, [&] { writeSaveFile(path); });
}

// The disk fills up part-way (the file size limit stands in for it): the old
// file stays and nothing is left beside it.
TEST_F(InterruptedWriteTest, AFullDiskKeepsTheOldFile) {
    game.lifetimeTally = {1, 2, 3, 4};
    saveRecords();
    const Bytes oldRecords = readBytes(recordsFileName);
    game.levelSize = {0, 1000, 1000, 1000, 1000};
    game.levelKind = Forest;
    generateLevel();
    writeSaveFile(saveFileNames[Survival]);
    const Bytes oldSave = readBytes(saveFileNames[Survival]);
    // Both new files are longer than the old ones, so every limit below cuts them.
    game.lifetimeTally = {9, 9, 9, 9};
    ladder.back().name = "Someone else";
    game.playerName = "Someone else";
    const std::vector<std::string> before = folderEntries(".");

    struct Case {
        const char* what;
        std::string path;
        Bytes old;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"records", recordsFileName, oldRecords, [] { saveRecords(); }},
        {"save", saveFileNames[Survival], oldSave, [] { writeSaveFile(saveFileNames[Survival]); }},
    };
    for (const Case& c : cases)
        for (rlim_t room : {rlim_t{0}, rlim_t{1}, rlim_t{100}, rlim_t{c.old.size() / 2}, rlim_t{c.old.size() - 1}}) {
            SCOPED_TRACE(std::string(c.what) + " with room for " + std::to_string(room) + " bytes");
            writeBytes(c.path, c.old);
            const pid_t pid = fork();
            if (pid == 0) {
                signal(SIGXFSZ, SIG_IGN); // writes past the limit fail instead
                const rlimit limit{room, room};
                setrlimit(RLIMIT_FSIZE, &limit);
                c.write();
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(readBytes(c.path), c.old);
            EXPECT_EQ(folderEntries("."), before);
        }
}

} // namespace
} // namespace sw::test
