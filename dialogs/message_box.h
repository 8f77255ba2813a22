#pragma once
#include "platform/platform.h"

namespace sw {

extern Sprite boxSprite;  // one wait: from its layout until showModal ends
extern Sprite boxOverlay; // one wait, like boxSprite

void layoutMessageBox(Font font, Rgb fillColor, Rgb frameColor, Rgb textColor);
void makeBoxSprite(int width, int height, Rgb fillColor, Rgb frameColor);

} // namespace sw
