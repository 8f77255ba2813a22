// Frames whose drawing equals what is on screen are neither rasterised nor
// presented. What a player sees must not change: a scripted minute of play
// (Foes wiggling, a shake, a hurt flash, a step, a message box wait) is run
// on the SDL offscreen window with and without the skip, and the window's
// pixels after every flip must match.
#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "dialogs/text_blocks.h"
#include "levels/catalogue.h"
#include "levels/enter_level.h"
#include "levels/world_model.h"
#include "platform/random.h"
#include "platform/sdl_platform.h"
#include "presentation/frame.h"
#include "presentation/map_view.h"
#include "shell/assets.h"
#include "shell/reset.h"
#include "tests/support/level_scene.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace sw::test {
namespace {

constexpr int frameMs = 16;
constexpr int playMs = 60'000;

uint64_t hashScreen(SDL_Window* window) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return 0;
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x + 8 <= s->w * s->format->BytesPerPixel; x += 8) {
            uint64_t w;
            std::memcpy(&w, row + x, 8);
            h = (h ^ w) * 0x100000001b3ull;
            h ^= h >> 29;
        }
    }
    return h;
}

struct Screens {
    std::vector<uint64_t> screens; // after every flip
    int64_t presented = 0, flips = 0, redrawnInPart = 0;
};

void playScriptedMinute(bool skip, Screens& run) {
    SdlOptions options;
    options.paceFlips = false;
    options.skipUnchangedFrames = skip;
    options.assetDir = SW_RUN_DIR;
    options.fixedFlipMs = frameMs;
    SdlPlatform sdl(options);
    setPlatform(&sdl);
    seedRandom(20261218);
    resetAllGlobals();
    createFonts();
    ASSERT_TRUE(sdl.startKeyboard() && sdl.startSprites());
    ASSERT_TRUE(sdl.openWindow(1024, 768, windowTitle));
    loadAssets();
    ASSERT_TRUE(support::enterForestWithFoes());

    auto frame = [&] {
        renderFrame();
        sdl.flip();
        run.screens.push_back(hashScreen(sdl.window()));
    };
    for (int t = 0; t < playMs; t += frameMs) {
        const int second = t / 1000;
        if (t % 1000 == 0) {
            if (second == 10) game.shakeMs = 1;
            if (second == 20) game.hurtFlashMs = 1;
            if (second == 30) {
                // A step: the view scrolls and new cells are seen.
                for (Entity& e : entities)
                    if (e.kind == Player) ++e.x;
                buildBlockGrid();
                markSeen();
            }
            if (second == 40) {
                // A message box over running frames, as every wait shows one.
                loadTextBlock(TextBlock::introText);
                layoutMessageBox(font22, themeLight[Forest], themeDark[Forest], themeDark[Forest]);
                size_t before = run.screens.size();
                timedWait(2000);
                run.screens.resize(before); // its own flips are counted below
                run.screens.push_back(hashScreen(sdl.window()));
            }
        }
        frame();
    }
    run.presented = sdl.presentedFrames();
    run.flips = sdl.flips();
    run.redrawnInPart = sdl.redrawnInPart();
    sdl.shutdown();
    setPlatform(nullptr);
}

TEST(FrameSkip, SkippingChangesNoPresentedImage) {
    Screens drawn, skipped;
    ASSERT_NO_FATAL_FAILURE(playScriptedMinute(false, drawn));
    ASSERT_NO_FATAL_FAILURE(playScriptedMinute(true, skipped));

    EXPECT_EQ(drawn.presented, drawn.flips) << "without the skip every flip presents";
    EXPECT_EQ(skipped.flips, drawn.flips);
    // Foes wiggle every 300 ms or so: most of the 16 ms frames repeat the one before.
    EXPECT_LT(skipped.presented * 4, skipped.flips);
    EXPECT_GT(skipped.presented, playMs / 400) << "every wiggle is shown";
    // Most of what is shown is a wiggle, drawn again only round the Foe, so
    // the pixels below are those of frames redrawn in part.
    EXPECT_EQ(drawn.redrawnInPart, 0);
    EXPECT_GT(skipped.redrawnInPart * 2, skipped.presented);

    ASSERT_EQ(skipped.screens.size(), drawn.screens.size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < drawn.screens.size(); ++i)
        if (drawn.screens[i] != skipped.screens[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first at frame " << first;
}

// A frame that changes a few drawings is redrawn only round them, where
// they were and where they are: each change below must leave the window as
// drawing the whole frame does, and must take that path.
TEST(FrameSkip, AFrameRedrawnInPartLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(Platform&, Sprite, int step)> draw; // after the clear
    };
    const Case cases[] = {
        {"a box moves",
         [](Platform& p, Sprite, int step) {
             p.fillRect(100 + 60 * step, 100, 50, 40, {9, 99, 9});
         }},
        {"a box becomes a smaller outline",
         [](Platform& p, Sprite, int step) {
             if (step == 0)
                 p.fillRect(300, 200, 90, 70, {200, 9, 9});
             else
                 p.outlineRect(310, 210, 30, 20, {200, 9, 9});
         }},
        {"a sprite turns",
         [](Platform& p, Sprite s, int step) {
             p.setRotation(s, step == 0 ? 0 : 33);
             p.drawKeyed(s, 500, 300, 255);
         }},
        {"a sprite moves under a box",
         [](Platform& p, Sprite s, int step) {
             p.drawOpaque(s, 600 + 30 * step, 500);
             p.fillRect(610, 490, 40, 40, {9, 9, 200});
         }},
        {"a text gets shorter",
         [](Platform& p, Sprite, int step) {
             p.drawText(0, 40, 600, step == 0 ? "a much longer line" : "ab", {250, 250, 250});
         }},
    };
    for (const Case& c : cases) {
        uint64_t shown[2][2] = {};
        for (bool skip : {false, true}) {
            SdlOptions options;
            options.paceFlips = false;
            options.skipUnchangedFrames = skip;
            options.fixedFlipMs = frameMs;
            SdlPlatform sdl(options);
            ASSERT_TRUE(sdl.startKeyboard() && sdl.startSprites());
            ASSERT_TRUE(sdl.openWindow(1024, 768, "redrawn in part"));
            const Sprite sprite = sdl.createSprite(60, 20);
            ASSERT_TRUE(sdl.setTarget(sprite));
            sdl.fillRect(5, 2, 50, 16, {180, 120, 40});
            sdl.setTarget(0);
            for (int step = 0; step < 2; ++step) {
                sdl.clearScreen({30, 40, 50});
                c.draw(sdl, sprite, step);
                sdl.flip();
                shown[skip][step] = hashScreen(sdl.window());
            }
            EXPECT_EQ(sdl.redrawnInPart(), skip ? 1 : 0) << c.name;
            sdl.shutdown();
        }
        EXPECT_EQ(shown[1][0], shown[0][0]) << c.name;
        EXPECT_EQ(shown[1][1], shown[0][1]) << c.name;
    }
}

} // namespace
} // namespace sw::test
