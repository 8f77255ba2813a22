#pragma once

namespace sw {
void mainMenu();
// The mode choice's box, buttons and achievements overlay, ready for its wait.
void composeMenuBox();
} // namespace sw
