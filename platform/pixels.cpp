// The CPU pixel pipeline: fills, outlines, keyed and rotated blits, text
// coverage and the conversions to and from decoded images.
#include "platform/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sw::pixels {
namespace {

// The part of a w x h rectangle at (x, y) that lies inside the destination,
// with the matching offset into the source.
struct Span {
    int dx = 0, dy = 0; // first destination pixel
    int sx = 0, sy = 0; // matching source pixel
    int w = 0, h = 0;
};

bool clip(const Buffer& dst, int x, int y, int w, int h, Span& s) {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Summed wide, so a far-off rectangle cannot overflow; the result fits the buffer.
    int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, dst.width));
    int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, dst.height));
    if (x0 >= x1 || y0 >= y1) return false;
    s = Span{x0, y0, x0 - x, y0 - y, x1 - x0, y1 - y0};
    return true;
}

// Opacity 0..255 as a weight 0..256, so 255 is an exact copy.
inline uint32_t weight(int opacity) { return static_cast<uint32_t>(opacity + (opacity >> 7)); }

// Red and blue share one multiply, green takes another.
inline uint32_t blend(uint32_t src, uint32_t dst, uint32_t a) {
    uint32_t ia = 256 - a;
    uint32_t rb = (((src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * ia) >> 8) & 0xFF00FFu;
    uint32_t g = (((src & 0x00FF00u) * a + (dst & 0x00FF00u) * ia) >> 8) & 0x00FF00u;
    return rb | g;
}

} // namespace

void fill(Buffer& dst, int x, int y, int w, int h, uint32_t colour) {
    Span s;
    if (w <= 0 || h <= 0 || !clip(dst, x, y, w, h, s)) return;
    for (int r = 0; r < s.h; ++r) {
        uint32_t* d = dst.row(s.dy + r) + s.dx;
        std::fill(d, d + s.w, colour);
    }
}

void outline(Buffer& dst, int x, int y, int w, int h, uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    fill(dst, x, y, w, 1, colour);
    fill(dst, x, y + h - 1, w, 1, colour);
    fill(dst, x, y, 1, h, colour);
    fill(dst, x + w - 1, y, 1, h, colour);
}

void copy(Buffer& dst, const Buffer& src, int x, int y) {
    Span s;
    if (!clip(dst, x, y, src.width, src.height, s)) return;
    for (int r = 0; r < s.h; ++r)
        std::memmove(dst.row(s.dy + r) + s.dx, src.row(s.sy + r) + s.sx, static_cast<size_t>(s.w) * 4);
}

void keyed(Buffer& dst, const Buffer& src, int x, int y, uint32_t key, int opacity) {
    if (opacity <= 0) return;
    opacity = std::min(opacity, 255);
    Span s;
    if (!clip(dst, x, y, src.width, src.height, s)) return;
    if (opacity == 255) {
        for (int r = 0; r < s.h; ++r) {
            uint32_t* d = dst.row(s.dy + r) + s.dx;
            const uint32_t* p = src.row(s.sy + r) + s.sx;
            // Always storing lets the compiler turn the select into vector code.
            for (int i = 0; i < s.w; ++i) d[i] = p[i] != key ? p[i] : d[i];
        }
        return;
    }
    uint32_t a = weight(opacity);
    for (int r = 0; r < s.h; ++r) {
        uint32_t* d = dst.row(s.dy + r) + s.dx;
        const uint32_t* p = src.row(s.sy + r) + s.sx;
        for (int i = 0; i < s.w; ++i) {
            uint32_t mixed = blend(p[i], d[i], a);
            d[i] = p[i] != key ? mixed : d[i];
        }
    }
}

void rotated(Buffer& dst, const Buffer& src, int x, int y, int degrees, bool useKey, uint32_t key, int opacity) {
    int turn = ((degrees % 360) + 360) % 360;
    if (turn == 0) {
        if (useKey)
            keyed(dst, src, x, y, key, opacity);
        else
            copy(dst, src, x, y);
        return;
    }
    if (opacity <= 0 || src.width <= 0 || src.height <= 0) return;
    opacity = std::min(opacity, 255);

    double c, s;
    switch (turn) { // exact quarter turns keep edges crisp
    case 90: c = 0, s = 1; break;
    case 180: c = -1, s = 0; break;
    case 270: c = 0, s = -1; break;
    default: {
        double rad = turn * 3.14159265358979323846 / 180.0;
        c = std::cos(rad), s = std::sin(rad);
    }
    }
    const double halfW = src.width / 2.0, halfH = src.height / 2.0;
    const double cx = x + halfW, cy = y + halfH;
    const double extentX = (std::fabs(c) * src.width + std::fabs(s) * src.height) / 2.0;
    const double extentY = (std::fabs(s) * src.width + std::fabs(c) * src.height) / 2.0;
    // Clamped as reals first, so far-off positions cannot overflow an int.
    auto edge = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit))); };
    int x0 = edge(std::floor(cx - extentX), dst.width), x1 = edge(std::ceil(cx + extentX), dst.width);
    int y0 = edge(std::floor(cy - extentY), dst.height), y1 = edge(std::ceil(cy + extentY), dst.height);
    if (x0 >= x1 || y0 >= y1) return;

    // Walk destination pixel centres; map each back into the source (the
    // inverse turn) in 16.16 fixed point.
    constexpr double one = 65536.0;
    const int64_t du = std::llround(c * one), dv = std::llround(-s * one);
    const int64_t maxU = int64_t{src.width} << 16, maxV = int64_t{src.height} << 16;
    const uint32_t a = weight(opacity);
    for (int row = y0; row < y1; ++row) {
        double dy = row + 0.5 - cy, dx = x0 + 0.5 - cx;
        int64_t u = std::llround((c * dx + s * dy + halfW) * one);
        int64_t v = std::llround((-s * dx + c * dy + halfH) * one);
        uint32_t* d = dst.row(row);
        for (int col = x0; col < x1; ++col, u += du, v += dv) {
            if (u < 0 || v < 0 || u >= maxU || v >= maxV) continue;
            uint32_t p = src.row(static_cast<int>(v >> 16))[u >> 16];
            if (useKey && p == key) continue;
            d[col] = a == 256 ? p : blend(p, d[col], a);
        }
    }
}

void coverage(Buffer& dst, const uint8_t* alpha, int w, int h, int x, int y, uint32_t colour) {
    Span s;
    if (w <= 0 || h <= 0 || !clip(dst, x, y, w, h, s)) return;
    for (int r = 0; r < s.h; ++r) {
        uint32_t* d = dst.row(s.dy + r) + s.dx;
        const uint8_t* m = alpha + static_cast<size_t>(s.sy + r) * static_cast<size_t>(w) + s.sx;
        for (int i = 0; i < s.w; ++i) {
            uint32_t cov = m[i];
            if (cov == 0) continue;
            d[i] = cov == 255 ? colour : blend(colour, d[i], cov + (cov >> 7));
        }
    }
}

Buffer grab(const Buffer& src, int x, int y, int w, int h) {
    Buffer out;
    out.allocate(w, h);
    // Copying the screen into the new buffer is the same clip run backwards.
    copy(out, src, -x, -y);
    return out;
}

Buffer fromImage(const Image& image) {
    Buffer buffer;
    buffer.allocate(image.width, image.height);
    const uint8_t* in = image.rgba.data();
    for (uint32_t& p : buffer.px) {
        p = in[3] == 0 ? 0u : (uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2]);
        in += 4;
    }
    return buffer;
}

Image toImage(const Buffer& buffer) {
    Image image;
    image.width = buffer.width;
    image.height = buffer.height;
    image.rgba.resize(buffer.px.size() * 4);
    uint8_t* out = image.rgba.data();
    for (uint32_t p : buffer.px) {
        *out++ = static_cast<uint8_t>(p >> 16);
        *out++ = static_cast<uint8_t>(p >> 8);
        *out++ = static_cast<uint8_t>(p);
        *out++ = 255;
    }
    return image;
}

} // namespace sw::pixels
