// PNG reading and writing through libpng, with a memory budget per decode.
#include "platform/png_io.h"

#include "platform/regular_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sw {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void quietWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return. The jump lands in the setjmp branch of
// readPng or writePng, which destroys the libpng structures and returns false.
void quietError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }

// Everything libpng allocates while decoding goes through here, so that a
// file declaring huge chunks is stopped by the budget whatever libpng's own
// limits let through.
struct Budget {
    // live never exceeds maxDecodeBytes, so the subtraction in charge cannot wrap. With 90 MiB
    // live of the 96 allowed, a request for 7 MiB is refused and live stays as it was.
    size_t live = 0, peak = 0;
    bool charge(size_t n) {
        if (n > maxDecodeBytes - live) return false;
        live += n;
        if (live > peak) peak = live;
        return true;
    }
};

// Each block carries its size in front, aligned like malloc's own blocks.
constexpr size_t blockHeader = alignof(std::max_align_t);

png_voidp budgetMalloc(png_structp png, png_alloc_size_t n) {
    auto* budget = static_cast<Budget*>(png_get_mem_ptr(png));
    // Testing n alone first keeps n + blockHeader from wrapping round to a small number. A null
    // result tells libpng that memory has run out.
    if (n > maxDecodeBytes || !budget->charge(n + blockHeader)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(n + blockHeader));
    if (!block) {
        // The charge was made before malloc, so it has to be given back when malloc fails.
        budget->live -= n + blockHeader;
        return nullptr;
    }
    *reinterpret_cast<size_t*>(block) = n + blockHeader;
    return block + blockHeader;
}

// Accepts only blocks from budgetMalloc, because it steps back to the size stored in front of the
// pointer. The budget must therefore outlive the png struct, whose destruction frees through here.
void budgetFree(png_structp png, png_voidp p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - blockHeader;
    static_cast<Budget*>(png_get_mem_ptr(png))->live -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}

} // namespace

namespace {

// The setjmp frame holds no C++ object of its own: everything it fills lives
// in the caller and is reached through pointers that never change.
bool readPng(std::FILE* file, Image* image, std::vector<png_bytep>* rows, Budget* budget) {
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning, budget,
                                               budgetMalloc, budgetFree);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Has to be in place before the reading calls below, any of which may jump back here. png and
    // info are set before it and not changed afterwards, so their values are still defined after a
    // jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // decodePng has already consumed the eight signature bytes; without this libpng would look for
    // them again and reject the file.
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, maxImageSide, maxImageSide);
    // An ancillary chunk declaring a huge length is an error, not a warning
    // followed by an allocation of that length; the game's art has none.
    png_set_chunk_malloc_max(png, 1u << 20);
    png_set_chunk_cache_max(png, 64);
    png_set_benign_errors(png, 0);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    // The side limit alone is not enough: 4096 x 4096 passes it but has 16777216 pixels against
    // the 4194304 allowed, while 2048 x 2048 just fits.
    if (width == 0 || height == 0 || width > maxImageSide || height > maxImageSide ||
        static_cast<int64_t>(width) * height > maxImagePixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    int colourType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // These steps bring every colour type to four bytes per pixel. A 4-bit grey picture without
    // tRNS, for example, is widened to 8 bits, spread over red, green and blue, and given 0xFF as
    // alpha.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Fixes the row layout from the transforms requested above, so they must all come before it.
    png_read_update_info(png, info);
    // The row pointers are set width * 4 bytes apart; if libpng's rows were longer, it would write
    // past them.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The pixels count against the same budget as libpng's own blocks.
    if (!budget->charge(static_cast<size_t>(width) * height * 4 + height * sizeof(png_bytep))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->rgba.resize(static_cast<size_t>(width) * height * 4);
    rows->resize(height);
    // These pointers go straight into rgba, which must not be resized while libpng is still using
    // them.
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = image->rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows->data());
    // Reads on to the end of the file's chunks, so an error found after the pixels also fails the
    // decode.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Needs rows to hold one pointer per image row, each to width * 4 bytes of RGBA. The caller owns
// rows, so an error jump skips no destructor.
bool writePng(std::FILE* file, const Image* image, std::vector<png_bytep>* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Image decodePng(const std::string& path, size_t* peakBytes) {
    if (peakBytes) *peakBytes = 0;
    FilePtr file(openRegularForReading(path));
    if (!file) return {};
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) return {};
    Image image;
    std::vector<png_bytep> rows;
    Budget budget;
    const bool ok = readPng(file.get(), &image, &rows, &budget);
    // Set before the result is tested, so a refused decode also reports its peak. The early
    // returns above leave it at 0.
    if (peakBytes) *peakBytes = budget.peak;
    // readPng may have set the size and some pixels before it failed, so the partly filled image
    // is dropped.
    if (!ok) return {};
    return image;
}

bool encodePng(const std::string& path, const Image& image) {
    // The row pointers below are computed from width and height, so rgba must hold exactly that
    // many bytes.
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return false;
    FilePtr file(openRegularForWriting(path));
    if (!file) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.rgba.data() +
                                                             static_cast<size_t>(y) * image.width * 4);
    return writePng(file.get(), &image, &rows);
}

} // namespace sw
