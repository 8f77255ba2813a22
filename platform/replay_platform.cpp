// A recorded run played back on the headless platform, frame by frame, with
// each presented frame's draws hashed.
#include "platform/replay_platform.h"

#include <algorithm>

namespace sw {
namespace {

// 64-bit FNV-1a with its standard offset basis and prime; the XOR has to come before the
// multiplication.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void byte(uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    // Fixed width, little-endian: the same on every machine.
    void i32(int32_t v) {
        // The cast to unsigned makes the shift well defined for negative values: -2 goes in as FE
        // FF FF FF.
        for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    void rgb(Rgb c) { byte(c.r), byte(c.g), byte(c.b); }
    void text(const std::string& s) {
        // The length goes in first, so "ab" then "c" hashes differently from "a" then "bc".
        i32(static_cast<int32_t>(s.size()));
        for (unsigned char c : s) byte(c);
    }
};

} // namespace

// A sprite counts by its source text rather than its handle, but target and font go in as plain
// numbers. Adding, dropping or reordering a field changes the sums, so they no longer compare with
// ones kept from before.
uint64_t frameChecksum(const HeadlessPlatform& hp, const std::vector<DrawCall>& draws) {
    Fnv f;
    for (const DrawCall& d : draws) {
        f.i32(static_cast<int32_t>(d.op));
        f.i32(d.target);
        const HeadlessPlatform::SpriteInfo* info = d.sprite ? hp.sprite(d.sprite) : nullptr;
        f.text(info ? info->source : std::string());
        f.i32(d.x), f.i32(d.y), f.i32(d.w), f.i32(d.h);
        f.i32(d.opacity), f.i32(d.angle);
        f.rgb(d.key), f.rgb(d.colour);
        f.i32(d.font);
        f.text(d.text);
    }
    return f.h;
}

// The body reads rec_, because the parameter has already been moved from.
ReplayPlatform::ReplayPlatform(Recording recording) : rec_(std::move(recording)) {
    flipAdvanceMs = rec_.frameMs;
    fontRegisters = rec_.fontRegisters;
    soundStarts = rec_.soundStarts;
    missingSounds = rec_.missingSounds;
}

// Null once the frames are used up; callers treat that like a frame with no answers left.
const RecordedFrame* ReplayPlatform::frame() const {
    return frame_ < rec_.frames.size() ? &rec_.frames[frame_] : nullptr;
}

// Always throws, so callers need no return after it. frame_ counts from 0, the message from 1.
void ReplayPlatform::diverged(const std::string& what) const {
    throw ReplayEnded(ReplayEnded::Diverged, "frame " + std::to_string(frame_ + 1) + ": " + what);
}

// Must run while the cursors still belong to the frame being closed. Clock readings are compared
// by run: with (5, 2) read only once, clockRun_ is still 0 of 1, so a half-used run counts as left
// over.
void ReplayPlatform::checkUsedUp(const char* when) const {
    const RecordedFrame* f = frame();
    if (!rec_.exact || !f) return;
    auto left = [&](size_t used, size_t listed, const char* what) {
        if (used < listed) diverged(std::string("the game took fewer ") + what + " than recorded " + when);
    };
    left(polls_, f->polls.size(), "keyboard polls");
    left(texts_, f->texts.size(), "typed texts");
    left(mice_, f->mice.size(), "mouse positions");
    left(events_, f->events.size(), "window events");
    left(clockRun_, f->clocks.size(), "clock readings");
}

Font ReplayPlatform::createFont(int points, bool bold) {
    Font f = HeadlessPlatform::createFont(points, bold);
    fontSpecs_[f] = fontSpec(points, bold);
    return f;
}

const std::pair<int, int>* ReplayPlatform::measured(Font f, const std::string& utf8) const {
    auto spec = fontSpecs_.find(f);
    auto it = rec_.measures.find({spec == fontSpecs_.end() ? "default" : spec->second, utf8});
    return it == rec_.measures.end() ? nullptr : &it->second;
}

// Recorded metrics first: layouts, and so the hit areas of buttons, follow the
// recorded machine's fonts. Texts it never measured get the headless metrics.
int ReplayPlatform::textWidth(Font f, const std::string& utf8) {
    const auto* m = measured(f, utf8);
    return m ? m->first : HeadlessPlatform::textWidth(f, utf8);
}

int ReplayPlatform::textHeight(Font f, const std::string& utf8) {
    const auto* m = measured(f, utf8);
    return m ? m->second : HeadlessPlatform::textHeight(f, utf8);
}

void ReplayPlatform::pollKeyboard() {
    const RecordedFrame* f = frame();
    // held_ outlives the frame, so a script with no poll left repeats the last keys.
    if (f && polls_ < f->polls.size()) {
        held_ = f->polls[polls_++];
    } else if (rec_.exact) {
        diverged("the game polled the keyboard more often than recorded");
    }
    // Clearing every code first means a key absent from held_ ends up released; the new state is
    // in place before the base class polls.
    for (int code = 0; code < 256; ++code) releaseKey(code);
    for (int code : held_) pressKey(code);
    HeadlessPlatform::pollKeyboard();
}

std::string ReplayPlatform::typedText() {
    const RecordedFrame* f = frame();
    if (f && texts_ < f->texts.size()) return f->texts[texts_++];
    if (rec_.exact) diverged("the game asked for typed text more often than recorded");
    return {};
}

WindowEvent ReplayPlatform::nextEvent(int) {
    const RecordedFrame* f = frame();
    if (f && events_ < f->events.size()) return f->events[events_++];
    if (rec_.exact) diverged("the game took more window events than recorded");
    return WindowEvent::None;
}

void ReplayPlatform::mousePosition(int& x, int& y) {
    const RecordedFrame* f = frame();
    if (f && mice_ < f->mice.size()) {
        // Kept in members so that a script without further positions leaves the mouse where it
        // was.
        mouseX_ = f->mice[mice_].first;
        mouseY_ = f->mice[mice_].second;
        ++mice_;
    } else if (rec_.exact) {
        diverged("the game read the mouse more often than recorded");
    }
    x = mouseX_, y = mouseY_;
}

int32_t ReplayPlatform::clock() {
    const RecordedFrame* f = frame();
    if (f && clockRun_ < f->clocks.size()) {
        lastClock_ = f->clocks[clockRun_].first;
        // For the run (5, 2) the first reading sets clockUsed_ to 1, and the second reaches 2,
        // steps to the next run and starts its count at 0.
        if (++clockUsed_ >= f->clocks[clockRun_].second) ++clockRun_, clockUsed_ = 0;
        setClock(lastClock_); // a script's own clock goes on from here
        return lastClock_;
    }
    if (rec_.exact) diverged("the game read the clock more often than recorded");
    // A script's clock creeps forward on every reading, so a wait that reads
    // the clock without flipping still ends.
    int32_t t = HeadlessPlatform::clock();
    advanceClock(1);
    return t;
}

void ReplayPlatform::pause(int ms) {
    // In an exact replay time comes only from the recorded readings, so a pause has nothing to do.
    if (!rec_.exact) HeadlessPlatform::pause(ms);
}

void ReplayPlatform::flip() {
    checkUsedUp("before its flip");
    HeadlessPlatform::flip();
    // The sum has to be taken before the draw log is cleared.
    uint64_t sum = frameChecksum(*this, draws);
    draws.clear(); // one frame's log at a time
    sounds.clear();
    // Called before the end check, so the last frame is reported too.
    if (onFrame) onFrame(flips, sum);
    ++frame_;
    polls_ = texts_ = mice_ = events_ = clockRun_ = 0;
    clockUsed_ = 0;
    // With 3 scripted frames the third flip makes frame_ 3 and ends the run here.
    if (frame_ >= rec_.frames.size())
        throw ReplayEnded(ReplayEnded::RecordingRanOut,
                          "the recording ran out after " + std::to_string(flips) + " frames");
}

void ReplayPlatform::shutdown() {
    HeadlessPlatform::shutdown();
    checkUsedUp("before the program ended");
    // The frame in progress is not counted as left: after 3 flips of a 4-frame recording, 3 + 1 <
    // 4 is false and the ending matches.
    if (rec_.exact && frame_ + 1 < rec_.frames.size())
        diverged("the program ended with " + std::to_string(rec_.frames.size() - frame_ - 1) + " recorded frames left");
    // Even a matching run leaves by exception, so shutdown never returns to its caller.
    throw ReplayEnded(ReplayEnded::ProgramEnded, "the program ended after " + std::to_string(flips) + " frames");
}

} // namespace sw
