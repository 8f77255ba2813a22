// PNG decoding and encoding for the browser build, where libpng is not part
// of the toolchain: stb_image and stb_image_write, compiled in, behind the
// same interface and limits as the desktop's decoder.
#include "platform/png_io.h"
#include "platform/regular_file.h"

#include <cstring>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 4096
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace sw {

namespace {
// A PNG of the largest allowed picture, even stored uncompressed, is below this.
constexpr size_t maxPngFileBytes = 80u << 20;
} // namespace

Image decodePng(const std::string& path, size_t* peakBytes) {
    if (peakBytes) *peakBytes = 0;
    std::vector<uint8_t> bytes;
    if (!readRegularFile(path, bytes, maxPngFileBytes) || bytes.empty() || bytes.size() > INT32_MAX) return {};
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n)) return {};
    if (w <= 0 || h <= 0 || w > maxImageSide || h > maxImageSide || int64_t{w} * h > maxImagePixels) return {};
    stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!px) return {};
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    if (peakBytes) *peakBytes = bytes.size() + 2 * image.rgba.size();
    return image;
}

bool encodePng(const std::string& path, const Image& image) {
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return false;
    std::FILE* f = openRegularForWriting(path);
    if (!f) return false;
    auto put = [](void* context, void* data, int size) {
        std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(context));
    };
    const bool ok = stbi_write_png_to_func(put, f, image.width, image.height, 4, image.rgba.data(), image.width * 4) !=
                    0;
    return std::fclose(f) == 0 && ok;
}

} // namespace sw
