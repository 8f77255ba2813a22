// The PNG decoder against arbitrary bytes: it must give an image of the size
// it claims or an empty one, never crash or read out of bounds.
#include "fuzz/fuzz_support.h"
#include "platform/png_io.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
