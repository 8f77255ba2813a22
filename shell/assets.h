// Start-up's loading: the fonts, the window, every sprite and sound. The
// handles themselves live in levels/catalogue.h.
#pragma once

namespace sw {

// Registers the font file and creates the six fonts.
void createFonts();
// Opens the window; on failure ends the program (exit code 0, no message).
void openDisplay(int width, int height, const char* title);
// Starts sound, loads every sprite and sound in table order, creates panelSprite.
void loadAssets();
// Releases every platform resource.
void shutdown();

} // namespace sw
