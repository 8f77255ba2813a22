// The Platform on SDL2, SDL2_ttf and SDL2_mixer. Pixels never touch the GPU:
// everything is drawn by the CPU pipeline of pixels.h into the 1024 x 768
// screen, which the present scales onto the window surface. No SDL header
// leaks out of here.
#pragma once
#include "platform/key_latch.h"
#include "platform/platform.h"
#include "platform/text_cache.h"
#include "platform/pixels.h"
#include "platform/present_scale.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Window;
struct _SDL_GameController;
struct SDL_Surface;
struct _TTF_Font;
struct Mix_Chunk;
struct _Mix_Music;

namespace sw {

struct SdlOptions {
    bool paceFlips = true; // pace flips to the refresh rate where the driver does not
    // A frame whose draw commands equal those already on screen is neither
    // rasterised nor presented; the flip still keeps its pacing.
    bool skipUnchangedFrames = true;
    // Folder that relative asset paths (sprites, sounds, the font file) are
    // read from; "" is the working folder.
    std::string assetDir{};
    // Tests: a root prepended to the packaged fallback font paths and a
    // fontconfig file to search with instead of the system's, so a machine
    // without fonts can be staged.
    std::string fontRoot{};
    std::string fontconfigFile{};
    // Tests: when > 0 the clock stands still except that every flip moves it
    // on by this much, and nothing sleeps.
    int fixedFlipMs = 0;
    // The player's presentation choices from their last run, and the
    // command line's word on fullscreen for this one.
    bool fullscreen = false;
    int windowScale = 0;         // whole-number window scale; 0: 1 x
    int fullscreenOverride = -1; // -1 none, 0 windowed, 1 fullscreen
    // Told after the player toggles fullscreen or changes the window scale,
    // so that whoever keeps the choices can write them down.
    std::function<void(bool fullscreen, int windowScale)> presentationChanged{};
};

class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(const SdlOptions& options = {});
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    bool startKeyboard() override;
    bool startSprites() override;
    bool startSound() override;
    bool openWindow(int width, int height, const std::string& title) override;
    void shutdown() override;

    void clearScreen(Rgb colour) override;
    void flip() override;

    Sprite loadSprite(const std::string& path) override;
    Sprite createSprite(int width, int height) override;
    void setColourKey(Sprite s, Rgb key) override;
    void setRotation(Sprite s, int degrees) override;
    void drawOpaque(Sprite s, int x, int y) override;
    void drawKeyed(Sprite s, int x, int y, int opacity = 255) override;
    Sprite grabScreen(int x, int y, int width, int height) override;
    int spriteWidth(Sprite s) override;
    int spriteHeight(Sprite s) override;
    void freeSprite(Sprite s) override;
    void freeAllSprites() override;

    bool setTarget(Sprite target) override;
    void fillRect(int x, int y, int width, int height, Rgb colour) override;
    void outlineRect(int x, int y, int width, int height, Rgb colour) override;
    void drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) override;
    int textWidth(Font f, const std::string& utf8) override;
    // What the rendered texts kept for reuse take in bytes.
    size_t textCacheBytes() const;
    int textHeight(Font f, const std::string& utf8) override;

    bool registerFont(const std::string& path) override;
    Font createFont(int points, bool bold) override;

    void pollKeyboard() override;
    bool keyHeld(int scanCode) override;
    bool keyReleased(int scanCode) override;
    std::string typedText() override;

    WindowEvent nextEvent(int waitMs) override;
    void mousePosition(int& x, int& y) override;

    Sound loadSound(const std::string& path) override;
    void play(Sound s) override;
    void playVoice(Sound s, int volume = 100) override;
    void playLooped(Sound s, int volume) override;
    void setVolume(Sound s, int volume) override;
    void stop(Sound s) override;
    bool isLoaded(Sound s) override;
    void setMuted(bool muted) override;
    bool padInUse() override { return padInUse_; }
    void setPadPicker(bool on) override { padPicker_ = on; }
    void freeAllSounds() override;

    int32_t clock() override;
    void pause(int ms) override;

    bool saveScreenPng(const std::string& path) override;

    // --- for tests and benchmarks; the game never sees these ------------
    // A pixel of the back buffer (0) or of a sprite; false outside it.
    bool readPixel(Sprite target, int x, int y, Rgb& out);
    int verticalDpi();                            // of the logical screen: the display's over its pixel scale
    int fontEm(Font f) { return fontData(f).em; } // pixels the font was opened at
    int refreshRate() const { return refreshHz_; }
    SDL_Window* window() const { return window_; }
    // Mixer volume 0..128 of a sound's own channel, -1 when it has none.
    int channelVolume(Sound s) const;
    bool channelPlaying(Sound s) const;
    // Bytes of a loaded effect's samples; -1 for a streamed loop or no sound.
    int64_t effectBytes(Sound s) const;
    bool streamed(Sound s) const;
    // Frames flip() has rasterised and presented, and flips in all.
    int64_t presentedFrames() const { return presented_; }
    int64_t flips() const { return flips_; }
    // Of the presented frames, those redrawn only where they changed.
    int64_t redrawnInPart() const { return redrawnInPart_; }
    bool isFullscreen() const { return fullscreen_; }
    int windowScale() const { return windowScale_; }
    // Which of the fallbacks the fonts came from.
    enum class FontSource { File, Packaged, Fontconfig, BuiltIn };
    FontSource fontSource(Font f) { return fontData(f).source; }

private:
    struct SpriteData {
        pixels::Buffer image;
        uint32_t key = 0;
        int angle = 0;
        uint32_t version = 0; // bumped by every change of pixels or key
    };
    struct FontData {
        _TTF_Font* ttf = nullptr; // null: the built-in font
        int em = 0;               // pixel height of the em square
        bool bold = false;
        FontSource source = FontSource::BuiltIn;
    };
    // One drawing on the back buffer, as recorded for the frame. A blit's or
    // a text's w and h are its image's, so its reach is known later.
    struct DrawCommand {
        enum Op : uint8_t { Clear, Blit, Fill, Outline, Text } op = Clear;
        int x = 0, y = 0, w = 0, h = 0;
        uint32_t colour = 0;
        Sprite sprite = 0;
        uint32_t version = 0, key = 0;
        int angle = 0, opacity = 255;
        bool useKey = false;
        Font font = 0;
        std::string text{};
        bool operator==(const DrawCommand&) const = default;
    };
    struct SoundData {
        Mix_Chunk* chunk = nullptr;
        _Mix_Music* music = nullptr; // a loop, streamed from its file
        int channel = -1;            // reserved for play, playLooped, setVolume and stop
        int volume = 100;            // of a loop, kept while another one plays
    };

    bool startVideo();
    SpriteData* spriteData(Sprite s);
    Sprite addSprite(pixels::Buffer image);
    pixels::Buffer* targetBuffer();
    void drawSprite(Sprite s, int x, int y, bool useKey, int opacity);
    const FontData& fontData(Font f);
    const TextImage* textImage(Font f, const std::string& utf8);
    int measureText(Font f, const std::string& utf8);
    std::string visiblePart(Font f, int x, int width, const std::string& utf8);
    void takeKeyboardEvents();
    void refreshPads();
    void mergePads();
    void closePads();
    void absorbKeyboardEvent(const void* sdlEvent);
    static std::string releaseText(int scancode, int mod, const std::string& keptText);
    WindowEvent translateEvent(const void* sdlEvent);
    const SoundData* soundData(Sound s) const;
    void startMusic(Sound s, int volume, int loops);
    void closeFonts();
    std::string assetPath(const std::string& path) const;
    bool recording() const { return options_.skipUnchangedFrames && target_ == 0; }
    void record(DrawCommand c);
    void rasterise(const DrawCommand& c);
    void rasterise(const DrawCommand& c, const pixels::Area& within);
    void flushFrame();          // draws what the frame recorded so far into back_
    bool redrawChanges();       // the frame into back_ where it differs from shown_, if that can be done
    void touchSprite(Sprite s); // before a sprite's pixels or key change
    void present(const std::vector<pixels::Area>* changed); // null: anything may have changed
    void centreByFrame();
    void toggleFullscreen();
    void changeWindowScale(int step);
    void presentationChanged();
    TextImage builtInText(const FontData& font, const std::string& utf8) const;
    _TTF_Font* openFace(int em, bool bold, FontSource& source);

    SdlOptions options_;
    bool videoStarted_ = false;
    bool ttfStarted_ = false;
    bool audioOpen_ = false;
    int dpi_ = 0; // 0 until read

    SDL_Window* window_ = nullptr;
    SDL_Surface* backSurface_ = nullptr; // wraps back_ for presenting
    pixels::Buffer back_;
    int refreshHz_ = 60;
    std::chrono::steady_clock::time_point nextFlip_{};
    std::vector<DrawCommand> frame_; // since the last flip
    size_t rasterised_ = 0;          // of frame_, already in back_
    std::vector<DrawCommand> shown_; // of the frame on screen
    bool shownValid_ = false;
    bool backIsShown_ = false; // back_ holds exactly shown_ drawn
    std::vector<pixels::Area> changedAreas_;
    SDL_Surface* lastScreen_ = nullptr;
    int64_t presented_ = 0, flips_ = 0, redrawnInPart_ = 0;
    bool fullscreen_ = false;
    int windowScale_ = 0;    // of the window when not fullscreen; 0 when fitted to a small desktop
    int requestedScale_ = 0; // what the player asked for, kept while it cannot be had
    present::Tables scaleTables_;
    SDL_Surface* scaledSurface_ = nullptr; // for a window surface of another pixel format
    std::array<int, 2> lastScreenSize_{};
    bool barsStale_ = true;             // the bars round a scaled picture need painting
    int centreTries_ = 0;               // flips left to wait for the window manager's frame
    std::array<int, 4> centredFrame_{}; // the frame the window was last centred by
    int64_t fakeClock_ = 0;

    std::vector<std::unique_ptr<SpriteData>> sprites_; // handle n at n - 1; never reused
    Sprite target_ = 0;

    std::string fontPath_;        // registered file, "" for the default font
    std::vector<FontData> fonts_; // handle n at n - 1
    FontData defaultFont_;        // font 0
    bool defaultFontTried_ = false;
    bool builtInFontSaid_ = false;
    std::array<bool, 2> systemFacesTried_{}; // by bold
    std::string systemRegular_, systemBold_;
    TextCache textCache_;

    std::array<uint8_t, 512> keys_{}; // by SDL scancode, as of the last poll
    KeyLatch latch_;
    std::string text_;                        // released between the last two polls, until asked for
    std::string released_;                    // since the last poll
    std::array<std::string, 512> downText_{}; // by SDL scancode: the text its key-down gave
    int awaitingText_ = -1;                   // the key-down whose text may follow
    std::array<bool, 512> silent_{};          // by SDL scancode: a window key, whose release types nothing
    bool returnHidden_ = false;               // the Return of an Alt+Return, until it is up
    char pendingKeypadDigit_ = 0;
    bool padsStarted_ = false;
    std::vector<_SDL_GameController*> pads_;
    int padJoysticks_ = -1; // joysticks seen at the last look for pads
    bool padInUse_ = false;
    bool padPicker_ = false;

    std::vector<SoundData> sounds_; // handle n at n - 1
    Sound musicOwner_ = 0;          // the loop the music stream was last started with
    int channels_ = 0;
    int reserved_ = 0;

    bool clockStarted_ = false;
    std::chrono::steady_clock::time_point clockOrigin_{};
};

std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions& options = {});

} // namespace sw
