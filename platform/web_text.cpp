// Fonts and text for the browser: the same font files as the desktop, read by
// stb_truetype (TrueType and CFF outlines), each text rendered once into a
// coverage mask and composited by the CPU pipeline in any colour. A face is
// looked for in the game's font file, then the packaged fallback families the
// page ships, and last the small pixel font built into the game.
#include "platform/builtin_font.h"
#include "platform/builtin_text.h"
#include "platform/default_font.h"
#include "platform/regular_file.h"
#include "platform/web_platform.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace sw {

struct WebPlatform::Face {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
};

namespace {

constexpr size_t maxFontFileBytes = 32u << 20;
// Browsers draw at 96 pixels to the inch, like a desktop without its own setting.
constexpr int pageDpi = 96;

int emFor(int points) { return std::max(1, static_cast<int>(std::nearbyint(points * pageDpi / 72.0))); }

// The next code point of UTF-8 text; malformed bytes read as '?'.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    uint32_t cp = c & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace

// Here, where a face is a complete type.
WebPlatform::WebPlatform(const WebOptions& options) : options_(options) {}

WebPlatform::~WebPlatform() { shutdown(); }

void WebPlatform::closeFonts() {
    textCache_.clear();
    fonts_.clear();
    defaultFont_ = FontData{};
    defaultFontMade_ = false;
    faces_.clear();
    fontPath_.clear();
}

WebPlatform::Face* WebPlatform::openFace(const std::string& path) {
    if (auto hit = faces_.find(path); hit != faces_.end()) return hit->second.get();
    auto face = std::make_unique<Face>();
    if (!readRegularFile(path, face->bytes, maxFontFileBytes) || face->bytes.empty() ||
        stbtt_GetFontOffsetForIndex(face->bytes.data(), 0) < 0 ||
        !stbtt_InitFont(&face->info, face->bytes.data(), stbtt_GetFontOffsetForIndex(face->bytes.data(), 0)))
        face.reset();
    Face* f = face.get();
    faces_[path] = std::move(face);
    return f;
}

bool WebPlatform::registerFont(const std::string& relative) {
    const std::string path = assetPath(relative);
    if (!openFace(path)) return false;
    fontPath_ = path;
    return true;
}

WebPlatform::FontData WebPlatform::makeFont(int em, bool bold, bool useRegistered) {
    FontData font;
    font.em = em;
    font.bold = bold;
    if (useRegistered && !fontPath_.empty()) {
        font.face = openFace(fontPath_);
        font.smear = bold;
    }
    for (size_t i = 0; !font.face && i < defaultFontCandidates.size(); ++i) {
        if (!(font.face = openFace(defaultFontCandidates[i].regular))) continue;
        font.smear = bold;
        if (!bold) break;
        if (Face* b = openFace(defaultFontCandidates[i].bold)) font.face = b, font.smear = false;
    }
    if (font.face) {
        font.scale = stbtt_ScaleForMappingEmToPixels(&font.face->info, static_cast<float>(em));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&font.face->info, &ascent, &descent, &gap);
        font.ascent = static_cast<int>(std::ceil(ascent * font.scale));
        font.height = font.ascent + static_cast<int>(std::ceil(-descent * font.scale));
    } else {
        font.height = builtin::lineRows * builtin::scaleFor(em);
    }
    return font;
}

Font WebPlatform::createFont(int points, bool bold) {
    if (points <= 0) return 0;
    fonts_.push_back(makeFont(emFor(points), bold, true));
    return static_cast<Font>(fonts_.size());
}

const WebPlatform::FontData& WebPlatform::fontData(Font f) {
    if (f > 0 && f <= static_cast<Font>(fonts_.size())) return fonts_[static_cast<size_t>(f - 1)];
    if (!defaultFontMade_) {
        defaultFontMade_ = true;
        defaultFont_ = makeFont(emFor(defaultFontPoints), false, false);
    }
    return defaultFont_;
}

TextImage WebPlatform::builtInText(const FontData& font, const std::string& utf8) const {
    return builtin::render(font.em, font.bold, utf8);
}

TextImage WebPlatform::renderText(const FontData& font, const std::string& utf8) const {
    if (!font.face) return builtInText(font, utf8);
    const stbtt_fontinfo& info = font.face->info;
    std::vector<int> glyphs;
    for (size_t i = 0; i < utf8.size();)
        glyphs.push_back(stbtt_FindGlyphIndex(&info, static_cast<int>(nextCodePoint(utf8, i))));

    // Pen positions in pixels, kerned, as a line of text is laid out.
    std::vector<float> pen(glyphs.size());
    float x = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (i > 0) x += stbtt_GetGlyphKernAdvance(&info, glyphs[i - 1], glyphs[i]) * font.scale;
        pen[i] = x;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyphs[i], &advance, &bearing);
        x += advance * font.scale;
    }
    const int smear = font.smear ? std::max(1, font.em / 24) : 0;
    TextImage image;
    image.width = static_cast<int>(std::ceil(x)) + smear;
    image.height = font.height;
    if (image.width <= 0 || image.height <= 0) return {};
    image.alpha.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    std::vector<uint8_t> glyph;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const float shift = pen[i] - std::floor(pen[i]);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&info, glyphs[i], font.scale, font.scale, shift, 0, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        if (gw <= 0 || gh <= 0) continue;
        glyph.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
        stbtt_MakeGlyphBitmapSubpixel(&info, glyph.data(), gw, gh, gw, font.scale, font.scale, shift, 0, glyphs[i]);
        const int left = static_cast<int>(std::floor(pen[i])) + x0, top = font.ascent + y0;
        for (int gy = 0; gy < gh; ++gy) {
            const int y = top + gy;
            if (y < 0 || y >= image.height) continue;
            for (int gx = 0; gx < gw; ++gx) {
                const uint8_t a = glyph[static_cast<size_t>(gy) * gw + gx];
                if (a == 0) continue;
                for (int s = 0; s <= smear; ++s) {
                    const int px = left + gx + s;
                    if (px < 0 || px >= image.width) continue;
                    uint8_t& out = image.alpha[static_cast<size_t>(y) * image.width + px];
                    out = static_cast<uint8_t>(std::min(255, out + a)); // touching glyphs add up, as ink does
                }
            }
        }
    }
    return image;
}

const TextImage* WebPlatform::textImage(Font f, const std::string& utf8) {
    if (f <= 0 || f > static_cast<Font>(fonts_.size())) f = 0;
    if (const TextImage* cached = textCache_.find(f, utf8)) return cached;
    return textCache_.insert(f, utf8, renderText(fontData(f), utf8));
}

void WebPlatform::drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) {
    if (utf8.empty()) return;
    pixels::Buffer* t = targetBuffer();
    if (!t) return;
    if (const TextImage* image = textImage(f, utf8); image && !image->alpha.empty())
        pixels::coverage(*t, image->alpha.data(), image->width, image->height, x, y, pixels::pack(colour));
}

int WebPlatform::textWidth(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    const TextImage* image = textImage(f, utf8);
    return image ? image->width : 0;
}

int WebPlatform::textHeight(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    return fontData(f).height;
}

} // namespace sw
