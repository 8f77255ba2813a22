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

bool clip(const Area& a, int x, int y, int w, int h, Span& s) {
    int x0 = std::max(x, a.x0), y0 = std::max(y, a.y0);
    // Summed wide, so a far-off rectangle cannot overflow; the result fits the buffer.
    int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, a.x1));
    int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, a.y1));
    if (x0 >= x1 || y0 >= y1) return false;
    s = Span{x0, y0, x0 - x, y0 - y, x1 - x0, y1 - y0};
    return true;
}

// An area never reaches past the buffer it is drawn in.
Area inside(const Buffer& dst, const Area& a) {
    return Area{std::max(a.x0, 0), std::max(a.y0, 0), std::min(a.x1, dst.width), std::min(a.y1, dst.height)};
}

// A turn's cosine and sine; exact quarter turns keep edges crisp.
void turnOf(int turn, double& c, double& s) {
    switch (turn) {
    case 90: c = 0, s = 1; break;
    case 180: c = -1, s = 0; break;
    case 270: c = 0, s = -1; break;
    default: {
        double rad = turn * 3.14159265358979323846 / 180.0;
        c = std::cos(rad), s = std::sin(rad);
    }
    }
}

// The destination pixels a turned source can reach, clamped to the buffer.
Area turnedArea(const Buffer& dst, int srcWidth, int srcHeight, int x, int y, double c, double s) {
    const double cx = x + srcWidth / 2.0, cy = y + srcHeight / 2.0;
    const double extentX = (std::fabs(c) * srcWidth + std::fabs(s) * srcHeight) / 2.0;
    const double extentY = (std::fabs(s) * srcWidth + std::fabs(c) * srcHeight) / 2.0;
    // Clamped as reals first, so far-off positions cannot overflow an int.
    auto edge = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit))); };
    return Area{edge(std::floor(cx - extentX), dst.width), edge(std::floor(cy - extentY), dst.height),
                edge(std::ceil(cx + extentX), dst.width), edge(std::ceil(cy + extentY), dst.height)};
}

void copyWithin(Buffer& dst, const Buffer& src, int x, int y, const Area& a) {
    Span s;
    if (!clip(a, x, y, src.width, src.height, s)) return;
    for (int r = 0; r < s.h; ++r)
        std::memmove(dst.row(s.dy + r) + s.dx, src.row(s.sy + r) + s.sx, static_cast<size_t>(s.w) * 4);
}

void keyedWithin(Buffer& dst, const Buffer& src, int x, int y, uint32_t key, int opacity, const Area& a);

// Opacity 0..255 as a weight 0..256, so 255 is an exact copy.
inline uint32_t weight(int opacity) { return static_cast<uint32_t>(opacity + (opacity >> 7)); }

// Red and blue share one multiply, green takes another.
inline uint32_t blend(uint32_t src, uint32_t dst, uint32_t a) {
    // The two weights add up to 256, so the largest red and blue sum is 0xFF00FF * 256 =
    // 0xFF00FF00, which still fits in 32 bits. Blue's product stays below bit 16 and cannot spill
    // into red.
    uint32_t ia = 256 - a;
    uint32_t rb = (((src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * ia) >> 8) & 0xFF00FFu;
    uint32_t g = (((src & 0x00FF00u) * a + (dst & 0x00FF00u) * ia) >> 8) & 0x00FF00u;
    return rb | g;
}

} // namespace

void fill(Buffer& dst, int x, int y, int w, int h, uint32_t colour, const Area& within) {
    Span s;
    if (w <= 0 || h <= 0 || !clip(inside(dst, within), x, y, w, h, s)) return;
    for (int r = 0; r < s.h; ++r) {
        uint32_t* d = dst.row(s.dy + r) + s.dx;
        std::fill(d, d + s.w, colour);
    }
}

void fill(Buffer& dst, int x, int y, int w, int h, uint32_t colour) { fill(dst, x, y, w, h, colour, Area::of(dst)); }

void outline(Buffer& dst, int x, int y, int w, int h, uint32_t colour, const Area& within) {
    if (w <= 0 || h <= 0) return;
    fill(dst, x, y, w, 1, colour, within);
    fill(dst, x, y + h - 1, w, 1, colour, within);
    fill(dst, x, y, 1, h, colour, within);
    fill(dst, x + w - 1, y, 1, h, colour, within);
}

void outline(Buffer& dst, int x, int y, int w, int h, uint32_t colour) {
    outline(dst, x, y, w, h, colour, Area::of(dst));
}

void copy(Buffer& dst, const Buffer& src, int x, int y) { copyWithin(dst, src, x, y, Area::of(dst)); }

void keyed(Buffer& dst, const Buffer& src, int x, int y, uint32_t key, int opacity) {
    keyedWithin(dst, src, x, y, key, opacity, Area::of(dst));
}

namespace {

void keyedWithin(Buffer& dst, const Buffer& src, int x, int y, uint32_t key, int opacity, const Area& a) {
    if (opacity <= 0) return;
    opacity = std::min(opacity, 255);
    Span s;
    if (!clip(a, x, y, src.width, src.height, s)) return;
    if (opacity == 255) {
        for (int r = 0; r < s.h; ++r) {
            uint32_t* d = dst.row(s.dy + r) + s.dx;
            const uint32_t* p = src.row(s.sy + r) + s.sx;
            // Always storing lets the compiler turn the select into vector code.
            for (int i = 0; i < s.w; ++i) d[i] = p[i] != key ? p[i] : d[i];
        }
        return;
    }
    uint32_t a8 = weight(opacity);
    for (int r = 0; r < s.h; ++r) {
        uint32_t* d = dst.row(s.dy + r) + s.dx;
        const uint32_t* p = src.row(s.sy + r) + s.sx;
        for (int i = 0; i < s.w; ++i) {
            uint32_t mixed = blend(p[i], d[i], a8);
            d[i] = p[i] != key ? mixed : d[i];
        }
    }
}

} // namespace

void rotated(Buffer& dst, const Buffer& src, int x, int y, int degrees, bool useKey, uint32_t key, int opacity,
             const Area& within) {
    const Area a = inside(dst, within);
    int turn = ((degrees % 360) + 360) % 360;
    if (turn == 0) {
        if (useKey)
            keyedWithin(dst, src, x, y, key, opacity, a);
        else
            copyWithin(dst, src, x, y, a);
        return;
    }
    if (opacity <= 0 || src.width <= 0 || src.height <= 0) return;
    opacity = std::min(opacity, 255);

    double c, s;
    turnOf(turn, c, s);
    const double halfW = src.width / 2.0, halfH = src.height / 2.0;
    const double cx = x + halfW, cy = y + halfH;
    const Area reach = turnedArea(dst, src.width, src.height, x, y, c, s);
    const int x0 = reach.x0, x1 = reach.x1;
    if (x0 >= x1 || reach.y0 >= reach.y1) return;
    // Each row starts where the whole drawing's would and then steps to the
    // area, so the fixed-point walk lands on the same source pixels.
    const int from = std::max(x0, a.x0), to = std::min(x1, a.x1);
    const int y0 = std::max(reach.y0, a.y0), y1 = std::min(reach.y1, a.y1);
    if (from >= to || y0 >= y1) return;

    // Walk destination pixel centres; map each back into the source (the
    // inverse turn) in 16.16 fixed point.
    constexpr double one = 65536.0;
    const int64_t du = std::llround(c * one), dv = std::llround(-s * one);
    const int64_t maxU = int64_t{src.width} << 16, maxV = int64_t{src.height} << 16;
    const uint32_t a8 = weight(opacity);
    for (int row = y0; row < y1; ++row) {
        double dy = row + 0.5 - cy, dx = x0 + 0.5 - cx;
        int64_t u = std::llround((c * dx + s * dy + halfW) * one) + (from - x0) * du;
        int64_t v = std::llround((-s * dx + c * dy + halfH) * one) + (from - x0) * dv;
        uint32_t* d = dst.row(row);
        for (int col = from; col < to; ++col, u += du, v += dv) {
            if (u < 0 || v < 0 || u >= maxU || v >= maxV) continue;
            uint32_t p = src.row(static_cast<int>(v >> 16))[u >> 16];
            if (useKey && p == key) continue;
            d[col] = a8 == 256 ? p : blend(p, d[col], a8);
        }
    }
}

void rotated(Buffer& dst, const Buffer& src, int x, int y, int degrees, bool useKey, uint32_t key, int opacity) {
    rotated(dst, src, x, y, degrees, useKey, key, opacity, Area::of(dst));
}

Area rotatedBounds(const Buffer& dst, int srcWidth, int srcHeight, int x, int y, int degrees) {
    int turn = ((degrees % 360) + 360) % 360;
    if (turn == 0) {
        Span s;
        if (srcWidth <= 0 || srcHeight <= 0 || !clip(Area::of(dst), x, y, srcWidth, srcHeight, s)) return {};
        return Area{s.dx, s.dy, s.dx + s.w, s.dy + s.h};
    }
    double c, s;
    turnOf(turn, c, s);
    return turnedArea(dst, srcWidth, srcHeight, x, y, c, s);
}

void coverage(Buffer& dst, const uint8_t* alpha, int w, int h, int x, int y, uint32_t colour, const Area& within) {
    Span s;
    if (w <= 0 || h <= 0 || !clip(inside(dst, within), x, y, w, h, s)) return;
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

void coverage(Buffer& dst, const uint8_t* alpha, int w, int h, int x, int y, uint32_t colour) {
    coverage(dst, alpha, w, h, x, y, colour, Area::of(dst));
}

Buffer grab(const Buffer& src, int x, int y, int w, int h) {
    Buffer out;
    // Fills the buffer with 0, so whatever the copy below does not reach stays black.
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
        // Only an alpha of 0 counts as transparent; a pixel with alpha 1 keeps its full colour.
        // Opaque black also packs to 0 and cannot be told from a transparent pixel afterwards.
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
