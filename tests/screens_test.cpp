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

} // namespace
