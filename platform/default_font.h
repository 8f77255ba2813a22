// The font that stands in when the game's own font file cannot be registered:
// the first family whose regular face is installed. A family without a bold
// file gets synthetic bold.
#pragma once
#include <array>

namespace sw {

struct FontFamilyFiles {
    const char* regular;
    const char* bold;
};

constexpr std::array<FontFamilyFiles, 2> defaultFontCandidates{{
    {"/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf",
     "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
}};

// Font 0 (no font created) draws at this size.
constexpr int defaultFontPoints = 12;

} // namespace sw
