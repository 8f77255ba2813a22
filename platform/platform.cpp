// Which platform the game runs on.
#include "platform/platform.h"

namespace sw {
namespace {
Platform* current = nullptr;
KeyPollHook keyPollHook = nullptr;
} // namespace
Platform& platform() { return *current; }
void setPlatform(Platform* p) { current = p; }
void setKeyPollHook(KeyPollHook hook) { keyPollHook = hook; }
void afterKeyPoll() {
    if (keyPollHook) keyPollHook();
}
} // namespace sw
