// The CPU pixel pipeline behind the SDL platform and the art tools: the back
// buffer and every sprite are plain 32-bit buffers blitted here, so a frame
// costs the same on any machine and colour keys work exactly, with no texture
// round trips. No SDL here. Pixels are 0x00RRGGBB: the top byte stays 0, so a
// key test is one compare.
#pragma once
#include "platform/platform.h"
#include "platform/png_io.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sw::pixels {

struct Buffer {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> px;

    void allocate(int w, int h, uint32_t colour = 0) {
        width = w;
        height = h;
        px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), colour);
    }
    uint32_t* row(int y) { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const uint32_t* row(int y) const { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

inline uint32_t pack(Rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | uint32_t{c.b}; }
inline Rgb unpack(uint32_t p) {
    return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

// A part of a buffer a drawing is kept to: [x0, x1) x [y0, y1). Drawing kept
// to an area gives there exactly the pixels the whole drawing gives, so a
// frame can be redrawn only where it changed.
struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static Area of(const Buffer& b) { return Area{0, 0, b.width, b.height}; }
};

void fill(Buffer& dst, int x, int y, int w, int h, uint32_t colour);
void outline(Buffer& dst, int x, int y, int w, int h, uint32_t colour);

void fill(Buffer& dst, int x, int y, int w, int h, uint32_t colour, const Area& within);
void outline(Buffer& dst, int x, int y, int w, int h, uint32_t colour, const Area& within);

// Every source pixel, key colour included.
void copy(Buffer& dst, const Buffer& src, int x, int y);
// Pixels equal to key are left out; the rest are blended at opacity 0..255.
void keyed(Buffer& dst, const Buffer& src, int x, int y, uint32_t key, int opacity);
// The source turned clockwise by degrees about its centre, centred where the
// unturned source would be; nearest-neighbour sampling. With useKey false the
// key colour is drawn like any other pixel.
void rotated(Buffer& dst, const Buffer& src, int x, int y, int degrees, bool useKey, uint32_t key, int opacity);
void rotated(Buffer& dst, const Buffer& src, int x, int y, int degrees, bool useKey, uint32_t key, int opacity,
             const Area& within);
// The destination rectangle rotated() can touch; empty when it draws nothing.
Area rotatedBounds(const Buffer& dst, int srcWidth, int srcHeight, int x, int y, int degrees);
// An 8-bit coverage mask (text) composited in one colour.
void coverage(Buffer& dst, const uint8_t* alpha, int w, int h, int x, int y, uint32_t colour);
void coverage(Buffer& dst, const uint8_t* alpha, int w, int h, int x, int y, uint32_t colour, const Area& within);
// The w x h rectangle of src at (x, y); parts outside src are black.
Buffer grab(const Buffer& src, int x, int y, int w, int h);

// A decoded picture as the game holds it: transparency is by colour key only,
// so a fully transparent pixel becomes the default key, black.
Buffer fromImage(const Image& image);
// Opaque RGBA, for writing as a PNG.
Image toImage(const Buffer& buffer);

} // namespace sw::pixels
