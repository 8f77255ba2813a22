#include "tests/test_support.h"

#include "presentation/frame.h"
#include "levels/catalogue.h"

#include <algorithm>
#include <set>

namespace sw::test {
namespace {

class FrameTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        game.mapMaxX = game.mapMaxY = 20;
        clearLevel();
        for (int x = 1; x < 20; ++x)
            for (int y = 1; y < 20; ++y) floorGrid[x][y] = seenGrid[x][y] = 1;
        sightMask = islandMask;
        game.floorSprite = hp->createSprite(80, 80);
        tileSprites[Player] = hp->createSprite(80, 80);
        tileSprites[Foe] = hp->createSprite(80, 80);
        gfx.fow = hp->createSprite(80, 80);
        gfx.panelSprite = hp->createSprite(304, 768);
        game.lives = 3;
        game.energy = 250;
        Entity p;
        p.kind = Player;
        p.x = p.y = 10;
        entities.push_back(p);
        game.player = &entities.back();
        Entity foe;
        foe.kind = Foe;
        foe.x = 11, foe.y = 10;
        foe.layer = 2;
        foe.opacity = 255;
        entities.push_back(foe);
        foe.x = 60; // off screen, still wiggles
        entities.push_back(foe);
    }
    void TearDown() override {
        gfx = Graphics{};
        HeadlessTest::TearDown();
    }
    // One frame of a play loop: render, then flip (the clock moves by the flip).
    void frame() {
        renderFrame();
        hp->flip();
    }
    // Runs steady frames until the frame timing has settled on flipAdvanceMs.
    void settle() {
        for (int i = 0; i < 3; ++i) frame();
    }
    std::vector<Entity*> foes() {
        std::vector<Entity*> out;
        for (Entity& e : entities)
            if (e.kind == Foe) out.push_back(&e);
        return out;
    }
};

TEST_F(FrameTest, ClearsThenDrawsMapThenPanelWithoutFlipping) {
    renderFrame();
    ASSERT_FALSE(hp->draws.empty());
    EXPECT_EQ(hp->draws.front().op, DrawOp::Clear);
    EXPECT_EQ(hp->draws.front().colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(hp->draws.back().sprite, gfx.panelSprite);
    const size_t fogs = std::count_if(hp->draws.begin(), hp->draws.end(),
                                      [](const DrawCall& d) { return d.sprite == gfx.fow; });
    EXPECT_EQ(fogs, 81u);
    EXPECT_EQ(hp->flips, 0);
}

TEST_F(FrameTest, FrameTimingUsesThePreviousDurationThenMeasuresTheNewOne) {
    hp->setClock(1000);
    game.lastFrameTime = 900;
    game.frameMs = 40;
    game.wiggleMs = 100;
    renderFrame();
    EXPECT_EQ(game.wiggleMs, 100); // advanced by the factor of the frame before: still 0
    EXPECT_DOUBLE_EQ(game.frameFactor, 0.04);
    EXPECT_EQ(game.frameMs, 100);
    EXPECT_EQ(game.lastFrameTime, 1000);
    hp->setClock(1016);
    renderFrame();
    EXPECT_EQ(game.wiggleMs, 140);
    EXPECT_DOUBLE_EQ(game.frameFactor, 0.1);
    EXPECT_EQ(game.frameMs, 16);
}

// A clock that wraps past the int32 range (a real one after ~24.9 days, or a
// replayed jump) still gives the short frame it was; the sanitizer build
// aborts on the overflow a plain subtraction makes here.
TEST_F(FrameTest, FrameTimeAcrossTheClockWrapIsTheShortDifference) {
    struct Case {
        int32_t before, now, frameMs;
    };
    const Case cases[] = {
        {INT32_MAX, INT32_MIN, 1},
        {INT32_MAX - 10, INT32_MIN + 5, 16},
        {INT32_MIN, INT32_MAX, -1},
        {-8, 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.now));
        game.lastFrameTime = c.before;
        hp->setClock(c.now);
        renderFrame();
        EXPECT_EQ(game.frameMs, c.frameMs);
        EXPECT_EQ(game.lastFrameTime, c.now);
    }
}

TEST_F(FrameTest, OneFrameOf400MsWigglesExactlyOnceAndDropsTheExcess) {
    game.frameFactor = 0.4;
    for (Entity* f : foes()) f->offsetX = f->offsetY = 0;
    updateAnimations();
    EXPECT_EQ(game.wiggleMs, 0);
    for (Entity* f : foes()) {
        // One wiggle moves a centred Foe by 5 on each axis; a second would bring it back.
        EXPECT_EQ(std::abs(f->offsetX), 5);
        EXPECT_EQ(std::abs(f->offsetY), 5);
        EXPECT_TRUE(f->angle == 0 || f->angle == 350 || f->angle == 10) << f->angle;
    }
    // A wiggled Foe returns to the centre at the next wiggle.
    updateAnimations();
    for (Entity* f : foes()) EXPECT_EQ(std::tie(f->offsetX, f->offsetY), std::make_tuple(0, 0));
}

TEST_F(FrameTest, WiggleWaitsUntilMoreThan300Ms) {
    game.frameFactor = 0.1;
    for (int i = 0; i < 3; ++i) updateAnimations(); // 300: not yet
    EXPECT_EQ(game.wiggleMs, 300);
    for (Entity* f : foes()) EXPECT_EQ(f->offsetX, 0);
    game.frameFactor = 0.001;
    updateAnimations();
    EXPECT_EQ(game.wiggleMs, 0);
    for (Entity* f : foes()) EXPECT_NE(f->offsetX, 0);
}

TEST_F(FrameTest, WiggleAnglesAndOffsetsCoverTheirValues) {
    std::set<int> angles, offsets;
    game.frameFactor = 0.301;
    for (int i = 0; i < 200; ++i) {
        updateAnimations();
        for (Entity* f : foes()) {
            angles.insert(f->angle);
            offsets.insert(f->offsetX);
            offsets.insert(f->offsetY);
        }
    }
    EXPECT_EQ(angles, (std::set<int>{0, 10, 350}));
    EXPECT_EQ(offsets, (std::set<int>{-5, 0, 5}));
}

TEST_F(FrameTest, HurtFlashRunsOutAfter550MsUnlessDeadOrStarved) {
    struct Case {
        int lives;
        float energy;
        bool stillOn;
    };
    for (Case c : {Case{3, 250, false}, Case{0, 250, true}, Case{2, 0, true}, Case{0, 0, true}}) {
        game.lives = c.lives;
        game.energy = c.energy;
        game.hurtFlashMs = 1;
        game.frameFactor = 0.1;
        for (int i = 0; i < 100; ++i) updateAnimations();
        EXPECT_EQ(game.hurtFlashMs != 0, c.stillOn) << "lives " << c.lives << " energy " << c.energy;
    }
}

TEST_F(FrameTest, HurtFlashIsOnThrough550AndOffJustAfter) {
    game.hurtFlashMs = 1;
    game.frameFactor = 0.549;
    updateAnimations();
    EXPECT_EQ(game.hurtFlashMs, 550);
    game.frameFactor = 0.001;
    updateAnimations();
    EXPECT_EQ(game.hurtFlashMs, 0);
}

TEST_F(FrameTest, ShakeOffsetsStayInTheirRangeByEquipment) {
    struct Case {
        int sword, shield;
        int lo;
    };
    for (Case c : {Case{0, 0, -6}, Case{1, 0, -5}, Case{0, 1, -5}, Case{1, 1, -4}}) {
        game.hasSword = c.sword;
        game.hasShield = c.shield;
        game.frameFactor = 0.016;
        std::set<int> xs, ys;
        for (int i = 0; i < 2000; ++i) {
            game.shakeMs = 1;
            updateAnimations();
            xs.insert(game.shakeX);
            ys.insert(game.shakeY);
        }
        EXPECT_EQ(*xs.begin(), c.lo);
        EXPECT_EQ(*xs.rbegin(), 6);
        EXPECT_EQ(*ys.begin(), c.lo);
        EXPECT_EQ(*ys.rbegin(), 6);
        EXPECT_EQ(xs.size(), static_cast<size_t>(7 - c.lo));
    }
}

TEST_F(FrameTest, ShakeEndsAfter250MsWithItsOffsetsReset) {
    game.shakeMs = 1;
    game.frameFactor = 0.1;
    updateAnimations();
    updateAnimations();
    EXPECT_EQ(game.shakeMs, 201);
    updateAnimations();
    EXPECT_EQ(game.shakeMs, 0);
    EXPECT_EQ(std::tie(game.shakeX, game.shakeY), std::make_tuple(0, 0));
}

TEST_F(FrameTest, ShakeChosenInOneFrameShowsInTheNext) {
    game.shakeMs = 1;
    renderFrame();
    const int sx = game.shakeX, sy = game.shakeY;
    auto playerDraw = [&] {
        for (const DrawCall& d : hp->draws)
            if (d.sprite == tileSprites[Player]) return std::make_pair(d.x, d.y);
        return std::make_pair(-1, -1);
    };
    EXPECT_EQ(playerDraw(), std::make_pair(320, 320));
    hp->clearLogs();
    renderFrame();
    EXPECT_EQ(playerDraw(), std::make_pair(320 + sx, 320 + sy));
}

TEST_F(FrameTest, LongPauseAdvancesTheTimersInTheThirdFrameAfterIt) {
    settle();
    game.wiggleMs = 0;
    game.hurtFlashMs = 1;
    hp->advanceClock(5000); // a screen that draws no frames
    const int expectedWiggle[] = {16, 32, 0};
    const int expectedHurt[] = {17, 33, 0};
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(game.wiggleMs, expectedWiggle[i]) << "frame " << i + 1;
        EXPECT_EQ(game.hurtFlashMs, expectedHurt[i]) << "frame " << i + 1;
    }
    EXPECT_EQ(game.frameMs, 16);
    for (Entity* f : foes()) EXPECT_NE(f->offsetX, 0); // the third frame wiggled
}

} // namespace
} // namespace sw::test
