// The platform wrapper that writes down every answer from outside as the
// game runs.
#include "platform/recording_platform.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace sw {

uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ 0x5eed5a17u;
}

RecordingPlatform::RecordingPlatform(Platform& inner, const std::string& path, uint64_t seed,
                                     const std::vector<std::string>& startFiles)
    : inner_(inner) {
    out_ = std::fopen(path.c_str(), "wb");
    if (!out_) return;
    Recording header;
    header.seed = seed;
    header.exact = true;
    for (const std::string& name : startFiles) {
        std::ifstream in(name, std::ios::binary);
        // A name that cannot be opened gets no entry, while an empty file gets one with no bytes.
        if (in) header.files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string text = headerText(header);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

RecordingPlatform::~RecordingPlatform() {
    if (!out_) return;
    // Written even when nothing was asked since the last flip: 3 flips and then this give 4 frame
    // lines, which is the count replay expects at shutdown.
    finishFrame();
    std::fclose(out_);
}

void RecordingPlatform::writeLine(const std::string& line) {
    if (!out_) return;
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
}

void RecordingPlatform::finishFrame() {
    writeLine(frameLine(frame_));
    if (out_) std::fflush(out_); // a run that crashes still leaves its input
    frame_ = RecordedFrame{};
}

bool RecordingPlatform::startSound() {
    soundStarted_ = inner_.startSound();
    if (!soundStarted_) writeLine("sound off");
    return soundStarted_;
}

void RecordingPlatform::shutdown() {
    inner_.shutdown();
    if (out_) std::fflush(out_);
}

void RecordingPlatform::flip() {
    inner_.flip();
    finishFrame();
}

void RecordingPlatform::measure(Font f, const std::string& utf8) {
    auto spec = fontSpecs_.find(f);
    // Keyed by font spec, not by handle, so two fonts of the same size and weight share an entry.
    // The "default" fallback must match ReplayPlatform::measured.
    std::pair<std::string, std::string> key{spec == fontSpecs_.end() ? "default" : spec->second, utf8};
    // emplace reports false for a pair already seen, so each font and text is written once, with
    // both sizes whichever was asked for.
    if (!measured_.emplace(key, true).second) return;
    writeLine(measureLine(key.first, utf8, inner_.textWidth(f, utf8), inner_.textHeight(f, utf8)));
}

int RecordingPlatform::textWidth(Font f, const std::string& utf8) {
    measure(f, utf8);
    return inner_.textWidth(f, utf8);
}

int RecordingPlatform::textHeight(Font f, const std::string& utf8) {
    measure(f, utf8);
    return inner_.textHeight(f, utf8);
}

bool RecordingPlatform::registerFont(const std::string& path) {
    bool ok = inner_.registerFont(path);
    // Only failure is written, since a Recording starts out with fontRegisters true.
    if (!ok) writeLine("font-file missing");
    return ok;
}

Font RecordingPlatform::createFont(int points, bool bold) {
    Font f = inner_.createFont(points, bold);
    if (f != 0) fontSpecs_[f] = fontSpec(points, bold);
    return f;
}

void RecordingPlatform::pollKeyboard() {
    inner_.pollKeyboard();
    std::vector<int> held;
    for (int code = 0; code < 256; ++code)
        if (inner_.keyHeld(code)) held.push_back(code);
    frame_.polls.push_back(held);
}

std::string RecordingPlatform::typedText() {
    std::string t = inner_.typedText();
    frame_.texts.push_back(t);
    return t;
}

WindowEvent RecordingPlatform::nextEvent(int waitMs) {
    WindowEvent e = inner_.nextEvent(waitMs);
    frame_.events.push_back(e);
    return e;
}

void RecordingPlatform::mousePosition(int& x, int& y) {
    inner_.mousePosition(x, y);
    frame_.mice.emplace_back(x, y);
}

Sound RecordingPlatform::loadSound(const std::string& path) {
    Sound s = inner_.loadSound(path);
    // With sound off, a failed load says nothing about the file, so it is not listed as missing.
    if (s == 0 && soundStarted_) writeLine("sound-missing " + quoteText(path));
    return s;
}

int32_t RecordingPlatform::clock() {
    int32_t t = inner_.clock();
    // Equal readings in a row share a run: 5, 5, 6 is kept as (5, 2), (6, 1).
    frame_.addClock(t);
    return t;
}

} // namespace sw
