// The score's one way of changing; the best score follows it.
#include "play/score.h"

#include "levels/world_model.h"
#include "presentation/side_panel.h"

namespace sw {

void addScore(int32_t n) {
    if (currentRecord == nullptr) return;
    currentRecord->score += n;
    if (currentRecord->score > game.bestScore) game.bestScore = currentRecord->score;
    redrawPanelSprite();
}

} // namespace sw
