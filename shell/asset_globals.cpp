/*
 * Defines the shared asset handles; the fonts stay 0 until createFonts runs.
 */
#include "shell/assets.h"

namespace sw {

Font font18 = 0, font20 = 0, font22 = 0, font30 = 0, font30Bold = 0, font35 = 0;
Graphics gfx;
Sounds sfx;

} // namespace sw
