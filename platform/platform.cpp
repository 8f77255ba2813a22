// Which platform the game runs on.
#include "platform/platform.h"

namespace sw {
namespace {
Platform* current = nullptr;
}
Platform& platform() { return *current; }
void setPlatform(Platform* p) { current = p; }
} // namespace sw
