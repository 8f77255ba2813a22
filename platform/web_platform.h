// The Platform in a browser tab, built with emscripten: the same CPU pixel
// pipeline as the desktop, the back buffer put into a <canvas>, keys and the
// mouse from the page's events, sound through Web Audio and text through a
// TrueType rasteriser compiled in. The game's blocking loops stay as they are:
// flips, pauses and event waits hand the tab back to the browser (ASYNCIFY)
// until the next animation frame or the end of the wait. No emscripten header
// leaks out of here.
#pragma once
#include "platform/key_latch.h"
#include "platform/pixels.h"
#include "platform/platform.h"
#include "platform/text_cache.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sw {

struct WebOptions {
    std::string assetDir = "/assets"; // where relative asset paths are read from
};

class WebPlatform final : public Platform {
public:
    explicit WebPlatform(const WebOptions& options = {});
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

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
    void freeAllSounds() override;

    int32_t clock() override;
    void pause(int ms) override;

    bool saveScreenPng(const std::string& path) override;

    // Frames put on the canvas so far.
    int64_t framesShown() const { return framesShown_; }

private:
    struct SpriteData {
        pixels::Buffer image;
        uint32_t key = 0;
        int angle = 0;
    };
    struct Face; // a parsed TrueType file
    struct FontData {
        Face* face = nullptr; // null: the built-in font
        int em = 0;
        bool bold = false;  // asked for
        bool smear = false; // bold drawn by doubling strokes: the file has no bold face
        float scale = 0;    // font units to pixels
        int ascent = 0, height = 0;
    };

    SpriteData* spriteData(Sprite s);
    Sprite addSprite(pixels::Buffer image);
    pixels::Buffer* targetBuffer();
    std::string assetPath(const std::string& path) const;
    Face* openFace(const std::string& path);
    FontData makeFont(int em, bool bold, bool useRegistered);
    const FontData& fontData(Font f);
    const TextImage* textImage(Font f, const std::string& utf8);
    TextImage renderText(const FontData& font, const std::string& utf8) const;
    TextImage builtInText(const FontData& font, const std::string& utf8) const;
    void takeInput();
    void closeFonts();

    WebOptions options_;
    bool open_ = false;
    bool soundOn_ = false;
    pixels::Buffer back_;
    std::vector<uint8_t> rgba_; // the frame as the canvas takes it
    int64_t framesShown_ = 0;

    std::vector<std::unique_ptr<SpriteData>> sprites_; // handle n at n - 1; never reused
    Sprite target_ = 0;

    std::string fontPath_; // registered file, "" for none
    std::unordered_map<std::string, std::unique_ptr<Face>> faces_;
    std::vector<FontData> fonts_; // handle n at n - 1
    FontData defaultFont_;
    bool defaultFontMade_ = false;
    TextCache textCache_;

    std::array<uint8_t, 256> keys_{}; // by the game's scan codes, as of the last poll
    KeyLatch latch_;
    std::string text_;

    int sounds_ = 0; // handles given out; the samples live on the page

    bool clockStarted_ = false;
    double clockOrigin_ = 0;
};

std::unique_ptr<WebPlatform> makeWebPlatform(const WebOptions& options = {});

// The page around the game.
// Mounts the browser-kept data folder at `folder`, fills it from the
// browser's store, waits for that, and makes it the working folder. Every
// later change to a file in it reaches the store before the next frame.
bool webMountDataFolder(const std::string& folder);
// When the page is being hidden for good (a closed tab, a reload), it calls
// the program's exported swPageHide(), outside any frame, then puts the data
// folder into the browser's store.
// The state the page reports for scripts and tests: window.swState.
void webReportState(const std::string& state);
// The program has ended: the page offers to play again.
void webShowPlayAgain();

} // namespace sw
