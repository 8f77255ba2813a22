// PNG decoding and encoding through libpng, with no SDL in sight, so the
// platforms, the tests and the asset tools share one implementation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sw {

// 8-bit RGBA pixels, row-major, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool empty() const { return width == 0 || height == 0; }
};

constexpr int maxImageSide = 4096;

// Any bit depth and colour type libpng reads; a larger or corrupt file
// gives an empty image.
Image decodePng(const std::string& path);
bool encodePng(const std::string& path, const Image& image);

} // namespace sw
