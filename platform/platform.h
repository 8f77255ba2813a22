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
    KeyTab = 15,
    KeyW = 17,
    KeyReturn = 28,
    KeyA = 30,
    KeyS = 31,
    KeyD = 32,
    KeyH = 35,
    KeyJ = 36,
    KeyK = 37,
    KeyL = 38,
    KeyLeftShift = 42,
    KeyM = 50,
    KeyRightShift = 54,
    KeySpace = 57,
    KeyPad8 = 72,
    KeyPad4 = 75,
    KeyPad6 = 77,
    KeyPad2 = 80,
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
    // Hands back an event that was taken but could not be acted on (a close
    // during a fight): the next nextEvent returns it at once. It is the
    // game's own, so a recording does not list it a second time.
    void keepEvent(WindowEvent e) { kept_ = e; }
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
    // Silences the mixed output only: sounds still load, start, loop and
    // stop, and every query answers as if they were heard.
    virtual void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // Pads. In use: a pad was the last thing the player touched. The picker
    // mode is the name entry's: there A and B mean nothing, Start is Return
    // and Back is Escape.
    virtual bool padInUse() { return false; }
    virtual void setPadPicker(bool) {}

    // Clock: milliseconds since the first reading.
    virtual int32_t clock() = 0;
    virtual void pause(int ms) = 0;

    // Development aid: write the back buffer as a PNG.
    virtual bool saveScreenPng(const std::string& path) = 0;

protected:
    // The kept event, once; None when there is none. Every nextEvent starts here.
    WindowEvent takeKeptEvent() {
        const WindowEvent e = kept_;
        kept_ = WindowEvent::None;
        return e;
    }

private:
    WindowEvent kept_ = WindowEvent::None;
    bool muted_ = false;
};

// later - earlier on the millisecond clock. Taken modulo 2^32, so a clock
// that wraps (after ~24.9 days) or a replayed jump across the int32 range
// still gives the small signed difference instead of an overflow.
inline int32_t clockDiff(int32_t later, int32_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// The platform the game runs on: whole run, set once at start (or by a test).
Platform& platform();
void setPlatform(Platform* p);

// What the shell does after each keyboard poll of play and of the waits
// (the mute key); the name entry's polls skip it, as M types there.
using KeyPollHook = void (*)();
void setKeyPollHook(KeyPollHook hook);
void afterKeyPoll();

} // namespace sw
