#include "records/settings.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using sw::Settings;

TEST(Settings, ParsesWhatItWritesAndRefusesWhatItDoesNot) {
    const Settings chosen{true, 3, true};
    EXPECT_EQ(sw::parseSettings(sw::formatSettings(chosen)), chosen);
    EXPECT_EQ(sw::parseSettings(sw::formatSettings(Settings{})), Settings{});

    struct Case {
        const char* text;
        Settings expected;
    };
    const Case cases[] = {
        {"", Settings{}},
        {"mute 1\n", Settings{false, 0, true}},
        {"# a note\nscale 2\n", Settings{false, 2, false}},
        {"fullscreen 1\nscale 9\n", Settings{}}, // one bad value spoils the whole file
        {"fullscreen 2\n", Settings{}},
        {"volume 3\nmute 1\n", Settings{}},
        {"mute 1 extra\n", Settings{}},
        {"scale -1\n", Settings{}},
        {"scale x\n", Settings{}},
    };
    for (const Case& c : cases) EXPECT_EQ(sw::parseSettings(c.text), c.expected) << c.text;
}

// Runs in a working folder of its own.
class SettingsFile : public sw::test::HeadlessTest {};

TEST_F(SettingsFile, SavedFileLoadsBackAndAMissingOrHugeOneIsTheDefaults) {
    EXPECT_EQ(sw::loadSettings(), Settings{});
    const Settings chosen{true, 2, false};
    ASSERT_TRUE(sw::saveSettings(chosen));
    EXPECT_EQ(sw::loadSettings(), chosen);

    std::ofstream(sw::settingsFileName) << std::string(10000, '#');
    EXPECT_EQ(sw::loadSettings(), Settings{});
}

} // namespace
