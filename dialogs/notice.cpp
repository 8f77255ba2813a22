// The autosave notice shown once at start-up.
#include "dialogs/message_box.h"
#include "dialogs/modal.h"
#include "levels/catalogue.h"

namespace sw {

void showNotice() {
    resetButtons(0);
    addButton(0, 160, 335);
    makeButtonSprites(TextBlock::gotItLabel, font30Bold, Rgb{255, 50, 50}, Rgb{75, 0, 0}, Rgb{255, 200, 200});
    loadTextBlock(TextBlock::noticeText);
    layoutMessageBox(font22, Rgb{255, 200, 200}, Rgb{200, 0, 0}, Rgb{75, 0, 0});
    waitForClick(WithRustle);
    timedWait(1000);
}

} // namespace sw
