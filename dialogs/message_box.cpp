// A text block laid out into the box sprite; showing and freeing the box is
// the modal wait's job.
#include "dialogs/message_box.h"

#include "dialogs/text_blocks.h"
#include "levels/world_model.h"

#include <algorithm>
#include <vector>

namespace sw {

Sprite boxSprite = 0;
Sprite boxOverlay = 0;

// Frees the held pair before replacing it, so one box exists at a time. The overlay starts as a 1
// x 1 sprite.
void makeBoxSprite(int width, int height, Rgb fillColor, Rgb frameColor) {
    Platform& p = platform();
    // The main menu may have put its own overlay in place, so free each one held.
    if (boxSprite != 0) p.freeSprite(boxSprite);
    if (boxOverlay != 0) p.freeSprite(boxOverlay);
    boxSprite = p.createSprite(width, height);
    boxOverlay = p.createSprite(1, 1);
    if (boxSprite != 0 && p.setTarget(boxSprite)) {
        p.fillRect(0, 0, width, height, fillColor);
        // Five nested outlines make a frame 5 pixels thick; for a 100 x 60 box the innermost is 92
        // x 52 at (4, 4).
        for (int i = 0; i < 5; ++i) p.outlineRect(i, i, width - 2 * i, height - 2 * i, frameColor);
    }
    p.setTarget(0);
}

void layoutMessageBox(Font font, Rgb fillColor, Rgb frameColor, Rgb textColor) {
    Platform& p = platform();
    // Entry 0 holds no text, so the highest usable line is size() - 1, whatever the count says.
    const int count = std::clamp<int>(messageLineCount, 0, static_cast<int>(messageLines.size()) - 1);
    std::vector<int> heights(static_cast<size_t>(count) + 1, 0);
    int widest = 0, sum = 0, lastHeight = 0;
    if (p.setTarget(0)) {
        for (int i = 1; i <= count; ++i) {
            const std::string& line = messageLines[i];
            const int w = p.textWidth(font, line);
            const int h = p.textHeight(font, line);
            heights[i] = h;
            widest = std::max(widest, w);
            sum += h;
            if (!line.empty()) lastHeight = h;
        }
    }
    // With three lines of 20 the height is 25 + 60 = 85: text starts at 10, ends at 70 and leaves
    // 15 beneath.
    makeBoxSprite(widest + 50, roundEven(1.25 * lastHeight + sum), fillColor, frameColor);
    if (boxSprite != 0 && p.setTarget(boxSprite)) {
        for (int i = 1; i <= count; ++i) {
            // An empty line draws nothing but still takes its row, leaving space for a caller to
            // fill.
            if (messageLines[i].empty()) continue;
            p.drawText(font, 20, lastHeight / 2 + (i - 1) * heights[i], messageLines[i], textColor);
        }
    }
    p.setTarget(0);
}

} // namespace sw
