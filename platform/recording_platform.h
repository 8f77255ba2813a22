// Wraps any Platform and writes down every answer the game gets from outside:
// held keys at each poll, typed text, mouse, window events, the clock, and the
// facts of the machine (font file, sound, text metrics). Everything else
// passes straight through, so the game runs exactly as it would unwrapped.
#pragma once
#include "platform/platform.h"
#include "platform/recording.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace sw {

class RecordingPlatform final : public Platform {
public:
    // Writes to path, starting with the seed and the files of startFiles
    // that exist in the working folder. Each frame is written when it ends.
    RecordingPlatform(Platform& inner, const std::string& path, uint64_t seed,
                      const std::vector<std::string>& startFiles);
    ~RecordingPlatform() override; // writes the last, unfinished frame
    RecordingPlatform(const RecordingPlatform&) = delete;
    RecordingPlatform& operator=(const RecordingPlatform&) = delete;

    bool ok() const { return out_ != nullptr; }
    // Why nothing is recorded, when ok() is false.
    const std::string& error() const { return error_; }
    // Start files larger than this are left out of the recording.
    static constexpr size_t maxStartFileBytes = 64u << 20;
    // Writes the frame in progress; the next answers start a new line.
    void finishFrame();

    bool startKeyboard() override { return inner_.startKeyboard(); }
    bool startSprites() override { return inner_.startSprites(); }
    bool startSound() override;
    bool openWindow(int width, int height, const std::string& title) override {
        return inner_.openWindow(width, height, title);
    }
    void shutdown() override;

    void clearScreen(Rgb colour) override { inner_.clearScreen(colour); }
    void flip() override;

    Sprite loadSprite(const std::string& path) override { return inner_.loadSprite(path); }
    Sprite createSprite(int width, int height) override { return inner_.createSprite(width, height); }
    void setColourKey(Sprite s, Rgb key) override { inner_.setColourKey(s, key); }
    void setRotation(Sprite s, int degrees) override { inner_.setRotation(s, degrees); }
    void drawOpaque(Sprite s, int x, int y) override { inner_.drawOpaque(s, x, y); }
    void drawKeyed(Sprite s, int x, int y, int opacity) override { inner_.drawKeyed(s, x, y, opacity); }
    Sprite grabScreen(int x, int y, int width, int height) override { return inner_.grabScreen(x, y, width, height); }
    int spriteWidth(Sprite s) override { return inner_.spriteWidth(s); }
    int spriteHeight(Sprite s) override { return inner_.spriteHeight(s); }
    void freeSprite(Sprite s) override { inner_.freeSprite(s); }
    void freeAllSprites() override { inner_.freeAllSprites(); }

    bool setTarget(Sprite target) override { return inner_.setTarget(target); }
    void fillRect(int x, int y, int width, int height, Rgb colour) override {
        inner_.fillRect(x, y, width, height, colour);
    }
    void outlineRect(int x, int y, int width, int height, Rgb colour) override {
        inner_.outlineRect(x, y, width, height, colour);
    }
    void drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) override {
        inner_.drawText(f, x, y, utf8, colour);
    }
    int textWidth(Font f, const std::string& utf8) override;
    int textHeight(Font f, const std::string& utf8) override;

    bool registerFont(const std::string& path) override;
    Font createFont(int points, bool bold) override;

    void pollKeyboard() override;
    bool keyHeld(int scanCode) override { return inner_.keyHeld(scanCode); }
    bool keyReleased(int scanCode) override { return inner_.keyReleased(scanCode); }
    std::string typedText() override;

    WindowEvent nextEvent(int waitMs) override;
    void mousePosition(int& x, int& y) override;

    Sound loadSound(const std::string& path) override;
    void play(Sound s) override { inner_.play(s); }
    void playVoice(Sound s, int volume) override { inner_.playVoice(s, volume); }
    void playLooped(Sound s, int volume) override { inner_.playLooped(s, volume); }
    void setVolume(Sound s, int volume) override { inner_.setVolume(s, volume); }
    void stop(Sound s) override { inner_.stop(s); }
    bool isLoaded(Sound s) override { return inner_.isLoaded(s); }
    void freeAllSounds() override { inner_.freeAllSounds(); }
    bool padInUse() override { return inner_.padInUse(); }
    void setPadPicker(bool on) override { inner_.setPadPicker(on); }
    void setMuted(bool muted) override {
        Platform::setMuted(muted);
        inner_.setMuted(muted);
    }

    int32_t clock() override;
    void pause(int ms) override { inner_.pause(ms); }

    bool saveScreenPng(const std::string& path) override { return inner_.saveScreenPng(path); }

private:
    void writeLine(const std::string& line);
    void measure(Font f, const std::string& utf8);

    Platform& inner_;
    std::FILE* out_ = nullptr;
    std::string error_;
    RecordedFrame frame_;
    bool soundStarted_ = false;
    std::map<Font, std::string> fontSpecs_;
    std::map<std::pair<std::string, std::string>, bool> measured_;
};

// The seed a recorded run uses: drawn from the clock, as the generator does
// for itself when nobody seeds it.
uint64_t clockSeed();

} // namespace sw
