#include "tests/test_support.h"

#include "platform/random.h"
#include "shell/reset.h"

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <filesystem>

namespace sw::test {

void HeadlessTest::SetUp() {
    // Whatever the game writes where it runs (records, saves) stays in this
    // test's own folder, never in one that other tests read.
    previousFolder_ = std::filesystem::current_path().string();
    std::filesystem::current_path(scratchDir("cwd"));
    hp = std::make_unique<HeadlessPlatform>();
    setPlatform(hp.get());
    resetAllGlobals();
    seedRandom(12345);
}

void HeadlessTest::TearDown() {
    setPlatform(nullptr);
    std::filesystem::current_path(previousFolder_);
}

std::string scratchDir(const std::string& name) {
    namespace fs = std::filesystem;
    // Per test, since ctest runs tests side by side in separate processes.
    fs::path p = fs::path(SW_BINARY_DIR) / "scratch";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        p /= std::string(info->test_suite_name()) + "." + info->name();
    p /= name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::string goldenPath(const std::string& name) { return std::string(SW_SOURCE_DIR) + "/tests/golden/" + name; }

bool updatingGolden() {
    const char* v = std::getenv("SW_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

bool catchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
    return false;
}

int runCommand(const std::string& command) {
    int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sw::test
