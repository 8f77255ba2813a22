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
// Far above any sprite or screenshot of the game (1024 x 768).
constexpr int64_t maxImagePixels = 16 * 1024 * 1024 / 4;
// The most memory one decode may hold at once, pixels included.
constexpr size_t maxDecodeBytes = 96u << 20;

// Any bit depth and colour type libpng reads; a larger, corrupt or
// non-regular file gives an empty image. peakBytes, when given, receives the
// most memory the decode held at once.
Image decodePng(const std::string& path, size_t* peakBytes = nullptr);
bool encodePng(const std::string& path, const Image& image);

} // namespace sw
