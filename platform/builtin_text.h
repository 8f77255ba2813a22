// Text in the built-in pixel font, the last fallback of every platform's
// text: the same pixels on the desktop and in the browser.
#pragma once
#include "platform/builtin_font.h"
#include "platform/text_cache.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sw::builtin {

// Grid cells are drawn as squares of this many pixels, so the text comes out
// near the size a font of that em would give.
inline int scaleFor(int em) { return std::max(1, (em + 5) / 10); }
inline constexpr int lineRows = glyphRows + 1;

inline TextImage render(int em, bool bold, const std::string& utf8) {
    const int scale = scaleFor(em);
    const int thick = bold ? 1 : 0; // bold: every stroke one grid column wider
    const int advance = glyphWidth + 1 + thick;
    std::vector<std::string_view> line;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue; // the tail of a character already counted
        line.push_back(c >= 32 && c < 127 ? glyphs[c - 32] : glyphs['?' - 32]);
    }
    TextImage image;
    image.width = static_cast<int>(line.size()) * advance * scale;
    image.height = lineRows * scale;
    image.alpha.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    for (size_t i = 0; i < line.size(); ++i) {
        const std::string_view g = line[i];
        for (int row = 0; row * (glyphWidth + 1) < static_cast<int>(g.size()); ++row) {
            for (int col = 0; col < glyphWidth; ++col) {
                if (g[static_cast<size_t>(row) * (glyphWidth + 1) + static_cast<size_t>(col)] != '#') continue;
                for (int t = 0; t <= thick; ++t) {
                    const int x0 = (static_cast<int>(i) * advance + col + t) * scale;
                    const int y0 = (row + 1) * scale;
                    for (int y = y0; y < y0 + scale; ++y)
                        std::fill_n(image.alpha.begin() + static_cast<std::ptrdiff_t>(y) * image.width + x0, scale,
                                    255);
                }
            }
        }
    }
    return image;
}

} // namespace sw::builtin
