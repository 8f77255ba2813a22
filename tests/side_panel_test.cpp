/*
 * Checks what the side panel draws by reading back the draw calls that the headless platform logs.
 * The fixture fills the global sprites, fonts and game fields with known values; each test then
 * calls a panel function and compares operation, target, position, size and colour. Drawing has
 * two stages: redrawPanelSprite paints the texts and the energy bar into gfx.panelSprite, and
 * drawPanel puts that sprite on the screen with hearts and icons over it. The log in hp->draws
 * grows until clearLogs, so the tests that loop over cases clear it before each redraw.
 */
#include "tests/test_support.h"

#include "play/score.h"
#include "presentation/side_panel.h"
#include "records/ladder.h"
#include "levels/catalogue.h"

#include <vector>

namespace sw::test {
namespace {

// The panel code reads its handles and values from globals, so the fixture sets those instead of
// passing arguments, and has to reset them afterwards.
class SidePanelTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        gfx.panelSprite = hp->createSprite(304, 768);
        // Separate handles let a comparison of texts tell which font was used. font30 gets none
        // here, as no expected text uses it.
        font18 = hp->createFont(18, false);
        font20 = hp->createFont(20, false);
        font22 = hp->createFont(22, true);
        font30Bold = hp->createFont(30, true);
        font35 = hp->createFont(35, true);
        for (int k : {Heart, Tool, TorchIconSlot, Doubloon}) tileSprites[k] = hp->createSprite(80, 80);
        Entity p;
        p.kind = Player;
        entities.push_back(p);
        // Taken after the push, so it points at the stored entity and not at the local p.
        game.player = &entities.back();
        game.levelNumber = 4;
        game.playerName = "Anne";
        game.doubloonsFound = 12;
        game.bestScore = 900;
        game.energy = 180;
        currentRecord->score = 345;
    }
    void TearDown() override {
        // The handles belong to this test's platform; zeroing them keeps a later test from drawing
        // with stale numbers.
        gfx = Graphics{};
        font18 = font20 = font22 = font30 = font30Bold = font35 = 0;
        HeadlessTest::TearDown();
    }
    // Copies the calls with this operation in the order they were drawn, so comparing the result
    // also checks the drawing order.
    std::vector<DrawCall> ofOp(DrawOp op) const {
        std::vector<DrawCall> out;
        for (const DrawCall& d : hp->draws)
            if (d.op == op) out.push_back(d);
        return out;
    }
    struct Text {
        Font font;
        int x, y;
        Rgb colour;
        std::string text;
        // Compares member by member, so one EXPECT_EQ on two lists covers font, position, colour
        // and wording.
        bool operator==(const Text&) const = default;
    };
    std::vector<Text> texts() const {
        std::vector<Text> out;
        for (const DrawCall& d : ofOp(DrawOp::Text)) {
            // Does not stop the test: a text on a wrong target is reported and still listed.
            EXPECT_EQ(d.target, gfx.panelSprite);
            out.push_back({d.font, d.x, d.y, d.colour, d.text});
        }
        return out;
    }
    // Listed in drawing order: a dark shadow comes before its light text, or it would cover it.
    // The level's shadow is 2 right and 3 down (17, 43 against 15, 40), the others 2 and 2; the
    // name has none. Values are read at the call, so call this after changing the game.
    std::vector<Text> expectedTexts() const {
        const Rgb light{230, 159, 87}, dark{69, 48, 26}, blue{0, 150, 255}, navy{0, 50, 84};
        const std::string level = "LEVEL " + std::to_string(game.levelNumber);
        const std::string coins = "x " + std::to_string(game.doubloonsFound);
        const std::string score = "SCORE: " + std::to_string(currentRecord->score);
        const std::string best = "Crows Nest: " + std::to_string(game.bestScore);
        return {
            {font35, 17, 43, dark, level},
            {font35, 15, 40, light, level},
            {font20, 55, 110, light, game.playerName},
            {font30Bold, 132, 402, Rgb{79, 79, 0}, coins},
            {font30Bold, 130, 400, Rgb{255, 255, 0}, coins},
            {font22, 12, 602, navy, score},
            {font22, 10, 600, blue, score},
            {font18, 17, 642, navy, best},
            {font18, 15, 640, blue, best},
        };
    }
};

TEST_F(SidePanelTest, ClearFillsTheWholePanelSpriteBlack) {
    clearPanelSprite();
    ASSERT_EQ(hp->draws.size(), 1u);
    const DrawCall& d = hp->draws[0];
    EXPECT_EQ(d.op, DrawOp::FillRect);
    EXPECT_EQ(d.target, gfx.panelSprite);
    EXPECT_EQ(std::tie(d.x, d.y, d.w, d.h), std::make_tuple(0, 0, 304, 768));
    EXPECT_EQ(d.colour, (Rgb{0, 0, 0}));
}

TEST_F(SidePanelTest, RedrawClearsThenDrawsEveryTextWithItsShadow) {
    redrawPanelSprite();
    ASSERT_FALSE(hp->draws.empty());
    // The fill has to come first; later it would wipe out the texts.
    EXPECT_EQ(hp->draws.front().op, DrawOp::FillRect);
    EXPECT_EQ(hp->draws.front().w, 304);
    EXPECT_EQ(texts(), expectedTexts());
}

// Each change of a shown field, then a redraw the way the game makes one:
// every text shows the current values of all its fields.
TEST_F(SidePanelTest, TextsFollowEveryFieldAfterAnyChange) {
    // A plain function pointer is enough because the lambdas capture nothing and change globals.
    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"level", [] { game.levelNumber = 17; }},       {"name", [] { game.playerName = "Calico Jack"; }},
        {"doubloons", [] { game.doubloonsFound = 0; }}, {"best", [] { game.bestScore = 123456; }},
        {"score", [] { currentRecord->score = -20; }},
    };
    // The changes add up: the last round still has level 17, Calico Jack, no doubloons and the
    // best score 123456.
    for (const Change& c : changes) {
        c.apply();
        hp->clearLogs();
        // Adding 0 leaves the score alone but still redraws the panel.
        addScore(0);
        EXPECT_EQ(texts(), expectedTexts()) << c.what;
    }
    hp->clearLogs();
    // The score was -20, so it becomes 999980, which beats 123456 and becomes the best score.
    addScore(1000000); // raises the best score too
    EXPECT_EQ(game.bestScore, 999980);
    EXPECT_EQ(texts(), expectedTexts());
}

TEST_F(SidePanelTest, EnergyBarWidthAndItsFullOutline) {
    struct Case {
        float energy;
        int width;
    };
    // One point of energy is one pixel, and 250 fills the outline exactly.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{125, 125}, Case{250, 250}}) {
        game.energy = c.energy;
        hp->clearLogs();
        redrawPanelSprite();
        std::vector<DrawCall> bars;
        // The black background is a FillRect too, but it starts at y 0; y 500 picks out the bar.
        for (const DrawCall& d : ofOp(DrawOp::FillRect))
            if (d.y == 500) bars.push_back(d);
        // A zero-wide bar may be issued or left out, but never shows.
        if (c.width == 0) {
            for (const DrawCall& d : bars) EXPECT_EQ(d.w, 0);
        } else {
            ASSERT_EQ(bars.size(), 1u) << c.energy;
            EXPECT_EQ(std::tie(bars[0].x, bars[0].w, bars[0].h), std::make_tuple(20, c.width, 50));
            EXPECT_EQ(bars[0].colour, (Rgb{255, 75, 0}));
        }
        auto outlines = ofOp(DrawOp::OutlineRect);
        // The outline keeps its width of 250 at any of these energies.
        ASSERT_EQ(outlines.size(), 1u);
        const DrawCall& o = outlines[0];
        EXPECT_EQ(std::tie(o.x, o.y, o.w, o.h), std::make_tuple(20, 500, 250, 50));
        EXPECT_EQ(o.colour, (Rgb{255, 255, 255}));
        EXPECT_EQ(o.target, gfx.panelSprite);
    }
}

TEST_F(SidePanelTest, PanelThatCannotBeDrawnOnStaysWithoutTexts) {
    hp->targetsDrawable = false;
    redrawPanelSprite();
    // Nothing at all may be logged: a fill or text issued now would land somewhere other than the
    // panel sprite.
    EXPECT_TRUE(hp->draws.empty());
    // Later drawing goes to the screen again.
    hp->targetsDrawable = true;
    drawPanel();
    // Target 0 is the screen. Had the failed redraw left the panel sprite selected, its handle
    // would show here.
    for (const DrawCall& d : hp->draws) EXPECT_EQ(d.target, 0);
}

TEST_F(SidePanelTest, DrawPanelShowsTheSpriteThenHeartsAndIcons) {
    struct Icon {
        Sprite s;
        int x, y;
    };
    struct Case {
        int lives, tool, torch;
    };
    for (Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{3, 0, 1}, Case{7, 1, 1}}) {
        game.lives = c.lives;
        game.hasTool = c.tool;
        game.hasTorch = c.torch;
        hp->clearLogs();
        drawPanel();
        ASSERT_FALSE(hp->draws.empty());
        const DrawCall& panel = hp->draws[0];
        EXPECT_EQ(panel.op, DrawOp::Opaque);
        EXPECT_EQ(panel.sprite, gfx.panelSprite);
        EXPECT_EQ(std::tie(panel.x, panel.y), std::make_tuple(720, 0));
        std::vector<Icon> expected;
        // Each heart sits 35 right and 5 down from the one before: the third is at 720 + 70 = 790,
        // 150 + 10 = 160.
        for (int i = 1; i <= c.lives; ++i)
            expected.push_back({tileSprites[Heart], 720 + 35 * (i - 1), 150 + 5 * (i - 1)});
        if (c.tool) expected.push_back({tileSprites[Tool], 740, 275});
        if (c.torch) expected.push_back({tileSprites[TorchIconSlot], 820, 275});
        expected.push_back({tileSprites[Doubloon], 770, 400});
        // One more for the panel sprite itself. It must hold before the loop below indexes the
        // log.
        ASSERT_EQ(hp->draws.size(), expected.size() + 1) << "lives " << c.lives;
        for (size_t i = 0; i < expected.size(); ++i) {
            const DrawCall& d = hp->draws[i + 1];
            EXPECT_EQ(d.op, DrawOp::Keyed);
            EXPECT_EQ(d.target, 0);
            EXPECT_EQ(std::tie(d.sprite, d.x, d.y), std::tie(expected[i].s, expected[i].x, expected[i].y))
                << "lives " << c.lives << " icon " << i;
        }
    }
    // The seventh heart ends at (930, 180).
    EXPECT_EQ(std::tie(hp->draws[7].x, hp->draws[7].y), std::make_tuple(930, 180));
}

TEST_F(SidePanelTest, WithoutAPlayerOnlyThePanelSpriteIsShown) {
    game.player = nullptr;
    // With lives left, only the missing player can be what hides the hearts.
    game.lives = 3;
    drawPanel();
    ASSERT_EQ(hp->draws.size(), 1u);
    EXPECT_EQ(hp->draws[0].sprite, gfx.panelSprite);
}

} // namespace
} // namespace sw::test
