// "JACOB'S LADDER": the 20 best scores of the current mode over the game view.
#include "records/ladder_screen.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"

#include <iterator>
#include <string>

namespace sw {
namespace {

const std::string title = "JACOB'S LADDER";
constexpr int boxHeight = 690;
constexpr int widestText = 768;

struct RowStyle {
    Font font;
    int advance;
};

RowStyle rowStyle(int32_t rank) {
    if (rank <= 1) return {font35, 60};
    if (rank <= 9) return {font30, 30};
    if (rank == 10) return {font30, 45};
    return {font20, 25};
}

// Only the Casual leader is measured, whichever ladder is shown: a long name
// there widens both screens, and no other entry can.
int measuredWidth() {
    Platform& p = platform();
    if (!p.setTarget(0) || ladder.size() < 2) return 0;
    const LadderEntry& leader = *std::next(ladder.begin());
    const int64_t wanted = static_cast<int64_t>(p.textWidth(font35, leader.name)) +
                           p.textWidth(font35, std::to_string(leader.score));
    const int titleWidth = p.textWidth(font35, title);
    if (wanted < titleWidth) return titleWidth;
    return wanted > widestText ? widestText : static_cast<int>(wanted);
}

} // namespace

void showLadder() {
    Platform& p = platform();
    const size_t kind = static_cast<size_t>(clamp(game.levelKind, 0, 4));
    const Rgb light = themeLight[kind], dark = themeDark[kind];

    const int width = measuredWidth() + 150;
    makeBoxSprite(width, boxHeight, light, dark);

    // The corner pictures are composed on the back buffer and grabbed; the
    // next frame clears it before anything is shown.
    const Sprite corner = tileSprites[game.playMode == Survival ? Heart : Landing];
    p.setTarget(0);
    p.fillRect(0, 0, width, boxHeight, Rgb{0, 0, 0});
    p.drawKeyed(corner, 0, 0);
    p.drawKeyed(corner, width - p.spriteWidth(corner), 0);
    if (boxOverlay) p.freeSprite(boxOverlay);
    boxOverlay = p.grabScreen(0, 0, width, boxHeight);

    if (boxSprite && p.setTarget(boxSprite)) {
        p.drawText(font35, width / 2 - p.textWidth(font35, title) / 2, 10, title, Rgb{0, 0, 0});
        int y = 70;
        for (const LadderEntry& e : ladder) {
            if (e.mode != game.playMode || e.rank <= 0) continue;
            const RowStyle style = rowStyle(e.rank);
            const std::string score = std::to_string(e.score);
            p.drawText(style.font, 20, y, std::to_string(e.rank) + ".", dark);
            p.drawText(style.font, 85, y, e.name, dark);
            p.drawText(style.font, width - p.textWidth(style.font, score + "  "), y, score, dark);
            y += style.advance;
        }
    }
    p.setTarget(0);
    waitForKey(WithRustle);
}

} // namespace sw
