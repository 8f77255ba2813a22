#include "tests/test_support.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "levels/catalogue.h"

#include <algorithm>

namespace sw::test {

class ModalTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        hp->startSound();
        sfx.rustle = hp->loadSound("SOUNDS/rustle.wav");
        sfx.close = hp->loadSound("SOUNDS/close.wav");
        sfx.grab = hp->loadSound("SOUNDS/grab.wav");
        gfx.panelSprite = hp->createSprite(304, 768);
        boxSprite = 0;
        boxOverlay = 0;
        resetButtons(0);
        // Frames of a steady length, as if the loop had been running a while.
        hp->flipAdvanceMs = 16;
        game.frameMs = 16;
        // Puts the last frame exactly one frame back, so the first pass measures 16 ms and not
        // whatever time the setup left behind.
        game.lastFrameTime = hp->clock() - game.frameMs;
    }

    // A 400 x 300 box, centred at (312, 234), with buttons of 100 x 50 images.
    void boxWithButtons(std::initializer_list<std::pair<int, int>> positions) {
        boxSprite = hp->createSprite(400, 300);
        boxOverlay = hp->createSprite(1, 1);
        // resetButtons takes the highest index, not the count: two buttons pass 1, and an empty
        // list passes -1.
        resetButtons(static_cast<int32_t>(positions.size()) - 1);
        int id = 0;
        for (auto [x, y] : positions) {
            addButton(id, x, y);
            // Image 0 is the normal look and image 1 the pressed one; both are 100 x 50.
            buttonSprites[static_cast<size_t>(id)] = {hp->createSprite(100, 50), hp->createSprite(100, 50)};
            ++id;
        }
    }

    // Release the mouse at (x, y) after flip number `atFlip`.
    void clickAfterFlip(int atFlip, int x, int y) {
        // The hook compares against the running flip count, which has to start again for a second
        // round in the same test.
        hp->flips = 0;
        // Coordinates are captured by value because the hook runs after this function has
        // returned. The release is only queued here and takes effect when showModal next asks for
        // an event.
        hp->onFlip = [this, atFlip, x, y](int n) {
            if (n == atFlip) {
                hp->setMouse(x, y);
                hp->pushEvent(WindowEvent::LeftButtonReleased);
            }
        };
    }

    int soundCount(SoundOp op, Sound s) const {
        return static_cast<int>(std::count_if(hp->sounds.begin(), hp->sounds.end(),
                                              [&](const SoundCall& c) { return c.op == op && c.sound == s; }));
    }
};

// A timed wait without a click returns -1. The last case needs five frames because 4 x 21 = 84 is
// still short of 100, while 5 x 21 = 105 exceeds it.
TEST_F(ModalTest, TimedWaitsCountFrameTime) {
    struct Case {
        int frameMs, duration, expectedFlips;
    };
    // A frame lasts its flip plus the 1 ms wait for an event. 1 ms ends after
    // the first frame; 500 ms ends in the first frame whose summed times
    // exceed 500 (30 x 17 = 510).
    for (Case c : {Case{2, 1, 1}, Case{16, 500, 30}, Case{20, 100, 5}}) {
        hp->flips = 0;
        hp->flipAdvanceMs = c.frameMs;
        game.frameMs = c.frameMs;
        game.lastFrameTime = hp->clock() - game.frameMs;
        EXPECT_EQ(showModal(c.duration, 0, 0, 0), -1);
        EXPECT_EQ(hp->flips, c.expectedFlips) << c.duration;
    }
}

TEST_F(ModalTest, NamedWaitsAreTheirForms) {
    // A computed 0 ms stays a timed wait: one frame, though a click would
    // also have ended it.
    boxWithButtons({{10, 10}});
    clickAfterFlip(3, 322, 244);
    timedWait(0);
    EXPECT_EQ(hp->flips, 1);

    // Lifted 150 pixels, button 0 stands at (322, 94) on the screen.
    boxWithButtons({{10, 10}});
    clickAfterFlip(1, 322, 94);
    EXPECT_EQ(waitForClick(Quiet, 150), 0);

    hp->clearLogs();
    boxSprite = hp->createSprite(400, 300);
    hp->onFlip = [this](int n) { n % 2 ? hp->pressKey(KeySpace) : hp->releaseKey(KeySpace); };
    waitForKey(WithRustle);
    EXPECT_EQ(soundCount(SoundOp::Voice, sfx.rustle), 2) << "opening and closing";
}

// Button 0 covers x 322 to 421 and y 244 to 293 on screen, both ends included; button 1 covers x
// 372 to 471 and y 264 to 313. The point (380, 270) lies in both, so the order of adding decides.
TEST_F(ModalTest, ClickHitsTheWholeImageRectangleAndFirstAddedWins) {
    struct Case {
        const char* what;
        int mx, my;
        int expected;
    };
    // Button 0 at box (10, 10) -> screen (322, 244); button 1 overlaps it from (60, 30).
    for (Case c : {Case{"transparent top-left corner", 322, 244, 0}, Case{"bottom-right pixel", 421, 293, 0},
                   Case{"overlap goes to the first added", 380, 270, 0}, Case{"only the second", 460, 300, 1}}) {
        // Built anew for each case, since showModal leaves no buttons and no box behind.
        boxWithButtons({{10, 10}, {60, 30}});
        clickAfterFlip(1, c.mx, c.my);
        EXPECT_EQ(showModal(WaitForClick, 0, 0, 0), c.expected) << c.what;
        EXPECT_TRUE(buttons.empty());
        EXPECT_EQ(boxSprite, 0);
    }
}

TEST_F(ModalTest, ClickOutsideEveryButtonDoesNothing) {
    boxWithButtons({{10, 10}});
    clickAfterFlip(1, 422, 244); // one past the right edge
    // A time limit is used so the call returns at all: with WaitForClick the miss would leave it
    // waiting.
    EXPECT_EQ(showModal(300, 0, 0, 0), -1);
    EXPECT_EQ(soundCount(SoundOp::Play, sfx.grab), 0);
}

TEST_F(ModalTest, ClickDuringTimedWaitMarksButDoesNotEndIt) {
    boxWithButtons({{10, 10}});
    int pressedDrawnAtFlip = -1;
    // Taken before the call, because buttonSprites may no longer hold it when the wait is over.
    Sprite pressedImage = buttonSprites[0][1];
    hp->onFlip = [&](int n) {
        if (n == 2) {
            hp->setMouse(330, 250);
            hp->pushEvent(WindowEvent::LeftButtonReleased);
        }
        for (const DrawCall& d : hp->draws)
            if (d.op == DrawOp::Keyed && d.sprite == pressedImage && pressedDrawnAtFlip < 0) pressedDrawnAtFlip = n;
    };
    int32_t start = hp->clock();
    // The click does not cut the wait short, but its button is remembered and returned when the
    // time is up.
    EXPECT_EQ(showModal(200, 0, 0, 0), 0);
    EXPECT_EQ(pressedDrawnAtFlip, 4); // marked in the pass after the release, drawn in the next
    // More than 200 ms of timed frames, then the hold of more than 350 ms.
    EXPECT_GE(hp->clock() - start, 200 + 352);
}

TEST_F(ModalTest, PressedImageIsHeldAtLeast352Ms) {
    // Short and long frames are both tried because the hold can only end on a frame boundary.
    for (int frameMs : {1, 16, 40}) {
        hp->flipAdvanceMs = frameMs;
        boxWithButtons({{10, 10}});
        Sprite pressedImage = buttonSprites[0][1];
        int32_t firstPressed = -1, lastPressed = -1, previousFlip = hp->clock();
        hp->draws.clear();
        hp->onFlip = [&](int n) {
            if (n == 1) {
                hp->setMouse(330, 250);
                hp->pushEvent(WindowEvent::LeftButtonReleased);
            }
            // The log is emptied at the end of each hook call, so this looks at the draws of the
            // current frame alone.
            bool drawn = std::any_of(hp->draws.begin(), hp->draws.end(), [&](const DrawCall& d) {
                return d.op == DrawOp::Keyed && d.sprite == pressedImage;
            });
            if (drawn) {
                // The hold starts after the flip before it: each pass waits
                // for events before it flips.
                if (firstPressed < 0) firstPressed = previousFlip;
                lastPressed = hp->clock();
            }
            // Updated after its use above, so that during a hook call it still holds the time of
            // the flip before.
            previousFlip = hp->clock();
            hp->draws.clear();
        };
        hp->flips = 0;
        EXPECT_EQ(showModal(WaitForClick, 0, 0, 0), 0);
        EXPECT_GE(lastPressed - firstPressed, 352) << frameMs;
    }
}

TEST_F(ModalTest, RustleAndCloseSounds) {
    struct Case {
        int rustle;
        bool box;
        int rustles, closes;
    };
    // With a box, the rustle setting voices the rustle twice and leaves the close sound out;
    // without that setting the box gets one close sound. With no box, the rustle is voiced once
    // and nothing closes.
    for (Case c : {Case{1, true, 2, 0}, Case{0, true, 0, 1}, Case{0, false, 0, 0}, Case{1, false, 1, 0}}) {
        hp->sounds.clear();
        // The cases without a box rely on the previous showModal having set boxSprite back to 0.
        if (c.box) boxWithButtons({});
        showModal(20, c.rustle, 0, 0);
        EXPECT_EQ(soundCount(SoundOp::Voice, sfx.rustle), c.rustles) << c.rustle << c.box;
        EXPECT_EQ(soundCount(SoundOp::Play, sfx.close), c.closes) << c.rustle << c.box;
    }
}

TEST_F(ModalTest, KeyWaitCountsAReleaseOfAKeyAlreadyHeld) {
    for (int key : {KeyReturn, KeySpace}) {
        hp->pressKey(key);
        // Makes the key already down before showModal starts, so the wait sees only the held state
        // and then the release.
        hp->pollKeyboard();
        hp->flips = 0;
        hp->onFlip = [&](int n) {
            if (n == 3) hp->releaseKey(key);
        };
        EXPECT_EQ(showModal(WaitForKey, 0, 0, 0), -1);
        // The release after flip 3 is noticed without another frame being shown.
        EXPECT_EQ(hp->flips, 3) << key;
    }
}

TEST_F(ModalTest, EscapeEndsOnlyAClickWait) {
    // In a key wait Escape is ignored; Return then ends it.
    hp->onFlip = [&](int n) {
        if (n == 1) hp->pressKey(KeyEscape);
        if (n == 2) hp->releaseKey(KeyEscape);
        if (n == 3) hp->pressKey(KeyReturn);
        if (n == 4) hp->releaseKey(KeyReturn);
    };
    EXPECT_EQ(showModal(WaitForKey, 0, 0, 0), -1);
    // Had Escape counted, the wait would have ended at flip 2.
    EXPECT_EQ(hp->flips, 4);

    // The death test runs this block in a child process, so the exit ends only the child and the
    // test itself goes on.
    EXPECT_EXIT(
        {
            resetButtons(0);
            hp->flips = 0;
            hp->onFlip = [&](int n) {
                if (n == 1) hp->pressKey(KeyEscape);
                if (n == 2) hp->releaseKey(KeyEscape);
            };
            showModal(WaitForClick, 0, 0, 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ModalTest, ClosingTheWindowEndsTheProgramAlsoDuringTheHold) {
    // Closing after flip 1 falls in a timed wait. Closing after flip 4 falls in the hold, since
    // the click from flip 1 has been taken by then and the hold lasts far longer than a few 16 ms
    // frames.
    for (int closeAtFlip : {1, 4}) {
        EXPECT_EXIT(
            {
                boxWithButtons({{10, 10}});
                hp->onFlip = [&](int n) {
                    if (n == 1) {
                        hp->setMouse(330, 250);
                        hp->pushEvent(WindowEvent::LeftButtonReleased);
                    }
                    if (n == closeAtFlip) hp->pushEvent(WindowEvent::CloseWindow);
                };
                showModal(closeAtFlip == 1 ? 5000 : WaitForClick, 0, 0, 0);
            },
            ::testing::ExitedWithCode(0), "")
            << closeAtFlip;
    }
}

TEST_F(ModalTest, ButtonImagesAreTheBoxOnItsShadowAndPressedOntoIt) {
    font22 = hp->createFont(22, true);
    hp->setFontMetrics(font22, 10, 26);
    resetButtons(0);
    addButton(0, 40, 140);
    makeButtonSprites(TextBlock::casualLabel, font22, Rgb{1, 2, 3}, Rgb{4, 5, 6}, Rgb{7, 8, 9});
    // "Jolly Roger": 11 x 10 wide -> box 160 x 58.
    int w = hp->spriteWidth(boxSprite), h = hp->spriteHeight(boxSprite);
    ASSERT_EQ(w, 160);
    // One row of 26 plus 1.25 rows is 58.5, which rounds to the even 58.
    ASSERT_EQ(h, 58);
    for (int pressed : {0, 1}) {
        Sprite image = buttonSprites[0][static_cast<size_t>(pressed)];
        // The extra 15 pixels each way leave room for the shadow, and for the box when it moves
        // onto it. Both images share one size, so the clickable area does not change when pressed.
        EXPECT_EQ(hp->spriteWidth(image), w + 15);
        EXPECT_EQ(hp->spriteHeight(image), h + 15);
    }
    std::vector<DrawCall> screen;
    // Keeps draws on the back buffer only; the box's own fill and outlines go to the sprite.
    for (const DrawCall& d : hp->draws)
        if (d.target == 0 && d.op != DrawOp::Text) screen.push_back(d);
    ASSERT_GE(screen.size(), 7u);
    // The last seven calls build both images: clear, shadow, box and grab for the normal one, then
    // clear, shifted box and grab for the pressed one.
    auto tail = std::vector<DrawCall>(screen.end() - 7, screen.end());
    EXPECT_EQ(tail[0].op, DrawOp::FillRect);
    EXPECT_EQ(tail[0].colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(tail[1].op, DrawOp::FillRect);
    // Not pure black: a grab has black keyed out, so a shadow of (0, 0, 0) would vanish from the
    // image.
    EXPECT_EQ(tail[1].colour, (Rgb{10, 10, 10}));
    EXPECT_EQ(tail[1].x, 15);
    EXPECT_EQ(tail[1].w, w);
    EXPECT_EQ(tail[2].op, DrawOp::Opaque);
    EXPECT_EQ(tail[2].x, 0);
    EXPECT_EQ(tail[3].op, DrawOp::Grab);
    EXPECT_EQ(tail[3].sprite, buttonSprites[0][0]);
    EXPECT_EQ(tail[4].op, DrawOp::FillRect);
    EXPECT_EQ(tail[4].colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(tail[5].op, DrawOp::Opaque);
    EXPECT_EQ(tail[5].x, 15);
    EXPECT_EQ(tail[5].y, 15);
    EXPECT_EQ(tail[6].op, DrawOp::Grab);
    EXPECT_EQ(tail[6].sprite, buttonSprites[0][1]);
}

TEST_F(ModalTest, NoticeWaitsForGotItThenShowsASecondOfFrames) {
    font22 = hp->createFont(22, true);
    font30Bold = hp->createFont(30, true);
    int clickFlip = -1;
    hp->onFlip = [&](int n) {
        if (n == 2) {
            // The notice box is centred; "Got it!" sits at (160, 335) inside it.
            hp->setMouse(0, 0);
            // The later count of one grab sound shows that this miss was ignored.
            hp->pushEvent(WindowEvent::LeftButtonReleased); // a miss first
        }
        if (n == 5 && clickFlip < 0) {
            clickFlip = n;
            int w = 0, h = 0;
            // The box is the last laid out: find its size through the first
            // opaque draw of a sprite of the notice's height.
            for (const DrawCall& d : hp->draws)
                if (d.op == DrawOp::Opaque && d.target == 0 && d.w > 300) w = d.w, h = d.h;
            // Half the 1024 x 768 screen less half the box gives the box's corner; 165 and 340
            // then land five pixels inside the button.
            hp->setMouse(512 - w / 2 + 165, 384 - h / 2 + 340);
            hp->pushEvent(WindowEvent::LeftButtonReleased);
        }
    };
    int32_t start = hp->clock();
    showNotice();
    EXPECT_EQ(clickFlip, 5);
    EXPECT_EQ(soundCount(SoundOp::Voice, sfx.rustle), 2);
    EXPECT_EQ(soundCount(SoundOp::Play, sfx.grab), 1);
    // Five frames (16 ms and the 1 ms event wait), the hold, then more than a
    // second of plain frames.
    EXPECT_GT(hp->clock() - start, 5 * 17 + 352 + 1000);
    EXPECT_EQ(boxSprite, 0);
    EXPECT_TRUE(buttons.empty());
}

} // namespace sw::test
