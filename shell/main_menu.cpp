// The main menu: a fresh game, the mode choice with the lifetime achievements,
// then either the suspended game of that mode or a typed name.
#include "shell/main_menu.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "dialogs/text_blocks.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "records/ladder.h"
#include "records/suspend.h"
#include "shell/reset.h"

#include <string>

namespace sw {
namespace {

const std::string nameCharacters = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'!?$%().,-_+";
constexpr size_t longestName = 20;
const std::string cursor = ".";
constexpr Rgb black{0, 0, 0};
constexpr Rgb buttonFrame{248, 225, 205};
constexpr Rgb descriptionColour{10, 10, 10};
constexpr Rgb nameShadow{128, 87, 50};

struct AchievementRow {
    int32_t icon;
    int x, y;
};
constexpr AchievementRow achievementRows[4] = {
    {Doubloon, 50, 455}, {Foe, 320, 455}, {TreasurePile, 50, 560}, {Heart, 320, 560}};

void drawDescriptions() {
    Platform& p = platform();
    if (!boxSprite || !p.setTarget(boxSprite)) {
        p.setTarget(0);
        return;
    }
    const struct {
        int x, y;
        const char* text;
    } lines[] = {{40, 250, "A casual experience,"},    {40, 270, "with reasonable difficulty"},
                 {40, 290, "and not too punishing."},  {350, 250, "A harder Survival-Mode,"},
                 {350, 270, "with higher stakes and"}, {350, 290, "more dangerous odds."}};
    for (const auto& line : lines) p.drawText(font20, line.x, line.y, line.text, descriptionColour);
    p.setTarget(0);
}

// Frame, title, icons and counts, composed on the back buffer under the box
// and grabbed; black is left out when it is drawn over the box.
void makeAchievementsOverlay(int w, int h) {
    Platform& p = platform();
    p.setTarget(0);
    p.fillRect(0, 0, w, h + 300, black);
    for (int i = 0; i <= 5; ++i)
        p.outlineRect(30 + i, 380 + i, w - 60 - 2 * i, 275 - 2 * i, (i == 0 || i == 5) ? themeLight[2] : themeDark[2]);
    p.drawText(font35, 123, 393, "Lifetime Achievements", themeDark[2]);
    p.drawText(font35, 120, 390, "Lifetime Achievements", themeLight[2]);
    for (size_t k = 0; k < 4; ++k) {
        const AchievementRow& row = achievementRows[k];
        const int iw = p.spriteWidth(tileSprites[static_cast<size_t>(row.icon)]);
        std::string count = "x"; // appended: GCC 12 warns falsely on "x" + ...
        count += std::to_string(game.lifetimeTally[k]);
        p.drawText(font30Bold, row.x + iw + 18, row.y + 23, count, themeDark[0]);
        p.drawText(font30Bold, row.x + iw + 15, row.y + 20, count, themeLight[0]);
    }
    p.drawKeyed(tileSprites[Splat], 320, 560);
    for (const AchievementRow& row : achievementRows)
        p.drawKeyed(tileSprites[static_cast<size_t>(row.icon)], row.x, row.y);
    if (boxOverlay) p.freeSprite(boxOverlay);
    boxOverlay = p.grabScreen(0, 0, w, h + 300);
}

int32_t chooseMode() {
    Platform& p = platform();
    resetButtons(1);
    addButton(0, 40, 140);
    makeButtonSprites(TextBlock::casualLabel, font22, themeDark[0], buttonFrame, themeLight[0]);
    addButton(1, 310, 140);
    makeButtonSprites(TextBlock::survivalLabel, font22, themeDark[0], buttonFrame, themeLight[0]);
    loadTextBlock(TextBlock::menuText);
    layoutMessageBox(font30Bold, themeLight[0], themeDark[0], themeDark[0]);
    const int w = p.spriteWidth(boxSprite), h = p.spriteHeight(boxSprite);
    drawDescriptions();
    makeAchievementsOverlay(w, h);
    // Only a click ends this wait; Escape and the close box end the program.
    return modeIndex(waitForClick(Quiet, 150));
}

std::string withoutCursor(const std::string& name) { return name.empty() ? name : name.substr(0, name.size() - 1); }

void drawNamePrompt(int w, int h) {
    Platform& p = platform();
    p.setTarget(0);
    p.clearScreen(black);
    p.drawOpaque(boxSprite, 512 - w / 2, 384 - h / 2);
    const int tw = p.textWidth(font30Bold, game.playerName);
    const int nameX = roundEven(512 - tw / 1.7);
    // NOLINTNEXTLINE(bugprone-integer-division): half the height in whole pixels, as the layout has it
    const int nameY = roundEven(0.66 * h - h / 2 + 384);
    p.drawText(font35, nameX + 2, nameY + 2, game.playerName, nameShadow);
    p.drawText(font35, nameX, nameY, game.playerName, themeDark[0]);
}

// The typed name, or false when Escape asks for the mode choice again.
bool enterName() {
    Platform& p = platform();
    p.play(sfx.score);
    game.playerName = cursor;
    layoutMessageBox(font30Bold, themeLight[0], themeDark[0], themeDark[0]);
    const int w = p.spriteWidth(boxSprite), h = p.spriteHeight(boxSprite);

    WindowEvent ev = WindowEvent::None;
    for (;;) {
        drawNamePrompt(w, h);
        p.flip();
        p.pollKeyboard();
        const std::string typed = p.typedText();
        // Text of several keys counts only as a run of allowed characters, and
        // never takes the name past its longest.
        const std::string name = withoutCursor(game.playerName);
        if (!typed.empty() && nameCharacters.find(typed) != std::string::npos &&
            name.size() + typed.size() <= longestName) {
            game.playerName = name;
            game.playerName += typed;
            game.playerName += cursor;
        }
        if (game.playerName.size() > 1 && p.keyReleased(KeyBackspace))
            game.playerName.replace(game.playerName.size() - 2, 2, cursor);
        ev = p.nextEvent(16);
        if (p.keyReleased(KeyEscape)) return false;
        if (ev == WindowEvent::CloseWindow) break;
        const std::string proper = withoutCursor(game.playerName);
        if (p.keyHeld(KeyReturn) && !proper.empty() && proper != namePlaceholder) break;
    }
    game.playerName = withoutCursor(game.playerName);
    if (ev == WindowEvent::CloseWindow) {
        game.suspendOnLeave = 0;
        game.quitRequested = 1;
        leaveGame(); // ends the program
    }
    p.playVoice(sfx.loot, 75);
    p.pause(1150); // the last prompt, cursor and all, stays on the screen
    p.freeSprite(boxSprite);
    p.freeSprite(boxOverlay);
    boxSprite = 0;
    boxOverlay = 0;
    return true;
}

} // namespace

void mainMenu() {
    for (;;) {
        resetForNewGame();
        game.playMode = chooseMode();
        if (game.playMode == Survival) game.lives = 1;

        if (ladder.size() != 41) endProgram();
        currentRecord = &ladder.front();
        currentRecord->name = namePlaceholder;
        currentRecord->score = 0;
        currentRecord->mode = static_cast<uint8_t>(game.playMode);
        game.bestScore = bestClaimedScore(game.playMode);

        loadTextBlock(TextBlock::namePromptText);
        if (!suspendedGameExists()) {
            if (!enterName()) continue; // Escape: the mode choice again, name dropped
            game.greetPending = 1;
        }
        timedWait(1000);
        return;
    }
}

} // namespace sw
