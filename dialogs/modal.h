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

extern std::list<MenuButton> buttons;                    // one wait
extern std::vector<std::array<Sprite, 2>> buttonSprites; // one wait; [id][pressed]
extern int32_t maxButtonId;                              // one wait

// Recreates buttonSprites at (maxButtonId + 1) x 2 empty entries and empties buttons.
void resetButtons(int32_t highestId);
MenuButton& addButton(int32_t id, int32_t x, int32_t y);

// How a wait leaves the game when the window is closed (or Escape ends a
// click wait): the shell installs leaveGame, which lives above the dialogs.
// The hook: whole run.
using LeaveGameHook = void (*)();
void setLeaveGameHook(LeaveGameHook hook);

// The one wait: draws the game view under the box and its buttons until the
// duration has passed (ms > 0), a button is clicked (WaitForClick; returns its
// id) or Return or Space is released (WaitForKey). Returns -1 without a click.
int32_t showModal(int32_t duration, int32_t rustle, int32_t offsetX, int32_t offsetY);

// The waits the game names; rustle is WithRustle or Quiet.
constexpr int32_t Quiet = 0;
constexpr int32_t WithRustle = 1;
// The id of the clicked button; the box is raised by liftY pixels.
int32_t waitForClick(int32_t rustle, int32_t liftY = 0);
void waitForKey(int32_t rustle = Quiet);
void timedWait(int32_t ms);
void makeButtonSprites(TextBlock block, Font font, Rgb fillColor, Rgb frameColor, Rgb textColor);
void showNotice();

} // namespace sw
