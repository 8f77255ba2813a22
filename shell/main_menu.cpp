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

#include <algorithm>
#include <string>

namespace sw {
namespace {

const std::string nameCharacters = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'!?$%().,-_+";
constexpr size_t longestName = 20;
const std::string cursor = ".";
constexpr Rgb pickerRing{255, 210, 40};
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
// The frame reaches row 655 whatever the box's height: a short box (small
// font metrics) must not cut off its bottom edge.
void makeAchievementsOverlay(int w, int h) {
    Platform& p = platform();
    const int rows = std::max(h + 300, 655);
    p.setTarget(0);
    p.fillRect(0, 0, w, rows, black);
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
    boxOverlay = p.grabScreen(0, 0, w, rows);
}

} // namespace

void composeMenuBox() {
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
}

namespace {

int32_t chooseMode() {
    composeMenuBox();
    // Only a click ends this wait; Escape and the close box end the program.
    return modeIndex(waitForClick(Quiet, 150));
}

std::string withoutCursor(const std::string& name) { return name.empty() ? name : name.substr(0, name.size() - 1); }

// The pad's picker: the character it would add stands in the cursor's
// place, ringed. Empty: no picker, the name as typed.
void drawNamePrompt(int w, int h, const std::string& picked = {}) {
    Platform& p = platform();
    p.setTarget(0);
    p.clearScreen(black);
    p.drawOpaque(boxSprite, 512 - w / 2, 384 - h / 2);
    const std::string shown = picked.empty() ? game.playerName : withoutCursor(game.playerName) + picked;
    const int tw = p.textWidth(font30Bold, shown);
    const int nameX = roundEven(512 - tw / 1.7);
    // NOLINTNEXTLINE(bugprone-integer-division): half the height in whole pixels, as the layout has it
    const int nameY = roundEven(0.66 * h - h / 2 + 384);
    p.drawText(font35, nameX + 2, nameY + 2, shown, nameShadow);
    p.drawText(font35, nameX, nameY, shown, themeDark[0]);
    if (picked.empty()) return;
    const int left = nameX + p.textWidth(font35, withoutCursor(game.playerName));
    const int cw = std::max(p.textWidth(font35, picked), 12), ch = p.textHeight(font35, picked);
    for (int i = 0; i < 3; ++i) p.outlineRect(left - 4 - i, nameY - 2 - i, cw + 8 + 2 * i, ch + 4 + 2 * i, pickerRing);
}

// Up and Down turn the picker through the allowed characters, Right adds
// its character, Left takes the last one back; the keys are read every pass
// so their latches stay current, and act only while a pad is in use.
void pickWithPad(size_t& pick, bool padInUse) {
    Platform& p = platform();
    const bool up = p.keyReleased(KeyUp), left = p.keyReleased(KeyLeft);
    const bool right = p.keyReleased(KeyRight), down = p.keyReleased(KeyDown);
    if (!padInUse) return;
    const size_t n = nameCharacters.size();
    if (up) pick = (pick + 1) % n;
    if (down) pick = (pick + n - 1) % n;
    const std::string name = withoutCursor(game.playerName);
    if (right && name.size() < longestName) game.playerName = name + nameCharacters[pick] + cursor;
    if (left && !name.empty()) game.playerName = name.substr(0, name.size() - 1) + cursor;
}

// The typed name, or false when Escape asks for the mode choice again.
bool enterName() {
    Platform& p = platform();
    p.play(sfx.score);
    game.playerName = cursor;
    layoutMessageBox(font30Bold, themeLight[0], themeDark[0], themeDark[0]);
    const int w = p.spriteWidth(boxSprite), h = p.spriteHeight(boxSprite);

    WindowEvent ev = WindowEvent::None;
    p.setPadPicker(true);
    size_t pick = nameCharacters.find('A');
    for (;;) {
        const bool pad = p.padInUse();
        drawNamePrompt(w, h, pad ? std::string(1, nameCharacters[pick]) : std::string());
        p.flip();
        p.pollKeyboard();
        pickWithPad(pick, pad);
        // M types here; its latch is taken so the release cannot mute later.
        p.keyReleased(KeyM);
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
        if (p.keyReleased(KeyEscape)) {
            p.setPadPicker(false);
            return false;
        }
        if (ev == WindowEvent::CloseWindow) break;
        const std::string proper = withoutCursor(game.playerName);
        if (p.keyHeld(KeyReturn) && !proper.empty() && proper != namePlaceholder) break;
    }
    p.setPadPicker(false);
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
