// Sound on the SDL platform with the dummy device: effects load without a
// conversion (the mixer plays their own format), loops stream from their
// files and keep the controls the game uses on them.
#include "platform/sdl_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sw::test {
namespace {

// Bytes in the "data" chunk of a RIFF WAVE file; -1 when there is none.
int64_t wavDataBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    char riff[12];
    if (!f.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return -1;
    char header[8];
    while (f.read(header, 8)) {
        uint32_t size;
        std::memcpy(&size, header + 4, 4);
        if (std::memcmp(header, "data", 4) == 0) return size;
        f.seekg(size + (size & 1), std::ios::cur);
    }
    return -1;
}

class SdlSound : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1); // this machine may have no sound card
        SdlOptions options;
        options.paceFlips = false;
        options.assetDir = SW_RUN_DIR;
        sdl = std::make_unique<SdlPlatform>(options);
        ASSERT_TRUE(sdl->startSound());
    }
    std::unique_ptr<SdlPlatform> sdl;
};

TEST_F(SdlSound, EffectsLoadAsTheirFilesSamplesAndLoopsStream) {
    int effects = 0, loops = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SW_RUN_DIR) + "/SOUNDS")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        Sound s = sdl->loadSound("SOUNDS/" + name);
        ASSERT_TRUE(sdl->isLoaded(s));
        if (name.ends_with("Loop.wav")) {
            ++loops;
            EXPECT_TRUE(sdl->streamed(s));
        } else {
            ++effects;
            EXPECT_FALSE(sdl->streamed(s));
            // Any conversion (channels, rate, sample format) would change the length.
            EXPECT_EQ(sdl->effectBytes(s), wavDataBytes(entry.path().string()));
        }
    }
    EXPECT_EQ(effects, 29);
    EXPECT_EQ(loops, 4);
}

TEST_F(SdlSound, LoopsPlayLoopedWithVolumeStopAndFade) {
    Sound island = sdl->loadSound("SOUNDS/ahoiLoop.wav");
    Sound sad = sdl->loadSound("SOUNDS/sadLoop.wav");
    ASSERT_TRUE(sdl->streamed(island) && sdl->streamed(sad));

    sdl->playLooped(island, 33);
    EXPECT_TRUE(sdl->channelPlaying(island));
    EXPECT_EQ(sdl->channelVolume(island), 42);
    // The fade of leaving a game: the volume stepped down to 0, then a stop.
    for (int v = 33; v >= 0; --v) {
        sdl->setVolume(island, v);
        EXPECT_EQ(sdl->channelVolume(island), (v * 128 + 50) / 100);
    }
    EXPECT_TRUE(sdl->channelPlaying(island));
    sdl->stop(island);
    EXPECT_FALSE(sdl->channelPlaying(island));

    // One loop at a time: starting the next replaces it, and stopping the
    // one that no longer plays leaves the new one alone.
    sdl->playLooped(island, 33);
    sdl->playLooped(sad, 75);
    EXPECT_FALSE(sdl->channelPlaying(island));
    EXPECT_TRUE(sdl->channelPlaying(sad));
    sdl->stop(island);
    sdl->setVolume(island, 10);
    EXPECT_TRUE(sdl->channelPlaying(sad));
    EXPECT_EQ(sdl->channelVolume(sad), 96);

    sdl->freeAllSounds();
    EXPECT_FALSE(sdl->isLoaded(sad));
    EXPECT_FALSE(sdl->channelPlaying(sad));
}

} // namespace
} // namespace sw::test
