// Screenshot comparisons for the screens test:
//   sw-screens-x blocks SMALL.png SX SY BIG.png BX BY N
//       the 1024 x 768 picture at SX,SY of SMALL against the one at BX,BY of
//       BIG, each pixel of SMALL an N x N block of BIG; prints the number of
//       pixels of BIG that differ (0: an exact scaled copy)
//   sw-screens-x nonblack IN.png X Y W H
//       the number of pixels in the rectangle that are not pure black
#include "platform/png_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "sw-screens-x: %s\n", why.c_str());
    return 2;
}

bool inside(const sw::Image& im, int x, int y) { return x >= 0 && y >= 0 && x < im.width && y < im.height; }

const uint8_t* at(const sw::Image& im, int x, int y) {
    return &im.rgba[(static_cast<size_t>(y) * static_cast<size_t>(im.width) + static_cast<size_t>(x)) * 4];
}

int blocks(char** a) {
    const sw::Image small = sw::decodePng(a[0]), big = sw::decodePng(a[3]);
    if (small.empty() || big.empty()) return fail("cannot read the screenshots");
    const int sx = std::atoi(a[1]), sy = std::atoi(a[2]), bx = std::atoi(a[4]), by = std::atoi(a[5]);
    const int n = std::atoi(a[6]);
    if (n < 1 || !inside(small, sx, sy) || !inside(small, sx + 1023, sy + 767) || !inside(big, bx, by) ||
        !inside(big, bx + 1024 * n - 1, by + 768 * n - 1))
        return fail("the pictures do not lie inside the screenshots");
    long differ = 0;
    for (int y = 0; y < 768 * n; ++y)
        for (int x = 0; x < 1024 * n; ++x)
            if (std::memcmp(at(small, sx + x / n, sy + y / n), at(big, bx + x, by + y), 3) != 0) ++differ;
    std::printf("%ld\n", differ);
    return 0;
}

int nonblack(char** a) {
    const sw::Image im = sw::decodePng(a[0]);
    if (im.empty()) return fail("cannot read the screenshot");
    const int x0 = std::atoi(a[1]), y0 = std::atoi(a[2]), w = std::atoi(a[3]), h = std::atoi(a[4]);
    if (w <= 0 || h <= 0 || !inside(im, x0, y0) || !inside(im, x0 + w - 1, y0 + h - 1))
        return fail("the rectangle is not inside the screenshot");
    long count = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t* p = at(im, x, y);
            if (p[0] || p[1] || p[2]) ++count;
        }
    std::printf("%ld\n", count);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "blocks" && argc == 9) return blocks(argv + 2);
    if (cmd == "nonblack" && argc == 7) return nonblack(argv + 2);
    return fail("usage: blocks SMALL SX SY BIG BX BY N | nonblack IN X Y W H");
}
