// "JACOB'S LADDER": the 20 best scores of the current mode over the game view.
#pragma once

namespace sw {
void showLadder();
} // namespace sw
