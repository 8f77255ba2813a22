// What game code relies on from any platform, run against the headless test
// double and the SDL platform (offscreen driver) alike, so the double cannot
// drift from the real thing where the game could tell them apart.
#include "platform/headless_platform.h"
#include "platform/png_io.h"
#include "platform/sdl_platform.h"
#include "tests/test_support.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace sw::test {
namespace {

// Kept small because the SDL side reads the whole window pixel by pixel for each comparison.
constexpr int windowW = 64, windowH = 48;
constexpr Rgb red{255, 0, 0}, blue{0, 0, 200}, black{0, 0, 0};

// Each side opens a small window and answers, in its own terms, what the back
// buffer holds, so a test can tell whether a call drew there.
struct HeadlessSide {
    std::unique_ptr<HeadlessPlatform> hp = std::make_unique<HeadlessPlatform>();
    Platform& platform() { return *hp; }
    bool open() { return hp->startSound() && hp->openWindow(windowW, windowH, "contract"); }
    void holdKey(int scanCode, bool down) { down ? hp->pressKey(scanCode) : hp->releaseKey(scanCode); }
    void queueClose() { hp->pushEvent(WindowEvent::CloseWindow); }
    // Counts start calls over the whole log, while the SDL side counts channels playing now. The
    // two agree on zero, which is the value the tests compare.
    int soundsStarted() {
        int n = 0;
        for (const SoundCall& c : hp->sounds)
            n += c.op == SoundOp::Play || c.op == SoundOp::Voice || c.op == SoundOp::Looped;
        return n;
    }
    // The draws that reached the back buffer.
    std::string backBuffer() {
        // Writes the draws out as text, so two snapshots differ as soon as one more draw has been
        // logged. Flips and grabs are left out because they change nothing in the back buffer.
        std::ostringstream out;
        for (const DrawCall& d : hp->draws)
            if (d.target == 0 && d.op != DrawOp::Flip && d.op != DrawOp::Grab)
                out << int(d.op) << ':' << d.sprite << ',' << d.x << ',' << d.y << ',' << d.w << ',' << d.h << ','
                    << int(d.colour.r) << int(d.colour.g) << int(d.colour.b) << ';';
        return out.str();
    }
    // Whether a keyed draw of s leaves black out (the draw records its key).
    bool keyedDrawLeavesOutBlack(Sprite s) {
        // The double has no pixels, so the key stored with the newest draw stands as the evidence.
        hp->drawKeyed(s, 0, 0, 255);
        return !hp->draws.empty() && hp->draws.back().op == DrawOp::Keyed && hp->draws.back().sprite == s &&
               hp->draws.back().key == black;
    }
};

struct SdlSide {
    std::unique_ptr<SdlPlatform> sdl = std::make_unique<SdlPlatform>(SdlOptions{.paceFlips = false});
    Platform& platform() { return *sdl; }
    bool open() {
        sdl->startSound(); // the dummy driver; a machine without one only loses the sound checks
        return sdl->startKeyboard() && sdl->startSprites() && sdl->openWindow(windowW, windowH, "contract");
    }
    // SDL's key state array stands in for a keyboard the offscreen driver lacks.
    void holdKey(int scanCode, bool down) {
        // Knows only the three keys the tests use; a code other than Escape or Return is taken as
        // Space.
        SDL_Scancode sc = scanCode == KeyEscape   ? SDL_SCANCODE_ESCAPE
                          : scanCode == KeyReturn ? SDL_SCANCODE_RETURN
                                                  : SDL_SCANCODE_SPACE;
        // SDL hands out a pointer to its own live array, so a value written here is what the next
        // poll reads.
        const_cast<Uint8*>(SDL_GetKeyboardState(nullptr))[sc] = down ? 1 : 0;
    }
    void queueClose() {
        // Zeroed first so that the remaining fields of the event hold no stray values.
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    int soundsStarted() { return Mix_Playing(-1); }
    std::string backBuffer() {
        std::string px;
        for (int y = 0; y < windowH; ++y)
            for (int x = 0; x < windowW; ++x) {
                Rgb c;
                sdl->readPixel(0, x, y, c);
                // Three bytes a pixel, row by row, so comparing two strings compares the whole
                // window.
                px += {char(c.r), char(c.g), char(c.b)};
            }
        return px;
    }
    bool keyedDrawLeavesOutBlack(Sprite s) {
        // Expects a sprite whose top-left pixel is black: if black is keyed out, the blue
        // underneath is still there at (0, 0).
        sdl->clearScreen(blue);
        sdl->drawKeyed(s, 0, 0, 255);
        Rgb c;
        return sdl->readPixel(0, 0, 0, c) && c == blue;
    }
};

template <typename Side>
class PlatformContract : public ::testing::Test {
protected:
    void SetUp() override {
        // Opening comes first because the clear and the event loop below need a window. A failure
        // here also skips the test body.
        ASSERT_TRUE(side.open());
        setPlatform(&side.platform());
        p().clearScreen(red);
        // Empties the queue of events caused by opening the window;
        // AnEmptyWaitLastsItsTimeOutOnTheClock counts on finding none.
        while (p().nextEvent(0) != WindowEvent::None) {}
    }
    // Runs before the member side is destroyed, so the global platform pointer never refers to a
    // dead object.
    void TearDown() override { setPlatform(nullptr); }
    Platform& p() { return side.platform(); }
    Side side;
};

using Sides = ::testing::Types<HeadlessSide, SdlSide>;
class SideNames {
public:
    // Googletest calls this for each type to name the suite after the side, in place of a bare
    // index.
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, HeadlessSide> ? "Headless" : "Sdl";
    }
};
TYPED_TEST_SUITE(PlatformContract, Sides, SideNames);

TYPED_TEST(PlatformContract, EmptyHandlesDrawAndPlayNothingAndHaveNoSize) {
    // The base class depends on the type parameter, so its members are found only through this->.
    Platform& p = this->p();
    // Handle 0 means no sprite and no sound. The calls below must accept it, and the snapshot
    // shows that none of them reached the screen.
    const std::string before = this->side.backBuffer();
    p.setColourKey(0, blue);
    p.setRotation(0, 90);
    p.drawOpaque(0, 0, 0);
    p.drawKeyed(0, 0, 0, 255);
    p.freeSprite(0);
    EXPECT_EQ(this->side.backBuffer(), before);
    EXPECT_EQ(p.spriteWidth(0), 0);
    EXPECT_EQ(p.spriteHeight(0), 0);

    EXPECT_FALSE(p.isLoaded(0));
    p.play(0);
    p.playVoice(0, 100);
    p.playLooped(0, 100);
    p.setVolume(0, 50);
    p.stop(0);
    EXPECT_EQ(this->side.soundsStarted(), 0);
}

TYPED_TEST(PlatformContract, FreeingTheTargetSendsDrawingBackToTheBackBuffer) {
    Platform& p = this->p();
    // Both ways of freeing have to reset the target, or later draws would go to a sprite that is
    // gone.
    for (bool freeAll : {false, true}) {
        SCOPED_TRACE(freeAll ? "freeAllSprites" : "freeSprite");
        Sprite s = p.createSprite(8, 8);
        ASSERT_TRUE(p.setTarget(s));
        // Taken after the target is set, so the first fill must leave it unchanged and the same
        // fill after the freeing must change it.
        const std::string before = this->side.backBuffer();
        p.fillRect(0, 0, 4, 4, blue);
        EXPECT_EQ(this->side.backBuffer(), before) << "drawn on the target, not the screen";

        if (freeAll)
            p.freeAllSprites();
        else
            p.freeSprite(s);
        p.fillRect(0, 0, 4, 4, blue);
        EXPECT_NE(this->side.backBuffer(), before);
        EXPECT_EQ(p.spriteWidth(s), 0);
        EXPECT_FALSE(p.setTarget(s)) << "a freed sprite is no target";
        ASSERT_TRUE(p.setTarget(0));
        // Restores red for the second round: on the SDL side a blue fill over the blue left here
        // would change no pixel and look like a lost draw.
        p.clearScreen(red);
    }
}

TYPED_TEST(PlatformContract, SpritesAreCappedAtTheSameSide) {
    Platform& p = this->p();
    struct Size {
        int w, h;
        bool made;
    };
    // The limit itself is allowed and one more is refused, for width and height separately. Zero
    // and negative sides are refused as well, and a refusal returns handle 0.
    for (Size c : {Size{maxImageSide, 1, true}, Size{1, maxImageSide, true}, Size{maxImageSide + 1, 1, false},
                   Size{1, maxImageSide + 1, false}, Size{0, 5, false}, Size{5, -1, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        for (bool grab : {false, true}) {
            // The window is only 64 x 48, so the large grabs also show that the cap, and not the
            // screen, decides the size.
            Sprite s = grab ? p.grabScreen(0, 0, c.w, c.h) : p.createSprite(c.w, c.h);
            EXPECT_EQ(s != 0, c.made) << (grab ? "grabScreen" : "createSprite");
            EXPECT_EQ(p.spriteWidth(s), c.made ? c.w : 0);
            EXPECT_EQ(p.spriteHeight(s), c.made ? c.h : 0);
            // Also reached with handle 0 after a refusal, where it does nothing.
            p.freeSprite(s);
        }
    }

    const std::string dir = scratchDir("cap");
    for (Size c : {Size{maxImageSide, 1, true}, Size{maxImageSide + 1, 1, false}}) {
        Image image;
        image.width = c.w, image.height = c.h;
        // The images are one pixel high, so width times four bytes fills them completely.
        image.rgba.assign(static_cast<size_t>(c.w) * 4, 200);
        const std::string file = dir + "/" + std::to_string(c.w) + ".png";
        // Writing has to succeed even for the oversized image, so that the refusal is known to
        // come from loadSprite.
        ASSERT_TRUE(encodePng(file, image));
        Sprite s = p.loadSprite(file);
        EXPECT_EQ(s != 0, c.made) << file;
        EXPECT_EQ(p.spriteWidth(s), c.made ? c.w : 0);
    }
}

TYPED_TEST(PlatformContract, EmptyTextMeasuresNothingAndDrawsNothing) {
    Platform& p = this->p();
    Font created = p.createFont(22, true);
    // Unlike sprite 0, font 0 is usable: both it and a created font give real text a size.
    for (Font f : {Font{0}, created}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(p.textWidth(f, ""), 0);
        EXPECT_EQ(p.textHeight(f, ""), 0);
        EXPECT_GT(p.textWidth(f, "Ahoy"), 0);
        EXPECT_GT(p.textHeight(f, "Ahoy"), 0);
        const std::string before = this->side.backBuffer();
        p.drawText(f, 2, 2, "", blue);
        // On the headless side this means the empty text is not even logged as a draw.
        EXPECT_EQ(this->side.backBuffer(), before);
    }
}

TYPED_TEST(PlatformContract, AReleaseCountsOnceAndOnlyAfterAQuerySawTheKeyDown) {
    Platform& p = this->p();
    // Changing the key and polling go together, because key queries answer from the last poll and
    // not from the live state.
    auto step = [&](bool down) {
        this->side.holdKey(KeyReturn, down);
        p.pollKeyboard();
    };
    step(true);
    EXPECT_TRUE(p.keyHeld(KeyReturn));
    EXPECT_FALSE(p.keyReleased(KeyReturn)) << "down is no release";
    step(false);
    EXPECT_FALSE(p.keyHeld(KeyReturn));
    EXPECT_TRUE(p.keyReleased(KeyReturn));
    // The first successful query uses the release up, so one key press cannot trigger two actions.
    EXPECT_FALSE(p.keyReleased(KeyReturn)) << "the same release twice";

    // Down in a poll, but up again before any query looked.
    step(true);
    step(false);
    EXPECT_FALSE(p.keyReleased(KeyReturn));

    // Down and up between two polls: no poll ever saw it.
    this->side.holdKey(KeySpace, true);
    this->side.holdKey(KeySpace, false);
    p.pollKeyboard();
    EXPECT_FALSE(p.keyHeld(KeySpace));
    EXPECT_FALSE(p.keyReleased(KeySpace));

    // Each key has its own latch.
    step(true);
    this->side.holdKey(KeyEscape, true);
    p.pollKeyboard();
    // These two queries do more than check: they are what sees both keys down. Without them the
    // releases below would not count, as in the unqueried press above.
    EXPECT_FALSE(p.keyReleased(KeyReturn));
    EXPECT_FALSE(p.keyReleased(KeyEscape));
    this->side.holdKey(KeyEscape, false);
    p.pollKeyboard();
    EXPECT_TRUE(p.keyReleased(KeyEscape));
    // Return is still down here, so the release of Escape must not be reported for it.
    EXPECT_FALSE(p.keyReleased(KeyReturn));
    step(false);
    EXPECT_TRUE(p.keyReleased(KeyReturn));
}

TYPED_TEST(PlatformContract, AnEmptyWaitLastsItsTimeOutOnTheClock) {
    Platform& p = this->p();
    for (int wait : {0, 1, 30}) {
        const int32_t t0 = p.clock();
        EXPECT_EQ(p.nextEvent(wait), WindowEvent::None);
        // At least, not exactly: a real clock may run past the time asked for.
        EXPECT_GE(p.clock() - t0, wait);
    }
    // A waiting event ends the wait at once: a minute would time the test out.
    this->side.queueClose();
    const int32_t t0 = p.clock();
    EXPECT_EQ(p.nextEvent(60000), WindowEvent::CloseWindow);
    EXPECT_LT(p.clock() - t0, 60000);
    // The close was delivered once and is gone from the queue.
    EXPECT_EQ(p.nextEvent(0), WindowEvent::None);
}

TYPED_TEST(PlatformContract, AGrabHasItsSizeAndBlackKeyedOut) {
    Platform& p = this->p();
    p.fillRect(0, 0, 10, 10, black);
    // Reaching past the screen's edge still gives the size asked for.
    for (auto [x, y, w, h] : {std::tuple{0, 0, 10, 10}, {windowW - 4, windowH - 3, 12, 9}, {-5, -5, 20, 7}}) {
        // The second grab spans x 60 to 71 and y 45 to 53, over the right and bottom edges; the
        // third starts five pixels before the top-left corner.
        Sprite g = p.grabScreen(x, y, w, h);
        ASSERT_NE(g, 0);
        EXPECT_EQ(p.spriteWidth(g), w);
        EXPECT_EQ(p.spriteHeight(g), h);
        // Only the grab at (0, 0) starts on the black patch. The check may repaint the SDL screen
        // blue, which does not matter to the later grabs since only their size is tested.
        if (x == 0) {
            EXPECT_TRUE(this->side.keyedDrawLeavesOutBlack(g));
        }
        p.freeSprite(g);
    }
}

} // namespace
} // namespace sw::test
