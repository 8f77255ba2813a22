// The ends of a level (completed, failed, died) with their bonuses and
// boxes, and the game over onto the ladder.
#include "play/outcomes.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "dialogs/text_blocks.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "play/score.h"
#include "records/ladder.h"
#include "records/ladder_screen.h"

namespace sw {
namespace {

void layOut(Font f) {
    const auto kind = static_cast<size_t>(game.levelKind);
    layoutMessageBox(f, themeLight[kind], themeDark[kind], themeDark[kind]);
}

void stopMusic() {
    Platform& p = platform();
    if (p.isLoaded(game.currentMusic)) p.stop(game.currentMusic);
}

// Counts characters by skipping UTF-8 continuation bytes, so é, which is two bytes long, counts as
// one.
int32_t characters(const std::string& utf8) {
    int32_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Lays out a title with its number centred on the line under it.
// Appended, not "+" + ...: GCC 12 at -O3 warns falsely on that concatenation.
std::string plus(int32_t bonus) {
    std::string text = "+";
    text += std::to_string(bonus);
    return text;
}

// Lays out a title with its number centred on the line under it.
void showNumberBox(TextBlock block, const std::string& number) {
    loadTextBlock(block);
    messageLines[2] = centredUnder(messageLines[1], number);
    layOut(font30Bold);
}

// The percentage is cut to a whole number before it is multiplied: 2 of 3 on level 4 gives 66,
// then 66 * 4 * 5 = 1320. The test for 0 prevents a division by zero.
int32_t share(int32_t found, int32_t placed) { return placed == 0 ? 0 : found * 100 / placed * game.levelNumber * 5; }

} // namespace

// Half the difference in length goes in front as spaces, rounded down: under a title of 12
// characters, "+50" leaves 9 and gets 4 spaces.
std::string centredUnder(const std::string& title, const std::string& text) {
    const int32_t room = characters(title) - characters(text);
    if (room <= 0) return "";
    return std::string(static_cast<size_t>(room / 2), ' ') + text;
}

int32_t gameOverBonus() {
    return share(game.doubloonsFound, game.doubloonsPlaced) + share(game.foesBeaten, game.foesPlaced) +
           share(game.pilesFound, game.pilesPlaced);
}

int32_t levelComplete() {
    Platform& p = platform();
    stopMusic();
    p.playVoice(sfx.fanfare, 75);
    timedWait(2000);

    const std::string l1 = "You've gathered " + std::to_string(game.doubloonsFound) + "/" +
                           std::to_string(game.doubloonsPlaced) + " Doubloons,";
    const std::string l2 = "unearthed " + std::to_string(game.pilesFound) + "/" + std::to_string(game.pilesPlaced) +
                           " Treasure Piles, and";
    const std::string l3 = "vanquished " + std::to_string(game.foesBeaten) + "/" + std::to_string(game.foesPlaced) +
                           " Foes on the way.";
    size_t first = 3;
    if (game.levelKind == Island) {
        loadTextBlock(TextBlock::islandExitText);
        first = 4;
    } else if (game.levelKind == Forest) {
        loadTextBlock(TextBlock::forestExitText);
        first = 6;
    } else {
        loadTextBlock(TextBlock::dungeonExitText);
    }
    messageLines[first] = l1;
    messageLines[first + 1] = l2;
    messageLines[first + 2] = l3;
    if (game.levelKind == Crypt) {
        messageLines[6] = "Behind the door there's stairs leading";
        messageLines[7] = "up, and light and fresh air are beckoning";
        messageLines[8] = "from beyond.";
    }
    layOut(font22);
    waitForKey();

    p.playVoice(sfx.score);
    const int32_t completion = game.levelNumber * game.lives * 50;
    addScore(completion);
    showNumberBox(TextBlock::completionText, plus(completion));
    waitForKey();

    if (game.hasShield == 1 && game.hasSword == 1 && game.hasTorch == 1) {
        const int32_t swashbuckler = game.levelNumber * 250;
        addScore(swashbuckler);
        showNumberBox(TextBlock::swashbucklerText, plus(swashbuckler));
        p.playVoice(sfx.bonus, 75);
        waitForKey();
    }

    timedWait(500);
    return NextLevel;
}

int32_t levelFailed() {
    game.lifetimeTally[3] += 1; // a failed exit counts as a death
    stopMusic();
    platform().playVoice(sfx.gameOver, 66);
    loadTextBlock(TextBlock::failedText);
    messageLines[4] = std::to_string(game.doubloonsFound) + "/" + std::to_string(game.doubloonsPlaced) +
                      " Doubloons on the way. Arrgh!";
    gameOver();
    return StopPlaying;
}

int32_t playerDied() {
    game.lifetimeTally[3] += 1;
    stopMusic();
    platform().playVoice(sfx.gameOver, 66);
    loadTextBlock(TextBlock::diedText);
    // The cause of death is read from the lives left, so they must not be reset before this point.
    messageLines[2] = game.lives == 0 ? "A Monster spilled your blood." : "Exhaustion and Hunger took their toll.";
    gameOver();
    return StopPlaying;
}

void gameOver() {
    Platform& p = platform();
    timedWait(1000);
    game.currentMusic = sfx.sadLoop;
    game.musicVolume = 75;
    p.playLooped(game.currentMusic, game.musicVolume);
    timedWait(3000);

    layOut(font22);
    waitForKey(WithRustle);
    timedWait(500);

    const int32_t bonus = gameOverBonus();
    addScore(bonus);
    showNumberBox(TextBlock::gameOverBonusText, plus(bonus));
    p.playVoice(sfx.gameOver, 75);
    waitForKey();
    timedWait(500);

    game.suspendOnLeave = 0;

    const int32_t score = currentRecord ? currentRecord->score : 0;
    showNumberBox(TextBlock::finalScoreText, std::to_string(score));
    waitForKey(WithRustle);
    timedWait(500);

    insertLadderEntry();
    showLadder();
    timedWait(1);
}

} // namespace sw
