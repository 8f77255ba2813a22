/*
 * Declares the clearing, redrawing and display of the side panel.
 */
#pragma once

namespace sw {
void clearPanelSprite();
void redrawPanelSprite();
void drawPanel();
} // namespace sw
