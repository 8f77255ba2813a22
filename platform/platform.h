// The services the game needs from its runtime. Game code talks only to this
// interface; the SDL implementation and the headless test double live beside it.
#pragma once
#include <cstdint>
#include <string>

namespace sw {

using Sprite = int32_t; // 0 is the empty handle: drawing it does nothing
using Sound = int32_t;  // 0 is the empty handle: playing it does nothing
using Font = int32_t;   // 0 is the default font

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

enum class WindowEvent { None, CloseWindow, LeftButtonReleased, Other };

// Scan codes the game asks by.
enum Key : int {
    KeyEscape = 1,
    KeyBackspace = 14,
    KeyReturn = 28,
    KeySpace = 57,
    KeyUp = 200,
    KeyLeft = 203,
    KeyRight = 205,
    KeyDown = 208,
};

class Platform {
public:
    virtual ~Platform() = default;

    // Start-up and the window.
    virtual bool startKeyboard() = 0;
    virtual bool startSprites() = 0;
    virtual bool startSound() = 0; // failure leaves the game silent
    virtual bool openWindow(int width, int height, const std::string& title) = 0;
    virtual void shutdown() = 0;

    // Screen.
    virtual void clearScreen(Rgb colour) = 0;
    virtual void flip() = 0; // waits for the display's refresh (or paces itself)

    // Sprites. Transparency is by colour key, pure black unless set otherwise.
    virtual Sprite loadSprite(const std::string& path) = 0;
    virtual Sprite createSprite(int width, int height) = 0; // filled black
    virtual void setColourKey(Sprite s, Rgb key) = 0;
    virtual void setRotation(Sprite s, int degrees) = 0; // absolute, clockwise
    virtual void drawOpaque(Sprite s, int x, int y) = 0;
    virtual void drawKeyed(Sprite s, int x, int y, int opacity = 255) = 0;
    virtual Sprite grabScreen(int x, int y, int width, int height) = 0; // black keyed out
    virtual int spriteWidth(Sprite s) = 0;
    virtual int spriteHeight(Sprite s) = 0;
    virtual void freeSprite(Sprite s) = 0;
    virtual void freeAllSprites() = 0;

    // 2D drawing goes to the current target: the back buffer (0) or a sprite.
    // Returns false when the target cannot be drawn on; drawing then goes nowhere.
    virtual bool setTarget(Sprite target) = 0;
    virtual void fillRect(int x, int y, int width, int height, Rgb colour) = 0;
    virtual void outlineRect(int x, int y, int width, int height, Rgb colour) = 0;
    virtual void drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) = 0;
    virtual int textWidth(Font f, const std::string& utf8) = 0;  // 0 for ""
    virtual int textHeight(Font f, const std::string& utf8) = 0; // 0 for ""

    // Fonts.
    virtual bool registerFont(const std::string& path) = 0;
    virtual Font createFont(int points, bool bold) = 0;

    // Keyboard: held/released by scan code with a per-key release latch.
    virtual void pollKeyboard() = 0;
    virtual bool keyHeld(int scanCode) = 0;
    virtual bool keyReleased(int scanCode) = 0;
    virtual std::string typedText() = 0; // since the previous request

    // Window events and the mouse.
    virtual WindowEvent nextEvent(int waitMs) = 0;
    virtual void mousePosition(int& x, int& y) = 0; // -1 outside the client area

    // Sound. Volumes are 0..100; v means 20*log10(v/100) dB.
    virtual Sound loadSound(const std::string& path) = 0;
    virtual void play(Sound s) = 0;                        // restarts
    virtual void playVoice(Sound s, int volume = 100) = 0; // overlapping copy
    virtual void playLooped(Sound s, int volume) = 0;
    virtual void setVolume(Sound s, int volume) = 0;
    virtual void stop(Sound s) = 0;
    virtual bool isLoaded(Sound s) = 0;
    virtual void freeAllSounds() = 0;

    // Clock: milliseconds since the first reading.
    virtual int32_t clock() = 0;
    virtual void pause(int ms) = 0;

    // Development aid: write the back buffer as a PNG.
    virtual bool saveScreenPng(const std::string& path) = 0;
};

// The platform the game runs on: whole run, set once at start (or by a test).
Platform& platform();
void setPlatform(Platform* p);

} // namespace sw
