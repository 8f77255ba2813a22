// Shared fixture: a fresh world model on a headless platform with a seeded
// random generator.
#pragma once
#include "levels/world_model.h"
#include "platform/headless_platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sw::test {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<HeadlessPlatform> hp;
};

// A fresh, empty folder under the build tree for one test.
std::string scratchDir(const std::string& name);

} // namespace sw::test
