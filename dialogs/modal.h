#pragma once
#include "dialogs/text_blocks.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <list>
#include <vector>

namespace sw {

constexpr int32_t WaitForClick = 0;
constexpr int32_t WaitForKey = -1;

struct MenuButton {
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t pressed = 0;
};

extern std::list<MenuButton> buttons;
extern std::vector<std::array<Sprite, 2>> buttonSprites; // [id][pressed]
extern int32_t maxButtonId;

// Recreates buttonSprites at (maxButtonId + 1) x 2 empty entries and empties buttons.
void resetButtons(int32_t highestId);
MenuButton& addButton(int32_t id, int32_t x, int32_t y);

// How a wait leaves the game when the window is closed (or Escape ends a
// click wait): the shell installs leaveGame, which lives above the dialogs.
using LeaveGameHook = void (*)();
void setLeaveGameHook(LeaveGameHook hook);

int32_t showModal(int32_t duration, int32_t rustle, int32_t offsetX, int32_t offsetY);
void makeButtonSprites(TextBlock block, Font font, Rgb fillColor, Rgb frameColor, Rgb textColor);
void showNotice();

} // namespace sw
