// Stand-in until the ladder screen lands: nothing is shown.
#include "records/ladder_screen.h"

namespace sw {
void showLadder() {}
} // namespace sw
