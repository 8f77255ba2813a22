// Helpers of the records, suspend and menu tests: a working folder per test,
// an end of program that unwinds, raw file bytes, and a scripted player for
// the main menu.
#pragma once
#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "records/ladder.h"
#include "shell/assets.h"
#include "shell/startup.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace sw::test {

using Bytes = std::vector<uint8_t>;

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void appendInt32(Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

inline void appendLine(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    b.push_back('\r');
    b.push_back('\n');
}

class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

// Thrown by the end-of-program hook the tests install, so a test that reaches
// the close box can look at the files left behind.
struct ProgramEnded {};
// Thrown when a script has waited too long for the screen it expects.
struct ScriptStalled {};

// One scripted move of the player. Clicks wait for the mode choice; everything
// else happens one per frame of the name entry.
struct MenuStep {
    enum Kind { Click, Type, Press, Release, Close } kind;
    int value = 0; // the mode of a click, the scan code of a key
    std::string text;
};

inline MenuStep click(int mode) { return {MenuStep::Click, mode, {}}; }
inline MenuStep type(const std::string& t) { return {MenuStep::Type, 0, t}; }
inline MenuStep press(int key) { return {MenuStep::Press, key, {}}; }
inline MenuStep release(int key) { return {MenuStep::Release, key, {}}; }
inline MenuStep closeBox() { return {MenuStep::Close, 0, {}}; }

// A key tapped: down for one frame, up in the next.
inline std::vector<MenuStep> tap(int key) { return {press(key), release(key)}; }
// One character per frame.
inline std::vector<MenuStep> typing(const std::string& text) {
    std::vector<MenuStep> steps;
    for (char c : text) steps.push_back(type(std::string(1, c)));
    return steps;
}
inline std::vector<MenuStep> steps(std::initializer_list<std::vector<MenuStep>> parts) {
    std::vector<MenuStep> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline bool inModeChoice() { return !buttons.empty() && buttons.front().pressed == 0 && boxSprite != 0; }
inline bool inNameEntry() { return buttons.empty() && boxSprite != 0; }

// Plays the steps on hp's frames; throws ScriptStalled after maxFlips.
class MenuScript {
public:
    MenuScript(HeadlessPlatform& hp, std::vector<MenuStep> steps, int maxFlips = 3000)
        : hp_(hp), steps_(std::move(steps)), maxFlips_(maxFlips) {
        hp_.onFlip = [this](int flips) { onFlip(flips); };
    }
    // A key whose release never came (the menu took the name first) is let go.
    ~MenuScript() {
        hp_.onFlip = nullptr;
        for (const MenuStep& s : steps_)
            if (s.kind == MenuStep::Press) hp_.releaseKey(s.value);
    }
    MenuScript(const MenuScript&) = delete;
    MenuScript& operator=(const MenuScript&) = delete;

    bool finished() const { return next_ == steps_.size(); }
    int nameEntryFlips = 0;                           // frames seen with the name prompt up
    std::vector<int32_t> flipClocks;                  // the clock at every flip
    Sprite modeBox = 0, modeOverlay = 0, nameBox = 0; // the boxes last seen on the screen

private:
    void onFlip(int flips) {
        if (++seen_ > maxFlips_) throw ScriptStalled{};
        flipClocks.push_back(hp_.clock());
        if (inModeChoice()) modeBox = boxSprite, modeOverlay = boxOverlay;
        if (inNameEntry()) ++nameEntryFlips, nameBox = boxSprite;
        if (finished()) return;
        const MenuStep& s = steps_[next_];
        if (s.kind == MenuStep::Click) {
            if (!inModeChoice()) return;
            Platform& p = platform();
            const int boxX = 512 - p.spriteWidth(boxSprite) / 2;
            const int boxY = 384 - p.spriteHeight(boxSprite) / 2 - 150;
            for (const MenuButton& b : buttons)
                if (b.id == s.value) hp_.setMouse(boxX + b.x + 5, boxY + b.y + 5);
            hp_.pushEvent(WindowEvent::LeftButtonReleased);
        } else {
            if (!inNameEntry()) return;
            if (s.kind == MenuStep::Type) hp_.typeText(s.text);
            if (s.kind == MenuStep::Press) hp_.pressKey(s.value);
            if (s.kind == MenuStep::Release) hp_.releaseKey(s.value);
            if (s.kind == MenuStep::Close) hp_.pushEvent(WindowEvent::CloseWindow);
        }
        ++next_;
        (void)flips;
    }

    HeadlessPlatform& hp_;
    std::vector<MenuStep> steps_;
    size_t next_ = 0;
    int maxFlips_;
    int seen_ = 0;
};

// Runs `show` (a WaitForKey box) and taps Return in its first frames.
template <class Show>
void dismissWithReturn(HeadlessPlatform& hp, Show show) {
    int frames = 0;
    hp.onFlip = [&](int) {
        ++frames;
        if (frames == 1) hp.pressKey(KeyReturn);
        if (frames == 2) hp.releaseKey(KeyReturn);
        if (frames > 100) throw ScriptStalled{};
    };
    show();
    hp.onFlip = nullptr;
}

// A game folder of its own as the working folder, the six fonts, the sounds
// and icons the menu and the ladder use, the shell's hooks with an end of
// program that throws ProgramEnded, and the records file of a first start.
class RecordsTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        folder = scratchDir("game");
        cwd = std::make_unique<ScopedCwd>(folder);
        resetCatalogue();
        createFonts();
        hp->startSound();
        sfx.score = hp->loadSound("SOUNDS/score.wav");
        sfx.loot = hp->loadSound("SOUNDS/loot.wav");
        sfx.grab = hp->loadSound("SOUNDS/grab.wav");
        sfx.close = hp->loadSound("SOUNDS/close.wav");
        sfx.rustle = hp->loadSound("SOUNDS/rustle.wav");
        gfx.panelSprite = hp->createSprite(304, 768);
        for (int kind : {Doubloon, Foe, Heart, TreasurePile, Landing, Splat})
            tileSprites[static_cast<size_t>(kind)] = hp->createSprite(80, 70 + kind);
        installHooks();
        setEndProgramHook([] { throw ProgramEnded{}; });
        loadRecords();
    }
    void TearDown() override {
        setEndProgramHook(nullptr);
        setLeaveGameHook(nullptr);
        setKeyPollHook(nullptr);
        cwd.reset();
        HeadlessTest::TearDown();
    }

    // How often a sound was played (restarted or as a voice) since the logs were cleared.
    int timesPlayed(Sound s) const {
        int n = 0;
        for (const SoundCall& c : hp->sounds)
            if (c.sound == s && (c.op == SoundOp::Play || c.op == SoundOp::Voice)) ++n;
        return n;
    }

    std::string folder;
    std::unique_ptr<ScopedCwd> cwd;
};

} // namespace sw::test
