// Shared fixture: a fresh world model on a headless platform with a seeded
// random generator, and the helpers the golden tests share.
#pragma once
#include "levels/world_model.h"
#include "platform/headless_platform.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>
#include <string>

namespace sw::test {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<HeadlessPlatform> hp;

private:
    std::string previousFolder_;
};

// A fresh, empty folder under the build tree for one test.
std::string scratchDir(const std::string& name);

// Golden files live in the source tree. With SW_UPDATE_GOLDEN=1 in the
// environment the golden tests rewrite them instead of comparing.
std::string goldenPath(const std::string& name);
bool updatingGolden();

// True once the process has a handler for SIGTERM (the game installs one
// while starting), so the signal is not sent before the game can take it.
bool catchesSigterm(pid_t pid);

// Runs a shell command; its exit code, or -1 when it did not exit normally.
int runCommand(const std::string& command);

} // namespace sw::test
