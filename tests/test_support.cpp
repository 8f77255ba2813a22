#include "tests/test_support.h"

#include "platform/random.h"
#include "records/ladder.h"

#include <filesystem>

namespace sw::test {

void HeadlessTest::SetUp() {
    hp = std::make_unique<HeadlessPlatform>();
    setPlatform(hp.get());
    resetWorld();
    buildFreshLadder();
    seedRandom(12345);
}

void HeadlessTest::TearDown() { setPlatform(nullptr); }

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

} // namespace sw::test
