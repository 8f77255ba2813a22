#pragma once

namespace sw {
void mainMenu();
} // namespace sw
