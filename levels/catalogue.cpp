// The handles start-up fills (fonts, sprites, sounds) and the end of the
// program; loading them is the shell's.
#include "levels/catalogue.h"

#include <cstdlib>

namespace sw {

Font font18 = 0, font20 = 0, font22 = 0, font30 = 0, font30Bold = 0, font35 = 0;
Graphics gfx;
Sounds sfx;

namespace {
EndProgramHook endHook = nullptr;
}

// Zeroes the handles without releasing them, and leaves endHook installed.
void resetCatalogue() {
    font18 = font20 = font22 = font30 = font30Bold = font35 = 0;
    gfx = Graphics{};
    sfx = Sounds{};
}

void setEndProgramHook(EndProgramHook hook) { endHook = hook; }

void endProgram() {
    if (endHook) endHook();
    platform().shutdown();
    std::exit(0);
}

} // namespace sw
