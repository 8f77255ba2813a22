// The resets of the game's state; each global's lifetime is noted where it
// is declared.
#include "shell/reset.h"

#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "dialogs/text_blocks.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "presentation/map_view.h"
#include "presentation/side_panel.h"
#include "records/ladder.h"

#include <string>

namespace sw {

void resetAllGlobals() {
    resetWorld();       // tables, constants, empty lists, grids at 103 x 77
    buildFreshLadder(); // a usable ladder and currentRecord until the records file is read
    resetCatalogue();
    messageLines.assign(1, std::string{});
    messageLineCount = 0;
    boxSprite = 0; // handles of a platform that may be gone: dropped, not freed
    boxOverlay = 0;
    resetButtons(0);
    entitiesInView.clear();
}

void resetForNewGame() {
    clearLevel();
    game.player = nullptr;
    game.levelSize = {0, 50, 50, 50, 50};
    game.lives = 3;
    game.levelNumber = 0;
    game.energy = 250;
    clearPanelSprite();
}

} // namespace sw
