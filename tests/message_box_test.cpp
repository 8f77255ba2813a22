/*
 * Checks how layoutMessageBox turns stored text lines into a box sprite, and how makeBoxSprite
 * fills, frames and replaces that sprite. The lines go in through the globals messageLines and
 * messageLineCount; the result comes back in the globals boxSprite and boxOverlay and in the draws
 * that the headless platform hp records. A test sets the font metrics and the lines first, then
 * lays out, then compares sizes and draw calls with fixed numbers.
 */
#include "tests/test_support.h"

#include "dialogs/message_box.h"
#include "dialogs/text_blocks.h"

#include <string>
#include <tuple>
#include <vector>

namespace sw::test {
namespace {

class MessageBoxTest : public HeadlessTest {
protected:
    void TearDown() override {
        // These handles are globals and would carry over into the next test, where makeBoxSprite
        // would try to free sprites that belong to this one.
        boxSprite = boxOverlay = 0;
        HeadlessTest::TearDown();
    }
    // Entry 0 is a blank filler, so text rows start at index 1 and the vector is one longer than
    // messageLineCount.
    void setLines(const std::vector<std::string>& lines) {
        messageLines.assign(1, "");
        messageLines.insert(messageLines.end(), lines.begin(), lines.end());
        messageLineCount = static_cast<int32_t>(lines.size());
    }
    std::vector<DrawCall> ofOp(DrawOp op) const {
        std::vector<DrawCall> out;
        for (const DrawCall& d : hp->draws)
            if (d.op == op) out.push_back(d);
        return out;
    }
};

// Three different colours, so that swapped arguments show up as a failure.
const Rgb fill{255, 255, 128}, frame{80, 49, 33}, ink{1, 2, 3};

TEST_F(MessageBoxTest, LayoutSizesTheBoxAndPlacesTheRows) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int charWidth, height;
        int boxW, boxH;
        std::vector<int> rowsY; // y of each non-empty line, in order
    };
    // Width is the longest line times the character width, plus 50: 6 x 10 + 50 = 110. Height is
    // the sum of the non-empty rows plus 1.25 rows: 90 + 37.5 = 127.5. Halves round to the even
    // number, hence 128 here but 84 for 84.5. The first row sits half a row down, cut to a whole
    // number (31 gives 15), and each index adds one row, so an empty middle line moves the next
    // from 45 to 75.
    const Case cases[] = {
        {"three of height 30", {"abc", "abcdef", "ab"}, 10, 30, 110, 128, {15, 45, 75}},
        {"two of height 26 (84.5 rounds to 84)", {"abcd", "ab"}, 7, 26, 78, 84, {13, 39}},
        {"empty line keeps its row, adds no height", {"ab", "", "abcd"}, 10, 30, 90, 98, {15, 75}},
        {"last line empty: H from the last non-empty", {"abcde", "x", ""}, 10, 20, 100, 65, {10, 30}},
        {"a blank of one space counts", {"abc", " "}, 10, 20, 80, 65, {10, 30}},
        {"one line of height 31 (69.75 rounds to 70)", {"a"}, 10, 31, 60, 70, {15}},
    };
    for (const Case& c : cases) {
        const Font f = hp->createFont(22, true);
        hp->setFontMetrics(f, c.charWidth, c.height);
        setLines(c.lines);
        // Drops the draws of the previous case; otherwise ofOp would count its texts too.
        hp->clearLogs();
        layoutMessageBox(f, fill, frame, ink);
        ASSERT_NE(boxSprite, 0) << c.name;
        EXPECT_EQ(hp->spriteWidth(boxSprite), c.boxW) << c.name;
        EXPECT_EQ(hp->spriteHeight(boxSprite), c.boxH) << c.name;
        auto texts = ofOp(DrawOp::Text);
        // Must stop the test on a mismatch, because texts[k] and rowsY[k] are indexed below.
        ASSERT_EQ(texts.size(), c.rowsY.size()) << c.name;
        size_t k = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            // An empty line makes no text draw, so k counts drawn lines while i counts stored
            // ones.
            if (c.lines[i].empty()) continue;
            const DrawCall& t = texts[k];
            EXPECT_EQ(t.text, c.lines[i]) << c.name;
            EXPECT_EQ(std::tie(t.x, t.y), std::make_tuple(20, c.rowsY[k])) << c.name << " line " << i + 1;
            EXPECT_EQ(t.target, boxSprite);
            EXPECT_EQ(t.font, f);
            EXPECT_EQ(t.colour, ink);
            ++k;
        }
    }
}

TEST_F(MessageBoxTest, WidthIsTheWidestLinePlus50WhateverTheFont) {
    setLines({"short", "the widest line", "mid line"});
    for (int cw : {4, 9, 13}) {
        const Font f = hp->createFont(30, true);
        hp->setFontMetrics(f, cw, 40);
        layoutMessageBox(f, fill, Rgb{9, 9, 9}, ink);
        // The longest line has 15 characters, giving 110, 185 and 245 for the three widths.
        EXPECT_EQ(hp->spriteWidth(boxSprite), 15 * cw + 50);
    }
}

TEST_F(MessageBoxTest, BoxIsFilledThenFramedFivePixelsWide) {
    makeBoxSprite(200, 100, fill, frame);
    ASSERT_NE(boxSprite, 0);
    ASSERT_EQ(hp->draws.size(), 6u);
    const DrawCall& f = hp->draws[0];
    EXPECT_EQ(f.op, DrawOp::FillRect);
    EXPECT_EQ(std::tie(f.x, f.y, f.w, f.h), std::make_tuple(0, 0, 200, 100));
    EXPECT_EQ(f.colour, fill);
    for (int i = 0; i < 5; ++i) {
        const DrawCall& o = hp->draws[1 + i];
        EXPECT_EQ(o.op, DrawOp::OutlineRect);
        EXPECT_EQ(o.target, boxSprite);
        // Outline i is inset by i on all four sides, so the last one is 192 x 92 at (4, 4) and the
        // five together form a solid frame.
        EXPECT_EQ(std::tie(o.x, o.y, o.w, o.h), std::make_tuple(i, i, 200 - 2 * i, 100 - 2 * i));
        EXPECT_EQ(o.colour, frame);
    }
    ASSERT_NE(boxOverlay, 0);
    // The layout leaves a 1 x 1 overlay, which a caller may replace with a larger one, as the next
    // test does.
    EXPECT_EQ(hp->spriteWidth(boxOverlay), 1);
    EXPECT_EQ(hp->spriteHeight(boxOverlay), 1);
}

TEST_F(MessageBoxTest, NewBoxFreesThePreviousBoxAndOverlay) {
    makeBoxSprite(100, 60, fill, frame);
    const Sprite oldBox = boxSprite, oldOverlay = boxOverlay;
    const int live = hp->liveSprites();
    makeBoxSprite(120, 60, fill, frame);
    EXPECT_EQ(hp->sprite(oldBox), nullptr);
    EXPECT_EQ(hp->sprite(oldOverlay), nullptr);
    // Two sprites freed and two made leave the count unchanged; a leak would raise it.
    EXPECT_EQ(hp->liveSprites(), live);
    // An overlay put in place by a caller after the layout is freed as well.
    hp->freeSprite(boxOverlay);
    boxOverlay = hp->createSprite(300, 200);
    const Sprite callerOverlay = boxOverlay;
    makeBoxSprite(50, 50, fill, frame);
    EXPECT_EQ(hp->sprite(callerOverlay), nullptr);
    EXPECT_EQ(hp->liveSprites(), live);
}

TEST_F(MessageBoxTest, BoxThatCannotBeDrawnOnStaysBlackAndWithoutText) {
    setLines({"Blimey!"});
    hp->targetsDrawable = false;
    layoutMessageBox(0, fill, frame, ink);
    // The sprite is still made and its handle kept; only the drawing on it is skipped.
    EXPECT_NE(boxSprite, 0);
    EXPECT_TRUE(hp->draws.empty());
}

TEST_F(MessageBoxTest, StoredBlockLaysOutWithItsBlankRows) {
    const Font f = hp->createFont(30, true);
    hp->setFontMetrics(f, 10, 40);
    loadTextBlock(TextBlock::namePromptText);
    layoutMessageBox(f, fill, frame, ink);
    // Three rows of 40 and a last row " " of 40: round(50 + 120) = 170.
    EXPECT_EQ(hp->spriteHeight(boxSprite), 170);
    EXPECT_EQ(hp->spriteWidth(boxSprite), 26 * 10 + 50);
    // Matches the three rows counted in the height: an empty row is neither drawn nor added.
    EXPECT_EQ(ofOp(DrawOp::Text).size(), 3u);
}

} // namespace
} // namespace sw::test
