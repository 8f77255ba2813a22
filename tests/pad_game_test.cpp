// A whole short game by pad alone, on the real SDL platform with a virtual
// pad: the notice, a mode, a name picked, steps, a fight, Escape, the resume.
#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "levels/world_model.h"
#include "platform/random.h"
#include "platform/sdl_platform.h"
#include "records/files.h"
#include "records/ladder.h"
#include "shell/main_menu.h"
#include "shell/play_loop.h"
#include "shell/reset.h"
#include "shell/startup.h"
#include "tests/records_support.h"
#include "tests/test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <algorithm>
#include <functional>
#include <memory>

namespace sw::test {
namespace {

// The SDL platform with a hook after every flip, where the script moves the pad.
class ScriptedSdl final : public Platform {
public:
    explicit ScriptedSdl(SdlPlatform& inner) : in_(inner) {}
    std::function<void()> afterFlip;
    bool picker = false;

    bool startKeyboard() override { return in_.startKeyboard(); }
    bool startSprites() override { return in_.startSprites(); }
    bool startSound() override { return in_.startSound(); }
    bool openWindow(int w, int h, const std::string& t) override { return in_.openWindow(w, h, t); }
    void shutdown() override { in_.shutdown(); }
    void clearScreen(Rgb c) override { in_.clearScreen(c); }
    void flip() override {
        in_.flip();
        if (afterFlip) afterFlip();
    }
    Sprite loadSprite(const std::string& p) override { return in_.loadSprite(p); }
    Sprite createSprite(int w, int h) override { return in_.createSprite(w, h); }
    void setColourKey(Sprite s, Rgb k) override { in_.setColourKey(s, k); }
    void setRotation(Sprite s, int d) override { in_.setRotation(s, d); }
    void drawOpaque(Sprite s, int x, int y) override { in_.drawOpaque(s, x, y); }
    void drawKeyed(Sprite s, int x, int y, int o) override { in_.drawKeyed(s, x, y, o); }
    Sprite grabScreen(int x, int y, int w, int h) override { return in_.grabScreen(x, y, w, h); }
    int spriteWidth(Sprite s) override { return in_.spriteWidth(s); }
    int spriteHeight(Sprite s) override { return in_.spriteHeight(s); }
    void freeSprite(Sprite s) override { in_.freeSprite(s); }
    void freeAllSprites() override { in_.freeAllSprites(); }
    bool setTarget(Sprite t) override { return in_.setTarget(t); }
    void fillRect(int x, int y, int w, int h, Rgb c) override { in_.fillRect(x, y, w, h, c); }
    void outlineRect(int x, int y, int w, int h, Rgb c) override { in_.outlineRect(x, y, w, h, c); }
    void drawText(Font f, int x, int y, const std::string& t, Rgb c) override { in_.drawText(f, x, y, t, c); }
    int textWidth(Font f, const std::string& t) override { return in_.textWidth(f, t); }
    int textHeight(Font f, const std::string& t) override { return in_.textHeight(f, t); }
    bool registerFont(const std::string& p) override { return in_.registerFont(p); }
    Font createFont(int p, bool b) override { return in_.createFont(p, b); }
    void pollKeyboard() override { in_.pollKeyboard(); }
    bool keyHeld(int k) override { return in_.keyHeld(k); }
    bool keyReleased(int k) override { return in_.keyReleased(k); }
    std::string typedText() override { return in_.typedText(); }
    WindowEvent nextEvent(int ms) override { return in_.nextEvent(ms); }
    void mousePosition(int& x, int& y) override { in_.mousePosition(x, y); }
    Sound loadSound(const std::string& p) override { return in_.loadSound(p); }
    void play(Sound s) override { in_.play(s); }
    void playVoice(Sound s, int v) override { in_.playVoice(s, v); }
    void playLooped(Sound s, int v) override { in_.playLooped(s, v); }
    void setVolume(Sound s, int v) override { in_.setVolume(s, v); }
    void stop(Sound s) override { in_.stop(s); }
    bool isLoaded(Sound s) override { return in_.isLoaded(s); }
    void freeAllSounds() override { in_.freeAllSounds(); }
    void setMuted(bool m) override { in_.setMuted(m); }
    bool padInUse() override { return in_.padInUse(); }
    void setPadPicker(bool on) override {
        picker = on;
        in_.setPadPicker(on);
    }
    int32_t clock() override { return in_.clock(); }
    void pause(int ms) override {
        if (duringPause) duringPause();
        in_.pause(ms);
    }
    std::function<void()> duringPause;
    bool saveScreenPng(const std::string& p) override { return in_.saveScreenPng(p); }

private:
    SdlPlatform& in_;
};

// One button at a time: up for two frames, down for two, up for two, so a
// wait that asks for up, down, up sees a whole press.
class Tapper {
public:
    explicit Tapper(SDL_Joystick* pad) : pad_(pad) {}
    bool busy() const { return frame_ >= 0; }
    void tap(int button) {
        button_ = button;
        frame_ = 0;
    }
    void tick() {
        if (frame_ < 0) return;
        const bool down = frame_ == 2 || frame_ == 3;
        if (button_ >= 0) SDL_JoystickSetVirtualButton(pad_, button_, down ? 1 : 0);
        if (++frame_ > 5) frame_ = -1;
    }

private:
    SDL_Joystick* pad_;
    int button_ = -1;
    int frame_ = -1;
};

class PadGame : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        folder = scratchDir("pad_game");
        cwd = std::make_unique<ScopedCwd>(folder);
        SdlOptions options;
        options.paceFlips = false;
        options.assetDir = SW_RUN_DIR;
        options.fixedFlipMs = 16;
        sdl = std::make_unique<SdlPlatform>(options);
        scripted = std::make_unique<ScriptedSdl>(*sdl);
        setPlatform(scripted.get());
        resetAllGlobals();
        seedRandom(2024);
        ASSERT_TRUE(startUp());
        setEndProgramHook([] { throw ProgramEnded{}; });
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr);
        tapper = std::make_unique<Tapper>(pad);
    }
    void TearDown() override {
        scripted->afterFlip = nullptr;
        scripted->duringPause = nullptr;
        if (pad) SDL_JoystickClose(pad);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        setEndProgramHook(nullptr);
        setLeaveGameHook(nullptr);
        setKeyPollHook(nullptr);
        setPlatform(nullptr);
        scripted.reset();
        sdl.reset();
        cwd.reset();
    }

    // The program from the notice on; true when it ended as a program ends.
    bool play() {
        try {
            showNotice();
            for (;;) {
                mainMenu();
                playGame();
            }
        } catch (ProgramEnded) {
            return true;
        }
    }

    // The pad's part outside a level: A for the notice, the first mode button
    // and every wait for a key; the name's buttons in the picker. False when
    // the frame is one of play.
    bool passMenus() {
        if (scripted->picker) {
            if (nameStep < nameButtons.size()) tapper->tap(nameButtons[nameStep++]);
            return true;
        }
        if (boxSprite != 0 || !buttons.empty()) {
            if (buttons.empty() || buttons.front().pressed == 0) tapper->tap(SDL_CONTROLLER_BUTTON_A);
            return true;
        }
        return game.player == nullptr;
    }

    // A Foe on a free neighbour of the Player, and the pad walks into it.
    bool placeFoeAndWalkIntoIt() {
        const Entity& me = *game.player;
        for (int d = 0; d < 4; ++d) {
            const int x = me.x + dirX[d], y = me.y + dirY[d];
            if (!blockGrid.inside(x, y) || blockGrid[x][y] != 0 || floorGrid[x][y] == 0) continue;
            Entity foe;
            foe.kind = Foe, foe.x = x, foe.y = y, foe.opacity = 255, foe.blocking = 1, foe.layer = 2;
            entities.push_back(foe);
            blockGrid[x][y] = 1;
            ++game.foesPlaced;
            tapper->tap(directions[d]);
            return true;
        }
        return false;
    }

    // Picked: Up to B, added; Up to C, added; Start.
    const std::vector<int> nameButtons{SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                       SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                       SDL_CONTROLLER_BUTTON_START};
    const int directions[4] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                               SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN};
    size_t nameStep = 0;
    std::string folder;
    std::unique_ptr<ScopedCwd> cwd;
    std::unique_ptr<SdlPlatform> sdl;
    std::unique_ptr<ScriptedSdl> scripted;
    int index = -1;
    SDL_Joystick* pad = nullptr;
    std::unique_ptr<Tapper> tapper;
};

TEST_F(PadGame, AWholeShortGameByPadAlone) {
    // What the script saw happen.
    int modeChoices = 0, resumedFrames = 0, frames = 0, walkTaps = 0;
    bool inModeChoice = false, foePlaced = false, escaped = false, saveSeen = false;
    int stepsBeforeEscape = 0, foesBeatenBeforeEscape = 0;
    std::string nameAtEscape;

    scripted->afterFlip = [&] {
        if (++frames > 20000) throw ScriptStalled{};
        tapper->tick();
        if (tapper->busy()) return;
        const bool choice = buttons.size() == 2 && boxSprite != 0 && buttons.front().pressed == 0;
        if (choice && !inModeChoice && ++modeChoices == 2) saveSeen = fileSize(saveFileNames[Casual]) >= 0;
        inModeChoice = choice;
        if (passMenus()) return;
        if (escaped) {
            // The resumed game: a few frames of it, then the close box.
            if (++resumedFrames == 30) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            return;
        }
        if (!foePlaced) {
            foePlaced = placeFoeAndWalkIntoIt();
            return;
        }
        if (walkTaps < 8) {
            ++walkTaps;
            const Entity& me = *game.player;
            for (int d = 0; d < 4; ++d) {
                const int x = me.x + dirX[d], y = me.y + dirY[d];
                if (!blockGrid.inside(x, y) || blockGrid[x][y] != 0 || floorGrid[x][y] == 0) continue;
                tapper->tap(directions[d]); // onto a free cell
                return;
            }
            return;
        }
        stepsBeforeEscape = game.steps;
        foesBeatenBeforeEscape = game.foesBeaten;
        nameAtEscape = game.playerName;
        escaped = true;
        // B held down for the poll of play; let go during the music's fade,
        // as a player's quick press would be.
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
        scripted->duringPause = [&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 0); };
    };

    EXPECT_TRUE(play());
    EXPECT_TRUE(foePlaced);
    EXPECT_EQ(nameAtEscape, "BC");
    EXPECT_EQ(foesBeatenBeforeEscape, 1) << "the pad walked into the Foe and fought it";
    EXPECT_GT(stepsBeforeEscape, 0);
    EXPECT_EQ(modeChoices, 2) << "B suspended the game back to the mode choice";
    EXPECT_TRUE(saveSeen) << "B left a save behind";
    EXPECT_GE(resumedFrames, 30) << "A at the mode choice resumed it";
    EXPECT_EQ(fileSize(saveFileNames[Casual]), -1) << "the resume took the save";
}

// A logout in the middle of a fight: the close box's way out, records saved
// and no suspend save.
TEST_F(PadGame, SigtermDuringAFightSavesTheRecords) {
    int frames = 0, fightFrames = -1;
    bool signalledMidFight = false;
    scripted->afterFlip = [&] {
        if (++frames > 20000) throw ScriptStalled{};
        tapper->tick();
        if (fightFrames >= 0 && ++fightFrames == 8) {
            // The walk into the Foe was released four frames ago: the fight's
            // own frames are running and it is not decided yet.
            signalledMidFight = game.foesBeaten == 0 && std::any_of(entities.begin(), entities.end(),
                                                                    [](const Entity& e) { return e.kind == Foe; });
            std::filesystem::remove(recordsFileName);
            std::raise(SIGTERM);
        }
        if (tapper->busy() || passMenus() || fightFrames >= 0) return;
        if (placeFoeAndWalkIntoIt()) fightFrames = 0;
    };
    EXPECT_TRUE(play());
    EXPECT_TRUE(signalledMidFight);
    EXPECT_GT(fileSize(recordsFileName), 0) << "the records were written on the way out";
    EXPECT_EQ(fileSize(saveFileNames[Casual]), -1) << "no suspend save, as with the close box";
}

} // namespace
} // namespace sw::test
