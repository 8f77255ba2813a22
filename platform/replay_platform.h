// The headless platform answering the game from a recording, in the recorded
// order, and hashing the draws of every presented frame. The end of a replay
// unwinds the game with ReplayEnded: the program ended (shutdown), the
// recording ran out (a flip with no frame left), or the game took another
// path than the recorded one (a divergence, exact recordings only).
#pragma once
#include "platform/headless_platform.h"
#include "platform/recording.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace sw {

struct ReplayEnded : std::runtime_error {
    enum Why { ProgramEnded, RecordingRanOut, Diverged };
    ReplayEnded(Why w, const std::string& what) : std::runtime_error(what), why(w) {}
    Why why;
};

// A 64-bit hash of one frame's draw log: op, target, the sprite's source
// file, position, size, opacity, angle, colour key, colour, font and text.
uint64_t frameChecksum(const HeadlessPlatform& hp, const std::vector<DrawCall>& draws);

class ReplayPlatform : public HeadlessPlatform {
public:
    explicit ReplayPlatform(Recording recording);

    // Called at every flip with the frame's number (1 for the first) and checksum.
    std::function<void(int, uint64_t)> onFrame;
    int framesPresented() const { return flips; }
    size_t framesRecorded() const { return rec_.frames.size(); }

    void shutdown() override;
    void flip() override;
    Font createFont(int points, bool bold) override;
    int textWidth(Font f, const std::string& utf8) override;
    int textHeight(Font f, const std::string& utf8) override;
    void pollKeyboard() override;
    std::string typedText() override;
    WindowEvent nextEvent(int waitMs) override;
    void mousePosition(int& x, int& y) override;
    int32_t clock() override;
    void pause(int ms) override;

private:
    const RecordedFrame* frame() const;
    [[noreturn]] void diverged(const std::string& what) const;
    void checkUsedUp(const char* when) const;
    const std::pair<int, int>* measured(Font f, const std::string& utf8) const;

    Recording rec_;
    size_t frame_ = 0; // index of the frame being answered
    size_t polls_ = 0, texts_ = 0, mice_ = 0, events_ = 0, clockRun_ = 0;
    int64_t clockUsed_ = 0; // answers taken from the current clock run
    int64_t clockReadsInFrame_ = 0, clockReads_ = 0;
    std::vector<int> held_;
    int mouseX_ = -1, mouseY_ = -1;
    int32_t lastClock_ = 0;
    std::map<Font, std::string> fontSpecs_;
};

} // namespace sw
