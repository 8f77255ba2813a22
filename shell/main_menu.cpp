// Stand-in for the main menu until it lands: every game is a Casual one for
// "Captain", resumed when a save of it is waiting.
#include "shell/main_menu.h"

#include "levels/world_model.h"
#include "presentation/side_panel.h"
#include "records/files.h"

namespace sw {

void mainMenu() {
    game.playMode = Casual;
    game.playerName = "Captain";
    if (fileSize(saveFileNames[Casual]) != -1) {
        game.greetPending = 0; // the save brings the rest
        return;
    }
    clearLevel();
    game.player = nullptr;
    for (int32_t kind = Island; kind <= Crypt; ++kind) game.levelSize[static_cast<size_t>(kind)] = 50;
    game.lives = 3;
    game.levelNumber = 0;
    game.levelKind = NoLevel;
    game.energy = 250;
    game.hasSword = game.hasShield = 0;
    clearPanelSprite();
    currentRecord = &ladder.front();
    currentRecord->name = namePlaceholder;
    currentRecord->score = 0;
    currentRecord->mode = 0;
    game.bestScore = 0;
    game.greetPending = 1;
}

} // namespace sw
