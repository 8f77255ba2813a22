// Energy's one way of changing and the hunger rolls of a step.
#include "play/energy.h"

#include "levels/world_model.h"
#include "platform/random.h"
#include "presentation/side_panel.h"

namespace sw {

void changeEnergy(int32_t delta) {
    game.energy = static_cast<float>(clamp(roundEven(static_cast<double>(game.energy) + delta), 0, 250));
    redrawPanelSprite();
}

int32_t hungerCount() {
    int32_t count = 0;
    for (int32_t i = 1; i <= 3; ++i) {
        const bool tries = i == 1 || (i == 2 && game.foesBeaten < game.foesPlaced / 2) ||
                           (i == 3 && game.foesBeaten < game.foesPlaced);
        if (tries && randRange(1, 100) <= game.hungerChance / i) ++count;
    }
    return count;
}

} // namespace sw
