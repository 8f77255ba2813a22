// Placeholder until the SDL implementation lands.
#include "platform/sdl_platform.h"

namespace sw {
std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions&) { return nullptr; }
} // namespace sw
