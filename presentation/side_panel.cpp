// The side panel: its sprite redrawn when a number on it changes, and drawn
// beside the map every frame.
#include "presentation/side_panel.h"

#include "levels/world_model.h"
#include "levels/catalogue.h"

#include <string>

namespace sw {

namespace {

constexpr int panelWidth = 1024 - panelX; // 304
constexpr int panelHeight = 768;

void shadowedText(Font f, int sx, int sy, Rgb shadow, int x, int y, Rgb colour, const std::string& text) {
    Platform& p = platform();
    // The shadow goes first so that the text covers it where they overlap.
    p.drawText(f, sx, sy, text, shadow);
    p.drawText(f, x, y, text, colour);
}

} // namespace

void clearPanelSprite() {
    Platform& p = platform();
    if (gfx.panelSprite != 0 && p.setTarget(gfx.panelSprite)) p.fillRect(0, 0, panelWidth, panelHeight, Rgb{0, 0, 0});
    p.setTarget(0);
}

void redrawPanelSprite() {
    clearPanelSprite();
    Platform& p = platform();
    // clearPanelSprite has reset the target, so it must be set again before drawing.
    if (gfx.panelSprite == 0 || !p.setTarget(gfx.panelSprite)) {
        p.setTarget(0);
        return;
    }
    const Rgb light = themeLight[0], dark = themeDark[0];
    const Rgb blueShadow{0, 50, 84}, blue{0, 150, 255};
    const int32_t score = currentRecord != nullptr ? currentRecord->score : 0;

    shadowedText(font35, 17, 43, dark, 15, 40, light, "LEVEL " + std::to_string(game.levelNumber));
    p.drawText(font20, 55, 110, game.playerName, light);
    shadowedText(font30Bold, 132, 402, Rgb{79, 79, 0}, 130, 400, Rgb{255, 255, 0},
                 "x " + std::to_string(game.doubloonsFound));
    shadowedText(font22, 12, 602, blueShadow, 10, 600, blue, "SCORE: " + std::to_string(score));
    shadowedText(font18, 17, 642, blueShadow, 15, 640, blue, "Crows Nest: " + std::to_string(game.bestScore));

    // One pixel per energy point: 125 fills half of the 250 pixel frame, which is drawn afterwards
    // to stay visible over the bar.
    p.fillRect(20, 500, clamp(roundEven(game.energy), 0, 250), 50, Rgb{255, 75, 0});
    p.outlineRect(20, 500, 250, 50, Rgb{255, 255, 255});
    p.setTarget(0);
}

void drawPanel() {
    Platform& p = platform();
    p.drawOpaque(gfx.panelSprite, panelX, 0);
    if (game.player == nullptr) return;
    // Hearts step down to the right: the third stands 70 pixels in, at height 160.
    for (int32_t i = 1; i <= game.lives; ++i)
        p.drawKeyed(tileSprites[Heart], panelX + 35 * (i - 1), 150 + 5 * (i - 1), 255);
    if (game.hasTool != 0) p.drawKeyed(tileSprites[Tool], panelX + 20, 275, 255);
    if (game.hasTorch != 0) p.drawKeyed(tileSprites[TorchIconSlot], panelX + 100, 275, 255);
    p.drawKeyed(tileSprites[Doubloon], panelX + 50, 400, 255);
}

} // namespace sw
