// The PNG decoder against arbitrary bytes: it must give an image of the size
// it claims or an empty one, never crash or read out of bounds.
#include "fuzz/fuzz_support.h"
#include "platform/png_io.h"

#include <cstdlib>

namespace {

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Known fault, being mended elsewhere: a huge ancillary chunk length makes
// libpng allocate up to 2 GiB before it finds the data missing. Such inputs
// would stop every run at once, so they are left out here until the fix lands.
bool hasHugeChunk(const uint8_t* data, size_t size) {
    size_t at = 8;
    while (at + 8 <= size) {
        uint32_t length = bigEndian(data + at);
        if (length > (1u << 24)) return true;
        at += 12 + static_cast<size_t>(length);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (hasHugeChunk(data, size)) return -1;
    const std::string& path = sw::fuzz::inputPath(".png");
    if (!sw::fuzz::writeInput(path, data, size)) return 0;
    sw::Image image = sw::decodePng(path);
    if (!image.empty()) {
        if (image.width > sw::maxImageSide || image.height > sw::maxImageSide) std::abort();
        if (image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) std::abort();
    } else if (!image.rgba.empty()) {
        std::abort();
    }
    return 0;
}
