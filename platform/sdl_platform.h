#pragma once
#include "platform/platform.h"

#include <memory>

namespace sw {

struct SdlOptions {
    bool paceFlips = true; // pace flips to the refresh rate where the driver does not
};

std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions& options = {});

} // namespace sw
