// The one wait of the game, with its buttons and named forms; it keeps drawing
// the play screen through renderFrame and leaves the game through the shell's hook.
#include "dialogs/modal.h"

#include "dialogs/message_box.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "presentation/frame.h"

namespace sw {

// A list, so the reference addButton returns stays valid while more buttons are added, until the
// list is cleared.
std::list<MenuButton> buttons;
std::vector<std::array<Sprite, 2>> buttonSprites(1, std::array<Sprite, 2>{0, 0});
int32_t maxButtonId = 0;

namespace {

constexpr int32_t screenCentreX = 512;
constexpr int32_t screenCentreY = 384;
constexpr int32_t holdMs = 350;

// An id outside the table gives sprite 0 instead of an out-of-range read.
Sprite buttonImage(const MenuButton& b) {
    if (b.id < 0 || b.id >= static_cast<int32_t>(buttonSprites.size())) return 0;
    return buttonSprites[static_cast<size_t>(b.id)][b.pressed ? 1 : 0];
}

// Button positions are relative to the box corner, so the offsets given to showModal move
// everything together.
void drawBoxAndButtons(int32_t boxX, int32_t boxY) {
    Platform& p = platform();
    if (boxSprite) p.drawOpaque(boxSprite, boxX, boxY);
    if (boxOverlay) p.drawKeyed(boxOverlay, boxX, boxY);
    for (const MenuButton& b : buttons) p.drawKeyed(buttonImage(b), boxX + b.x, boxY + b.y);
}

LeaveGameHook leaveHook = nullptr;

// Does not come back to the wait: if the hook returns, endProgram still ends the program. Both
// flags are set before the hook runs, so it can read them.
void quitFromWait() {
    game.quitRequested = 1;
    game.suspendOnLeave = 0;
    if (leaveHook) leaveHook();
    endProgram(); // nothing to save without a hook
}

} // namespace

void setLeaveGameHook(LeaveGameHook hook) { leaveHook = hook; }

// Overwrites the table without freeing its sprites, so call it once showModal has released the
// last dialog's images. A highestId of 2 gives rows 0 to 2; a negative one still gives row 0.
void resetButtons(int32_t highestId) {
    maxButtonId = highestId < 0 ? 0 : highestId;
    buttonSprites.assign(static_cast<size_t>(maxButtonId) + 1, std::array<Sprite, 2>{0, 0});
    buttons.clear();
}

MenuButton& addButton(int32_t id, int32_t x, int32_t y) {
    buttons.push_back(MenuButton{id, x, y, 0});
    return buttons.back();
}

// Returns the id of the clicked button, or -1 if none was hit. A positive duration is a time limit
// in milliseconds; WaitForClick and WaitForKey are the other two modes.
int32_t showModal(int32_t duration, int32_t rustle, int32_t offsetX, int32_t offsetY) {
    Platform& p = platform();
    int32_t clickedId = -1;
    int32_t elapsedMs = 0;
    WindowEvent lastEvent = WindowEvent::None;

    if (rustle == 1) p.playVoice(sfx.rustle);

    int32_t boxX = 0, boxY = 0;
    // A box 400 wide starts at 512 - 200 = 312. Without a box the origin is (0, 0) plus the
    // offsets.
    if (boxSprite) {
        boxX = screenCentreX - p.spriteWidth(boxSprite) / 2;
        boxY = screenCentreY - p.spriteHeight(boxSprite) / 2;
    }
    boxX += offsetX;
    boxY += offsetY;

    for (;;) {
        renderFrame();
        drawBoxAndButtons(boxX, boxY);
        // The release was taken after the previous flip; test it against the
        // mouse as it is now.
        if (lastEvent == WindowEvent::LeftButtonReleased) {
            int mx = -1, my = -1;
            p.mousePosition(mx, my);
            for (MenuButton& b : buttons) {
                Sprite image = buttonImage(b);
                int left = boxX + b.x, top = boxY + b.y;
                // Right and bottom edges are exclusive: an image 40 wide at 100 is hit from 100 to
                // 139. The first match in the order of adding wins.
                if (mx >= left && mx < left + p.spriteWidth(image) && my >= top && my < top + p.spriteHeight(image)) {
                    b.pressed = 1;
                    clickedId = b.id;
                    break;
                }
            }
        }
        p.flip();
        p.pollKeyboard();
        lastEvent = p.nextEvent(1);
        // Escape leaves the game only from a click wait; closing the window does so from each of
        // them.
        if (lastEvent == WindowEvent::CloseWindow || (duration == WaitForClick && p.keyReleased(KeyEscape)))
            quitFromWait();
        // Time is summed from frames, not read from the clock: a frameFactor of 0.02 adds 20 ms.
        if (duration > 0) elapsedMs = roundEven(game.frameFactor * 1000.0 + elapsedMs);

        if (duration == WaitForClick && clickedId >= 0) break;
        // The limit itself does not end the wait: at 20 ms a frame, a duration of 1000 ends at
        // 1020. A click in a timed wait is remembered but does not shorten it.
        if (duration > 0 && elapsedMs > duration) break;
        if (duration == WaitForKey && (p.keyReleased(KeyReturn) || p.keyReleased(KeySpace))) break;
    }

    if (clickedId >= 0) {
        p.play(sfx.grab);
        int32_t t0 = p.clock() + 1;
        // The pressed image was chosen after this frame's buttons were drawn, so at least one more
        // frame is needed to show it.
        do {
            renderFrame();
            drawBoxAndButtons(boxX, boxY);
            if (p.nextEvent(16) == WindowEvent::CloseWindow) quitFromWait();
            p.flip();
        } while (p.clock() - t0 <= holdMs);
    }

    if (boxSprite) {
        if (rustle == 1)
            p.playVoice(sfx.rustle);
        else
            p.play(sfx.close);
        p.freeSprite(boxSprite);
        p.freeSprite(boxOverlay);
        // Zeroed so that makeBoxSprite does not free them again and a following showModal draws no
        // box.
        boxSprite = 0;
        boxOverlay = 0;
    }

    for (const MenuButton& b : buttons) {
        if (b.id < 0 || b.id >= static_cast<int32_t>(buttonSprites.size())) continue;
        auto& images = buttonSprites[static_cast<size_t>(b.id)];
        p.freeSprite(images[0]);
        p.freeSprite(images[1]);
        // Clearing the row keeps a second button with the same id from freeing the same handles
        // twice.
        images = {0, 0};
    }
    buttons.clear();
    return clickedId;
}

int32_t waitForClick(int32_t rustle, int32_t liftY) { return showModal(WaitForClick, rustle, 0, -liftY); }

void waitForKey(int32_t rustle) { showModal(WaitForKey, rustle, 0, 0); }

// At least 1 ms, so a computed 0 never turns into a wait for a click.
void timedWait(int32_t ms) { showModal(ms > 0 ? ms : 1, 0, 0, 0); }

// Makes both images for the button added last, so call it right after addButton. It overwrites
// messageLines and boxSprite, and uses the screen as a drawing surface.
void makeButtonSprites(TextBlock block, Font font, Rgb fillColor, Rgb frameColor, Rgb textColor) {
    if (buttons.empty()) return;
    const MenuButton& b = buttons.back();
    loadTextBlock(block);
    layoutMessageBox(font, fillColor, frameColor, textColor);
    if (b.id < 0 || b.id >= static_cast<int32_t>(buttonSprites.size())) return;

    Platform& p = platform();
    int w = p.spriteWidth(boxSprite), h = p.spriteHeight(boxSprite);
    const Rgb black{0, 0, 0};
    p.setTarget(0);
    p.fillRect(0, 0, w + 15, h + 15, black);
    // The shadow is laid 15 pixels right and down, with the label over it at (0, 0).
    p.fillRect(15, 15, w, h, Rgb{10, 10, 10});
    p.drawOpaque(boxSprite, 0, 0);
    buttonSprites[static_cast<size_t>(b.id)][0] = p.grabScreen(0, 0, w + 15, h + 15);
    p.fillRect(0, 0, w + 15, h + 15, black);
    // Pressed, the label moves to where the shadow was. Both images have the same size, 115 x 55
    // for a 100 x 40 label, so the click area does not change.
    p.drawOpaque(boxSprite, 15, 15);
    buttonSprites[static_cast<size_t>(b.id)][1] = p.grabScreen(0, 0, w + 15, h + 15);
}

} // namespace sw
