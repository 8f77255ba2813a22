// The presentation keys and start choices of the SDL platform, driven by
// key events put straight into SDL's queue on the offscreen driver.
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Key {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod = 0;
    bool repeat = false;
};

void push(const Key& k, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = k.repeat;
    e.key.keysym.scancode = k.scancode;
    e.key.keysym.sym = k.sym;
    e.key.keysym.mod = k.mod;
    SDL_PushEvent(&e);
}

void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

struct Screens : ::testing::Test {
    std::vector<std::pair<bool, int>> told;
    std::unique_ptr<sw::SdlPlatform> open(sw::SdlOptions options = {}) {
        options.paceFlips = false;
        options.presentationChanged = [this](bool fullscreen, int scale) { told.emplace_back(fullscreen, scale); };
        auto sdl = std::make_unique<sw::SdlPlatform>(options);
        EXPECT_TRUE(sdl->startKeyboard() && sdl->startSprites() && sdl->openWindow(1024, 768, "screens"));
        return sdl;
    }
};

TEST_F(Screens, ToggleKeysFireOnAFreshPressOnly) {
    struct Case {
        const char* what;
        Key key;
        bool toggles;
    } cases[] = {
        {"F11", {SDL_SCANCODE_F11, SDLK_F11}, true},
        {"F11 held, repeating", {SDL_SCANCODE_F11, SDLK_F11, 0, true}, false},
        {"Alt+Return", {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}, true},
        {"right Alt+Return", {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT}, true},
        {"Return repeating while Alt is down", {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true}, false},
        {"Return alone", {SDL_SCANCODE_RETURN, SDLK_RETURN}, false},
        {"Alt+Space", {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LALT}, false},
    };
    auto sdl = open();
    for (const Case& c : cases) {
        const bool before = sdl->isFullscreen();
        told.clear();
        push(c.key);
        push(c.key, false);
        sdl->pollKeyboard();
        EXPECT_EQ(sdl->isFullscreen(), before != c.toggles) << c.what;
        if (c.toggles) {
            ASSERT_EQ(told.size(), 1u) << c.what;
            EXPECT_EQ(told[0].first, sdl->isFullscreen()) << c.what;
        } else {
            EXPECT_TRUE(told.empty()) << c.what;
        }
    }
}

TEST_F(Screens, TheCommandLineOverridesTheSettingsForTheRun) {
    struct Case {
        bool saved;
        int override;
        bool fullscreen;
    } cases[] = {{false, -1, false}, {true, -1, true}, {true, 0, false}, {false, 1, true}};
    for (const Case& c : cases) {
        sw::SdlOptions options;
        options.fullscreen = c.saved;
        options.fullscreenOverride = c.override;
        auto sdl = open(options);
        EXPECT_EQ(sdl->isFullscreen(), c.fullscreen) << "saved " << c.saved << ", override " << c.override;
        EXPECT_EQ((SDL_GetWindowFlags(sdl->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
                  c.fullscreen);
        EXPECT_TRUE(told.empty()) << "a start choice is not a change to write down";
    }
}

TEST_F(Screens, ScaleKeysTypeNothing) {
    auto sdl = open();
    push({SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LCTRL});
    pushText("=");
    push({SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LCTRL});
    pushText("-");
    pushText("a");
    EXPECT_EQ(sdl->typedText(), "a");
    EXPECT_EQ(sdl->windowScale(), 1) << "the offscreen display has room for 1 x only";
}

// The colour of a window surface pixel.
sw::Rgb surfacePixel(SDL_Window* window, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {1, 2, 3};
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    Uint32 v = 0;
    std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    sw::Rgb c{};
    SDL_GetRGB(v, s->format, &c.r, &c.g, &c.b);
    return c;
}

TEST_F(Screens, ScaledPresentsFillTheSurfaceAndUnchangedFramesStaySkipped) {
    auto sdl = open();
    const sw::Rgb red{200, 0, 0}, green{0, 200, 0}, black{0, 0, 0};
    auto drawFrame = [&] {
        sdl->clearScreen(red);
        sdl->fillRect(10, 20, 30, 40, green); // 10..39 x 20..59
        sdl->flip();
    };
    struct Case {
        int w, h;
        int x, y, n; // where the picture lies, and its scale
    } cases[] = {{2048, 1536, 0, 0, 2}, {1920, 1080, 448, 156, 1}, {1024, 768, 0, 0, 1}, {996, 747, 0, 0, 0}};
    for (const Case& c : cases) {
        SDL_SetWindowSize(sdl->window(), c.w, c.h);
        SDL_PumpEvents();
        const int64_t before = sdl->presentedFrames();
        drawFrame();
        ASSERT_EQ(sdl->presentedFrames(), before + 1) << c.w << "x" << c.h << ": a new surface is presented";
        drawFrame();
        EXPECT_EQ(sdl->presentedFrames(), before + 1) << c.w << "x" << c.h << ": the same frame again is skipped";
        if (c.n == 0) {
            // Below 1 x: well inside the green box and well outside it.
            EXPECT_EQ(surfacePixel(sdl->window(), 24, 38), green);
            EXPECT_EQ(surfacePixel(sdl->window(), 60, 38), red);
            EXPECT_EQ(surfacePixel(sdl->window(), c.w - 1, c.h - 1), red) << "no bar: the picture fills it";
            continue;
        }
        const int n = c.n;
        EXPECT_EQ(surfacePixel(sdl->window(), c.x + 10 * n, c.y + 20 * n), green) << c.w << "x" << c.h;
        EXPECT_EQ(surfacePixel(sdl->window(), c.x + 10 * n - 1, c.y + 20 * n), red) << c.w << "x" << c.h;
        EXPECT_EQ(surfacePixel(sdl->window(), c.x + 40 * n - 1, c.y + 60 * n - 1), green) << c.w << "x" << c.h;
        EXPECT_EQ(surfacePixel(sdl->window(), c.x + 40 * n, c.y + 60 * n - 1), red) << c.w << "x" << c.h;
        EXPECT_EQ(surfacePixel(sdl->window(), c.x + 1024 * n - 1, c.y + 768 * n - 1), red) << c.w << "x" << c.h;
        if (c.x > 0) {
            EXPECT_EQ(surfacePixel(sdl->window(), c.x - 1, c.y), black) << "left bar";
            EXPECT_EQ(surfacePixel(sdl->window(), c.x + 1024 * n, c.y), black) << "right bar";
            EXPECT_EQ(surfacePixel(sdl->window(), c.x, c.y - 1), black) << "top bar";
            EXPECT_EQ(surfacePixel(sdl->window(), c.x, c.y + 768 * n), black) << "bottom bar";
        }
    }
}

} // namespace
