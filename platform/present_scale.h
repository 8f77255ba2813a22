// Putting the finished 1024 x 768 frame on an output of any size. The game
// draws, measures and hit-tests only in the logical screen; this is the one
// step that knows how big the real picture is. Free of SDL, so the sums and
// the scaler can be tested and measured on their own.
#pragma once
#include <cstdint>
#include <vector>

namespace sw::present {

inline constexpr int logicalWidth = 1024;
inline constexpr int logicalHeight = 768;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

// Where the picture goes in an output, centred, the rest being bars: the
// largest whole-number scale that fits, or, on an output smaller than the
// logical screen, the largest picture of its shape. Empty for an empty output.
Rect fitPicture(int outW, int outH);

// n when the picture is exactly n x n blocks of logical pixels, else 0.
int wholeScale(const Rect& picture);

// A window position (in the window's own units, which may differ from its
// pixels on a high-DPI display) to the logical screen; false, with -1 -1,
// on a bar or outside the window.
bool toLogical(int wx, int wy, Size window, Size pixels, int& lx, int& ly);

// The largest whole-number window scale whose window, with its frame, fits
// the desktop's usable area; 0 when not even 1 x does.
int largestWindowScale(Size usable, Size frame);

// The window's client size at start: the requested whole-number scale
// (0: 1 x) as far as it fits, or, when not even 1 x fits, the largest
// picture of the logical shape that does.
Size startWindowSize(Size usable, Size frame, int requestedScale);

// The text-size rule in the logical screen: a display of twice the usual
// density shows the screen at twice the pixels, so its DPI counts half.
int displayPixelScale(int dpi);
int logicalDpi(int dpi);

// Per-column and per-row sampling of a non-whole scale: each output pixel
// mixes source pixels i0 and i1 with weight w (0..256) on i1.
struct Axis {
    std::vector<int32_t> i0, i1;
    std::vector<uint16_t> w;
};
struct Tables {
    Axis x, y;
    Rect picture{};
    int srcW = 0, srcH = 0;
    std::vector<uint32_t> rowA{}, rowB{}; // source rows mixed across, kept between frames
};

// Scales a srcW x srcH XRGB8888 image into the picture rectangle of dst
// (pitches in pixels). Whole-number scales copy exact n x n blocks; other
// scales work as a whole-number nearest pre-scale (the largest not above the
// scale) followed by linear filtering to the final size, so pixel edges stay
// sharp and only the one seam pixel between blocks is mixed. tables caches
// the sampling between frames of the same size.
void scale(const uint32_t* src, int srcW, int srcH, int srcPitch, uint32_t* dst, int dstPitch, const Rect& picture,
           Tables& tables);

// Paints everything of a outW x outH output outside the picture.
void fillBars(uint32_t* dst, int dstPitch, int outW, int outH, const Rect& picture, uint32_t colour);

} // namespace sw::present
