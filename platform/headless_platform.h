// A platform without SDL for tests: scripted keys, mouse and window events,
// a clock the test drives, sprites with real sizes, and a log of every draw
// and every sound call.
#pragma once
#include "platform/key_latch.h"
#include "platform/platform.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sw {

enum class DrawOp { Clear, Opaque, Keyed, FillRect, OutlineRect, Text, Grab, Flip };
enum class SoundOp { Play, Voice, Looped, SetVolume, Stop };

struct DrawCall {
    DrawOp op = DrawOp::Clear;
    Sprite sprite = 0; // drawn sprite, or the new sprite of a grab
    Sprite target = 0; // 0 = back buffer
    int x = 0, y = 0, w = 0, h = 0;
    int opacity = 255;
    int angle = 0;
    Rgb key{};
    Rgb colour{};
    Font font = 0;
    std::string text;
};

struct SoundCall {
    SoundOp op = SoundOp::Play;
    Sound sound = 0;
    int volume = 100;
};

class HeadlessPlatform : public Platform {
public:
    struct SpriteInfo {
        int width = 0, height = 0;
        Rgb key{};
        int angle = 0;
        std::string source; // file it was loaded from, or "" when created
    };
    struct FontInfo {
        int points = 0;
        bool bold = false;
        int charWidth = 0; // every code point is this wide
        int height = 0;
    };

    // --- scripting -----------------------------------------------------
    void pressKey(int scanCode) { pendingDown_.insert(scanCode); }
    void releaseKey(int scanCode) { pendingDown_.erase(scanCode); }
    void typeText(const std::string& utf8) { pendingText_ += utf8; }
    void pushEvent(WindowEvent e) { events_.push_back(e); }
    void setMouse(int x, int y) { mouseX_ = x, mouseY_ = y; }
    // Wraps past the int32 range as a real millisecond clock does.
    void advanceClock(int ms) { now_ = static_cast<int32_t>(static_cast<uint32_t>(now_) + static_cast<uint32_t>(ms)); }
    void setClock(int32_t ms) { now_ = ms; }
    // Every flip advances the clock by this much (the frame's duration).
    int flipAdvanceMs = 16;
    // Called after every flip with the number of flips so far, to script input.
    std::function<void(int)> onFlip;
    bool fontRegisters = true;
    bool soundStarts = true;
    bool targetsDrawable = true; // false makes setTarget fail for sprites
    bool padUsed = false;        // what padInUse answers
    bool padPicker = false;      // as the game last set it

    void setFontMetrics(Font f, int charWidth, int height);

    // --- inspection ----------------------------------------------------
    std::vector<DrawCall> draws;
    std::vector<SoundCall> sounds;
    int flips = 0;
    bool shutDown = false;
    const SpriteInfo* sprite(Sprite s) const;
    int liveSprites() const { return static_cast<int>(sprites_.size()); }
    std::map<Sound, std::string> soundFiles;
    void clearLogs() { draws.clear(), sounds.clear(); }

    // --- Platform ------------------------------------------------------
    bool startKeyboard() override { return true; }
    bool startSprites() override { return true; }
    bool startSound() override { return soundOpen_ = soundStarts; }
    bool openWindow(int, int, const std::string& title) override {
        windowTitle = title;
        return true;
    }
    void shutdown() override { shutDown = true; }
    std::string windowTitle;

    void clearScreen(Rgb colour) override;
    void flip() override;

    Sprite loadSprite(const std::string& path) override;
    Sprite createSprite(int width, int height) override;
    void setColourKey(Sprite s, Rgb key) override;
    void setRotation(Sprite s, int degrees) override;
    void drawOpaque(Sprite s, int x, int y) override;
    void drawKeyed(Sprite s, int x, int y, int opacity) override;
    Sprite grabScreen(int x, int y, int width, int height) override;
    int spriteWidth(Sprite s) override;
    int spriteHeight(Sprite s) override;
    void freeSprite(Sprite s) override;
    void freeAllSprites() override { sprites_.clear(), target_ = 0; }

    bool setTarget(Sprite target) override;
    void fillRect(int x, int y, int width, int height, Rgb colour) override;
    void outlineRect(int x, int y, int width, int height, Rgb colour) override;
    void drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) override;
    int textWidth(Font f, const std::string& utf8) override;
    int textHeight(Font f, const std::string& utf8) override;

    bool registerFont(const std::string&) override { return fontRegisters; }
    Font createFont(int points, bool bold) override;

    void pollKeyboard() override;
    bool keyHeld(int scanCode) override { return down_.count(scanCode) != 0; }
    bool keyReleased(int scanCode) override { return latch_.released(scanCode, keyHeld(scanCode)); }
    std::string typedText() override;

    WindowEvent nextEvent(int waitMs) override;
    void mousePosition(int& x, int& y) override { x = mouseX_, y = mouseY_; }

    Sound loadSound(const std::string& path) override;
    void play(Sound s) override;
    void playVoice(Sound s, int volume) override;
    void playLooped(Sound s, int volume) override;
    void setVolume(Sound s, int volume) override;
    void stop(Sound s) override;
    bool isLoaded(Sound s) override { return s != 0 && soundFiles.count(s) != 0; }
    void freeAllSounds() override { soundFiles.clear(); }

    int32_t clock() override { return now_; }
    void pause(int ms) override { advanceClock(ms); }

    bool saveScreenPng(const std::string&) override { return false; }
    bool padInUse() override { return padUsed; }
    void setPadPicker(bool on) override { padPicker = on; }

    // Sounds whose loading should fail (as if the file were missing).
    std::set<std::string> missingSounds;

private:
    std::map<Sprite, SpriteInfo> sprites_;
    std::map<Font, FontInfo> fonts_;
    Sprite nextSprite_ = 1;
    Font nextFont_ = 1;
    Sound nextSound_ = 1;
    Sprite target_ = 0;
    bool soundOpen_ = false;
    std::set<int> pendingDown_, down_;
    std::string pendingText_, text_;
    KeyLatch latch_;
    std::deque<WindowEvent> events_;
    int mouseX_ = -1, mouseY_ = -1;
    int32_t now_ = 0;
};

} // namespace sw
