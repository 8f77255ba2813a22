// "JACOB'S LADDER": rows, fonts and places, the measured width and the
// mode's corner pictures.
#include "records/ladder.h"
#include "records/ladder_screen.h"
#include "tests/records_support.h"

#include <tuple>

namespace sw::test {
namespace {

// Drives the blocking showLadder() from inside its own frame loop: show() hooks onFlip, works the
// keyboard there and notes the box and overlay handles while both are in use. The tests then judge
// the screen by the recorded draw calls.
class LadderScreenTest : public RecordsTest {
protected:
    // Returns a reference into the ladder itself, so tests can plant names and scores through it.
    LadderEntry& entryAt(int mode, int rank) {
        for (LadderEntry& e : ladder)
            if (e.mode == mode && e.rank == rank) return e;
        throw std::runtime_error("no such entry");
    }
    // Shows the ladder, closes it with Return; returns the box it showed.
    Sprite show() {
        hp->clearLogs();
        Sprite box = 0;
        int frames = 0;
        hp->onFlip = [&](int) {
            // Return goes down in one frame and up in the next, because the latch reports a
            // release only after a query has seen the key held. The throw after 100 frames ends a
            // wait that does not react.
            if (++frames == 1) box = boxSprite, overlay = boxOverlay, hp->pressKey(KeyReturn);
            if (frames == 2) hp->releaseKey(KeyReturn);
            if (frames > 100) throw ScriptStalled{};
        };
        showLadder();
        // The hook refers to local variables of this call, so it must be gone before they are.
        hp->onFlip = nullptr;
        return box;
    }
    // Takes the width from the box's opaque draw, as the sprite itself is freed before show()
    // returns. A box that was not drawn gives -1.
    int boxWidth(Sprite box) const {
        for (const DrawCall& d : hp->draws)
            if (d.op == DrawOp::Opaque && d.sprite == box) return d.w;
        return -1;
    }
    Sprite overlay = 0;
};

TEST_F(LadderScreenTest, RowsOfTheModeWithTheirFontsAndPlaces) {
    const int ys[20] = {70,  130, 160, 190, 220, 250, 280, 310, 340, 370,
                        415, 440, 465, 490, 515, 540, 565, 590, 615, 640};
    for (int mode : {Casual, Survival}) {
        SCOPED_TRACE(mode);
        buildFreshLadder();
        for (int rank = 1; rank <= 20; ++rank) {
            std::string name = "M"; // appended: GCC 12 warns falsely on "M" + ...
            name += std::to_string(mode);
            name += 'r';
            name += std::to_string(rank);
            entryAt(mode, rank).name = std::move(name);
        }
        game.playMode = mode;
        game.levelKind = Forest;
        const Sprite box = show();
        ASSERT_NE(box, 0);
        const int width = boxWidth(box);
        EXPECT_EQ(hp->sprite(box), nullptr) << "freed when the wait ends";

        std::vector<DrawCall> texts;
        for (const DrawCall& d : hp->draws)
            if (d.op == DrawOp::Text && d.target == box) texts.push_back(d);
        ASSERT_EQ(texts.size(), 1u + 3u * 20u);
        const std::string title = "JACOB'S LADDER";
        EXPECT_EQ(std::make_tuple(texts[0].text, texts[0].font, texts[0].y), std::make_tuple(title, font35, 10));
        EXPECT_EQ(texts[0].x, width / 2 - hp->textWidth(font35, title) / 2);
        EXPECT_EQ(texts[0].colour, (Rgb{0, 0, 0}));
        for (int rank = 1; rank <= 20; ++rank) {
            SCOPED_TRACE(rank);
            const LadderEntry& e = entryAt(mode, rank);
            const Font font = rank == 1 ? font35 : rank <= 10 ? font30 : font20;
            const DrawCall* row = &texts[static_cast<size_t>(1 + 3 * (rank - 1))];
            const std::string score = std::to_string(e.score);
            EXPECT_EQ(std::make_tuple(row[0].text, row[0].x, row[0].y),
                      std::make_tuple(std::to_string(rank) + ".", 20, ys[rank - 1]));
            EXPECT_EQ(std::make_tuple(row[1].text, row[1].x, row[1].y), std::make_tuple(e.name, 85, ys[rank - 1]));
            EXPECT_EQ(std::make_tuple(row[2].text, row[2].x, row[2].y),
                      std::make_tuple(score, width - hp->textWidth(font, score + "  "), ys[rank - 1]));
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(row[i].font, font);
                EXPECT_EQ(row[i].colour, themeDark[Forest]);
            }
        }
        EXPECT_EQ(timesPlayed(sfx.rustle), 2) << "opening and closing";
    }
}

TEST_F(LadderScreenTest, WidthFollowsTheCasualLeaderOnly) {
    const std::string longName(40, 'L');
    // The title has 14 characters, so this equals its width as long as the headless font gives
    // each character the same width.
    const int titleWidth = 14 * hp->textWidth(font35, "J");
    struct Case {
        const char* what;
        int mode;
        std::string casualLeader;
        int32_t casualScore;
        std::string survivalLeader;
        int width;
    };
    // Name and score are measured together as one string without a gap. The last two cases swap
    // the long name between the modes while showing Survival, which tells whose leader sets the
    // width.
    const Case cases[] = {
        {"fresh: never narrower than the title + 150", Casual, "...", 50000, "...", titleWidth + 150},
        {"a longer leader widens it", Casual, "Bartholomew", 123456, "...",
         hp->textWidth(font35, "Bartholomew123456") + 150},
        {"clamped at 768 + 150", Casual, longName, 50000, "...", 918},
        {"the Casual leader widens the Survival screen too", Survival, longName, 50000, "...", 918},
        {"the Survival leader is not measured", Survival, "...", 50000, longName, titleWidth + 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buildFreshLadder();
        entryAt(Casual, 1).name = c.casualLeader;
        entryAt(Casual, 1).score = c.casualScore;
        entryAt(Survival, 1).name = c.survivalLeader;
        game.playMode = c.mode;
        EXPECT_EQ(boxWidth(show()), c.width);
    }
}

TEST_F(LadderScreenTest, TheModesCornerPictures) {
    // The two pictures differ in both width and height, so a mix-up also shows in the expected
    // positions and sizes.
    tileSprites[Heart] = hp->createSprite(64, 60);
    tileSprites[Landing] = hp->createSprite(72, 50);
    for (int mode : {Casual, Survival}) {
        SCOPED_TRACE(mode);
        buildFreshLadder();
        game.playMode = mode;
        const Sprite picture = tileSprites[mode == Survival ? Heart : Landing];
        const Sprite box = show();
        const int width = boxWidth(box);
        ASSERT_GT(width, 0);
        // Black fill, the picture at both top corners, then the grab that becomes the overlay.
        std::vector<std::tuple<DrawOp, Sprite, int, int, int, int>> composed;
        size_t i = 0;
        while (i < hp->draws.size() && !(hp->draws[i].op == DrawOp::FillRect && hp->draws[i].target == 0)) ++i;
        for (; i < hp->draws.size(); ++i) {
            const DrawCall& d = hp->draws[i];
            composed.emplace_back(d.op, d.op == DrawOp::FillRect ? 0 : d.sprite, d.x, d.y, d.w, d.h);
            if (d.op == DrawOp::Grab) break;
        }
        const int pw = hp->spriteWidth(picture), ph = hp->spriteHeight(picture);
        const std::vector<std::tuple<DrawOp, Sprite, int, int, int, int>> expected{
            {DrawOp::FillRect, 0, 0, 0, width, 690},
            {DrawOp::Keyed, picture, 0, 0, pw, ph},
            {DrawOp::Keyed, picture, width - pw, 0, pw, ph},
            {DrawOp::Grab, overlay, 0, 0, width, 690},
        };
        EXPECT_EQ(composed, expected);
        // The box is centred on (512, 384), which puts its top edge at 384 - 345 = 39.
        const int boxX = 512 - width / 2, boxY = 384 - 690 / 2;
        bool overlayShown = false;
        for (const DrawCall& d : hp->draws)
            overlayShown |= d.op == DrawOp::Keyed && d.sprite == overlay && d.x == boxX && d.y == boxY;
        EXPECT_TRUE(overlayShown);
    }
}

} // namespace
} // namespace sw::test
