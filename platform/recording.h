// A recording: everything a run of the game took from outside, as plain text
// a person can read and write. The recording platform writes it, the replay
// platform answers the game from it. The format is described in README.md
// ("Recording and replay"); keep it stable.
#pragma once
#include "platform/platform.h"

#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sw {

// The answers of one frame, in the order the game asked for them. A frame
// ends at a flip; the last one ends where the program did.
struct RecordedFrame {
    std::vector<std::vector<int>> polls; // held keys at each keyboard poll
    std::vector<std::string> texts;      // each typed-text answer
    std::vector<std::pair<int, int>> mice;
    std::vector<WindowEvent> events;
    // The clock as runs of (answer, times asked): a blocking fade asks it
    // millions of times within one frame.
    std::vector<std::pair<int32_t, int64_t>> clocks;
    void addClock(int32_t t) {
        if (!clocks.empty() && clocks.back().first == t)
            ++clocks.back().second;
        else
            clocks.emplace_back(t, 1);
    }
    bool operator==(const RecordedFrame&) const = default;
};

struct Recording {
    uint64_t seed = 0;
    // Made by the recording platform: every answer is listed, and asking for
    // one more is a divergence. Without it (a hand-written script) missing
    // answers take defaults: keys stay as last polled, no text, the mouse
    // where it was, no event, and a clock that moves by itself.
    bool exact = false;
    int frameMs = 16; // scripts: how far the clock moves at each flip
    bool fontRegisters = true;
    bool soundStarts = true;
    std::set<std::string> missingSounds;
    // Text metrics of the recorded machine by font ("18", "22b", "default")
    // and text: width, height.
    std::map<std::pair<std::string, std::string>, std::pair<int, int>> measures;
    // Files the working folder held when the run began, by name.
    std::map<std::string, std::string> files;
    std::vector<RecordedFrame> frames;
    bool operator==(const Recording&) const = default;
};

constexpr const char* recordingMagic = "saltwhistles-recording 1";

// Bounds that keep a broken or hostile recording from taking the machine's
// memory or time. A parse refuses more listed answers (keys, texts, mice and
// events, runs expanded) than maxListedAnswers in all and keeps at most
// maxReplayFrames frames; a replay ends as run out after maxReplayFrames
// frames, or when the game reads the clock more than maxClockReadingsPerFrame
// times in one frame or maxClockReadings times in all (a clock that stands
// still in a loop waiting on it).
constexpr int64_t maxListedAnswers = 16'000'000;
constexpr int64_t maxReplayFrames = 1'000'000;
constexpr int64_t maxClockReadingsPerFrame = 2'000'000;
constexpr int64_t maxClockReadings = 200'000'000;

// False with a message naming the line when the text is not a recording.
bool parseRecording(std::istream& in, Recording& out, std::string& error);

// The pieces of the text form, shared by the writer and the tests.
std::string quoteText(const std::string& bytes);
std::string frameLine(const RecordedFrame& frame);
std::string measureLine(const std::string& font, const std::string& text, int width, int height);
std::string fileLine(const std::string& name, const std::string& bytes);
std::string headerText(const Recording& r); // everything but the frames and measures
std::string recordingText(const Recording& r);

const char* eventName(WindowEvent e);

// The font spec of a created font, as measures name it.
std::string fontSpec(int points, bool bold);

} // namespace sw
