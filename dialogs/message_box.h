/*
 * Declares the box builders and the two sprites that showModal draws and frees.
 */
#pragma once
#include "platform/platform.h"

namespace sw {

extern Sprite boxSprite;
extern Sprite boxOverlay;

void layoutMessageBox(Font font, Rgb fillColor, Rgb frameColor, Rgb textColor);
void makeBoxSprite(int width, int height, Rgb fillColor, Rgb frameColor);

} // namespace sw
