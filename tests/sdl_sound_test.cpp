// Sound on the SDL platform with the dummy device: effects load without a
// conversion (the mixer plays their own format), loops stream from their
// files and keep the controls the game uses on them.
#include "platform/sdl_platform.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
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

// What the mixer sends to the device, caught after all mixing.
std::mutex heardLock;
std::vector<int16_t> heard;

void catchMix(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> lock(heardLock);
    const auto* s = reinterpret_cast<const int16_t*>(stream);
    heard.insert(heard.end(), s, s + len / 2);
}

// The 16-bit samples of a WAV file's data chunk.
std::vector<int16_t> wavSamples(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const int64_t bytes = wavDataBytes(path);
    std::vector<int16_t> out(size_t(std::max<int64_t>(bytes, 0)) / 2);
    if (!out.empty()) std::memcpy(out.data(), d.data() + (d.size() - size_t(bytes)), out.size() * 2);
    return out;
}

TEST_F(SdlSound, ALoopFadesInWhenItStarts) {
    // This loop's first sample is far from zero: started at full volume it
    // would click.
    const std::string file = std::string(SW_RUN_DIR) + "/SOUNDS/mysteryLoop.wav";
    const std::vector<int16_t> loop = wavSamples(file);
    ASSERT_GT(loop.size(), 44100u);
    ASSERT_GT(std::abs(int(loop[0])), 1000);
    Sound forest = sdl->loadSound("SOUNDS/mysteryLoop.wav");
    ASSERT_TRUE(sdl->streamed(forest));
    {
        std::lock_guard<std::mutex> lock(heardLock);
        heard.clear();
    }
    Mix_SetPostMix(catchMix, nullptr);
    sdl->playLooped(forest, 100);
    // Half a second of sound past its start; the dummy device plays in real
    // time, however slowly this machine runs.
    std::vector<int16_t> got;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);;) {
        {
            std::lock_guard<std::mutex> lock(heardLock);
            auto start = std::find_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; });
            if (heard.end() - start > 22050) {
                got.assign(start, heard.end());
                break;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Mix_SetPostMix(nullptr, nullptr);
    ASSERT_GT(got.size(), 22050u) << "the mixer never played the loop";
    // The start: a fraction of the file's level, not a step to all of it.
    EXPECT_LE(std::abs(int(got[0])), std::abs(int(loop[0])) / 4);
    // A quarter of a second in: the file itself, at full volume.
    for (size_t i = 11025; i < 11025 + 256; ++i) ASSERT_NEAR(got[i], loop[i], 1) << "sample " << i;
}

} // namespace
} // namespace sw::test
