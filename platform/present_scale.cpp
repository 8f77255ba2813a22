#include "platform/present_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace sw::present {

Rect fitPicture(int outW, int outH) {
    if (outW <= 0 || outH <= 0) return {};
    Rect r;
    // Whole-number scales keep every pixel a crisp square and cost a copy;
    // a filtered in-between scale costs ten times that per frame (see the
    // present benchmark), so the picture grows in whole steps between bars.
    if (const int n = std::min(outW / logicalWidth, outH / logicalHeight); n >= 1) {
        r.w = n * logicalWidth;
        r.h = n * logicalHeight;
        r.x = (outW - r.w) / 2;
        r.y = (outH - r.h) / 2;
        return r;
    }
    // Smaller than the logical screen: the largest picture of its shape,
    // the sides compared in integers so no rounding picks the wrong one.
    if (int64_t{outW} * logicalHeight >= int64_t{outH} * logicalWidth) {
        r.h = outH;
        r.w = static_cast<int>((int64_t{outH} * logicalWidth + logicalHeight / 2) / logicalHeight);
    } else {
        r.w = outW;
        r.h = static_cast<int>((int64_t{outW} * logicalHeight + logicalWidth / 2) / logicalWidth);
    }
    r.w = std::clamp(r.w, 1, outW);
    r.h = std::clamp(r.h, 1, outH);
    r.x = (outW - r.w) / 2;
    r.y = (outH - r.h) / 2;
    return r;
}

int wholeScale(const Rect& picture) {
    if (picture.w <= 0 || picture.w % logicalWidth != 0) return 0;
    const int n = picture.w / logicalWidth;
    return picture.h == n * logicalHeight ? n : 0;
}

bool toLogical(int wx, int wy, Size window, Size pixels, int& lx, int& ly) {
    lx = ly = -1;
    if (window.w <= 0 || window.h <= 0 || wx < 0 || wy < 0 || wx >= window.w || wy >= window.h) return false;
    // The pixel under the middle of the window unit the pointer is in.
    const int64_t px = (int64_t{wx} * 2 + 1) * pixels.w / (int64_t{window.w} * 2);
    const int64_t py = (int64_t{wy} * 2 + 1) * pixels.h / (int64_t{window.h} * 2);
    const Rect r = fitPicture(pixels.w, pixels.h);
    if (px < r.x || py < r.y || px >= r.x + r.w || py >= r.y + r.h) return false;
    // The logical pixel whose area holds the output pixel's centre.
    lx = static_cast<int>(((px - r.x) * 2 + 1) * logicalWidth / (int64_t{r.w} * 2));
    ly = static_cast<int>(((py - r.y) * 2 + 1) * logicalHeight / (int64_t{r.h} * 2));
    return true;
}

int largestWindowScale(Size usable, Size frame) {
    int n = 0;
    while (n < 64 && (n + 1) * logicalWidth + frame.w <= usable.w && (n + 1) * logicalHeight + frame.h <= usable.h) ++n;
    return n;
}

Size startWindowSize(Size usable, Size frame, int requestedScale) {
    const int largest = largestWindowScale(usable, frame);
    if (largest >= 1) {
        const int n = std::clamp(requestedScale, 1, largest);
        return {n * logicalWidth, n * logicalHeight};
    }
    // Exactly 4:3, so the picture fills the window without a bar.
    const int k = std::min((usable.w - frame.w) / 4, (usable.h - frame.h) / 3);
    if (k <= 0) return {logicalWidth, logicalHeight}; // nothing known of the desktop
    return {4 * k, 3 * k};
}

int displayPixelScale(int dpi) {
    // 96 is one pixel per pixel; a scale counts from three quarters of the way.
    return std::max(1, (dpi + 24) / 96);
}

int logicalDpi(int dpi) { return static_cast<int>(std::nearbyint(static_cast<double>(dpi) / displayPixelScale(dpi))); }

namespace {

// Output pixel d of an axis of dstLen samples the source at its centre
// mapped into the n-times pre-scaled source, then back to source pixels.
Axis axisTable(int srcLen, int dstLen) {
    Axis a;
    a.i0.resize(static_cast<size_t>(dstLen));
    a.i1.resize(static_cast<size_t>(dstLen));
    a.w.resize(static_cast<size_t>(dstLen));
    const int n = std::max(1, dstLen / srcLen);
    const double pre = static_cast<double>(srcLen) * n;
    for (int d = 0; d < dstLen; ++d) {
        double v = (d + 0.5) * pre / dstLen - 0.5;
        v = std::clamp(v, 0.0, pre - 1);
        const int p0 = static_cast<int>(std::floor(v));
        const int p1 = std::min(p0 + 1, static_cast<int>(pre) - 1);
        const int s0 = p0 / n, s1 = p1 / n;
        a.i0[static_cast<size_t>(d)] = s0;
        a.i1[static_cast<size_t>(d)] = s1;
        a.w[static_cast<size_t>(d)] = s0 == s1 ? 0 : static_cast<uint16_t>(std::lround(std::min(1.0, v - p0) * 256));
    }
    return a;
}

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    if (w == 0) return a;
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * iw + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return rb | g;
}

void horizontal(const uint32_t* row, const Axis& ax, uint32_t* out) {
    const size_t n = ax.i0.size();
    for (size_t i = 0; i < n; ++i) out[i] = mix(row[ax.i0[i]], row[ax.i1[i]], ax.w[i]);
}

} // namespace

void scale(const uint32_t* src, int srcW, int srcH, int srcPitch, uint32_t* dst, int dstPitch, const Rect& picture,
           Tables& tables) {
    if (srcW <= 0 || srcH <= 0 || picture.w <= 0 || picture.h <= 0) return;
    uint32_t* origin = dst + static_cast<std::ptrdiff_t>(picture.y) * dstPitch + picture.x;
    const int n = picture.w % srcW == 0 && picture.w / srcW * srcH == picture.h ? picture.w / srcW : 0;
    if (n >= 1) {
        for (int y = 0; y < srcH; ++y) {
            const uint32_t* in = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
            uint32_t* first = origin + static_cast<std::ptrdiff_t>(y) * n * dstPitch;
            if (n == 1) {
                std::memcpy(first, in, static_cast<size_t>(srcW) * 4);
                continue;
            }
            uint32_t* o = first;
            for (int x = 0; x < srcW; ++x, o += n) std::fill(o, o + n, in[x]);
            for (int k = 1; k < n; ++k)
                std::memcpy(first + static_cast<std::ptrdiff_t>(k) * dstPitch, first,
                            static_cast<size_t>(picture.w) * 4);
        }
        return;
    }
    if (tables.picture.w != picture.w || tables.picture.h != picture.h || tables.srcW != srcW || tables.srcH != srcH) {
        tables.x = axisTable(srcW, picture.w);
        tables.y = axisTable(srcH, picture.h);
        tables.picture = picture;
        tables.srcW = srcW;
        tables.srcH = srcH;
    }
    // Rows mixed across are kept while the next output rows still use them.
    std::vector<uint32_t>& rowA = tables.rowA;
    std::vector<uint32_t>& rowB = tables.rowB;
    rowA.resize(static_cast<size_t>(picture.w));
    rowB.resize(static_cast<size_t>(picture.w));
    int haveA = -1, haveB = -1;
    for (int y = 0; y < picture.h; ++y) {
        const int s0 = tables.y.i0[static_cast<size_t>(y)], s1 = tables.y.i1[static_cast<size_t>(y)];
        const uint32_t w = tables.y.w[static_cast<size_t>(y)];
        if (haveA != s0) {
            if (haveB == s0) {
                std::swap(rowA, rowB);
                std::swap(haveA, haveB);
            } else {
                horizontal(src + static_cast<std::ptrdiff_t>(s0) * srcPitch, tables.x, rowA.data());
                haveA = s0;
            }
        }
        uint32_t* out = origin + static_cast<std::ptrdiff_t>(y) * dstPitch;
        if (w == 0) {
            std::memcpy(out, rowA.data(), static_cast<size_t>(picture.w) * 4);
            continue;
        }
        if (haveB != s1) {
            horizontal(src + static_cast<std::ptrdiff_t>(s1) * srcPitch, tables.x, rowB.data());
            haveB = s1;
        }
        for (int x = 0; x < picture.w; ++x) out[x] = mix(rowA[static_cast<size_t>(x)], rowB[static_cast<size_t>(x)], w);
    }
}

void fillBars(uint32_t* dst, int dstPitch, int outW, int outH, const Rect& picture, uint32_t colour) {
    const Rect r{std::clamp(picture.x, 0, outW), std::clamp(picture.y, 0, outH), 0, 0};
    const int right = std::clamp(picture.x + picture.w, r.x, outW);
    const int bottom = std::clamp(picture.y + picture.h, r.y, outH);
    for (int y = 0; y < outH; ++y) {
        uint32_t* row = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        if (y < r.y || y >= bottom) {
            std::fill(row, row + outW, colour);
            continue;
        }
        std::fill(row, row + r.x, colour);
        std::fill(row + right, row + outW, colour);
    }
}

} // namespace sw::present
