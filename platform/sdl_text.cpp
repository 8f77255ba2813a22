// Fonts and text for the SDL platform: TrueType through SDL_ttf, rendered
// anti-aliased once per (font, text) into a coverage mask and composited by
// the CPU pipeline in any colour. A face is looked for in turn in the game's
// font file, the packaged fallback families, any scalable font fontconfig
// knows, and last in the small pixel font built into the game, so text is
// drawn on every machine.
#include "platform/builtin_font.h"
#include "platform/builtin_text.h"
#include "platform/default_font.h"
#include "platform/present_scale.h"
#include "platform/regular_file.h"
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

namespace sw {
namespace {

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool startTtf(bool& started) {
    if (!started) started = TTF_Init() == 0;
    return started;
}

} // namespace

int SdlPlatform::verticalDpi() {
    if (dpi_ == 0) {
        float v = 0;
        dpi_ = 96;
        if (startVideo() && SDL_GetDisplayDPI(0, nullptr, nullptr, &v) == 0 && v >= 30 && v <= 1000)
            dpi_ = present::logicalDpi(static_cast<int>(std::nearbyint(v)));
    }
    return dpi_;
}

bool SdlPlatform::registerFont(const std::string& relative) {
    const std::string path = assetPath(relative);
    // SDL_ttf opens the path itself; only a regular file is handed to it.
    if (!isReadableRegularFile(path) || !startTtf(ttfStarted_)) return false;
    TTF_Font* probe = TTF_OpenFont(path.c_str(), 12);
    if (!probe) return false;
    TTF_CloseFont(probe);
    fontPath_ = path;
    return true;
}

namespace {

// The scalable face fontconfig ranks first for the weight; "" when it knows
// none. A test can hand it a configuration of its own.
std::string fontconfigFace(const std::string& configFile, bool bold) {
    FcConfig* config = nullptr;
    if (configFile.empty()) {
        config = FcInitLoadConfigAndFonts();
    } else if ((config = FcConfigCreate()) != nullptr) {
        if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcFalse) ||
            !FcConfigBuildFonts(config)) {
            FcConfigDestroy(config);
            config = nullptr;
        }
    }
    if (!config) return "";
    std::string found;
    FcPattern* want = FcPatternCreate();
    FcPatternAddBool(want, FC_SCALABLE, FcTrue);
    FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(config, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* set = FcFontSort(config, want, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont && found.empty(); ++i) {
            FcBool scalable = FcFalse;
            FcChar8* file = nullptr;
            if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
                found = reinterpret_cast<const char*>(file);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(want);
    FcConfigDestroy(config);
    return found;
}

} // namespace

// The registered file; else the first installed fallback family, preferring
// its bold file to synthetic bold, which does not widen the text; else
// whatever scalable face the system has. Null: the built-in font.
TTF_Font* SdlPlatform::openFace(int em, bool bold, FontSource& source) {
    std::string file;
    bool synthetic = bold;
    if (!fontPath_.empty()) {
        if (!isReadableRegularFile(fontPath_)) return nullptr;
        file = fontPath_;
        source = FontSource::File;
    } else {
        for (const FontFamilyFiles& family : defaultFontCandidates) {
            const std::string regular = options_.fontRoot + family.regular;
            if (!fileExists(regular)) continue;
            file = regular;
            if (bold && fileExists(options_.fontRoot + family.bold))
                file = options_.fontRoot + family.bold, synthetic = false;
            source = FontSource::Packaged;
            break;
        }
    }
    if (file.empty()) {
        std::string& face = bold ? systemBold_ : systemRegular_;
        if (!systemFacesTried_[bold]) {
            systemFacesTried_[bold] = true;
            face = fontconfigFace(options_.fontconfigFile, bold);
        }
        file = face;
        source = FontSource::Fontconfig;
    }
    if (file.empty()) {
        source = FontSource::BuiltIn;
        return nullptr;
    }
    TTF_Font* f = TTF_OpenFont(file.c_str(), em); // at SDL_ttf's 72 DPI, points are pixels
    if (!f) source = FontSource::BuiltIn;
    if (f && synthetic) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    return f;
}

Font SdlPlatform::createFont(int points, bool bold) {
    if (points <= 0) return 0;
    FontData font;
    font.em = std::max(1, static_cast<int>(std::nearbyint(points * verticalDpi() / 72.0)));
    font.bold = bold;
    if (startTtf(ttfStarted_)) font.ttf = openFace(font.em, bold, font.source);
    // The game's own file is seldom shipped and a system face stands in for
    // it; only having neither is worth a word.
    if (font.source == FontSource::BuiltIn && !builtInFontSaid_) {
        builtInFontSaid_ = true;
        std::fprintf(stderr, "saltwhistles: no font file and no system font found; the built-in one is used\n");
    }
    fonts_.push_back(font);
    return static_cast<Font>(fonts_.size());
}

const SdlPlatform::FontData& SdlPlatform::fontData(Font f) {
    if (f > 0 && f <= static_cast<Font>(fonts_.size())) return fonts_[static_cast<size_t>(f - 1)];
    if (!defaultFontTried_) {
        defaultFontTried_ = true;
        defaultFont_.em = static_cast<int>(std::nearbyint(defaultFontPoints * verticalDpi() / 72.0));
        const std::string registered = std::exchange(fontPath_, std::string());
        if (startTtf(ttfStarted_)) defaultFont_.ttf = openFace(defaultFont_.em, false, defaultFont_.source);
        fontPath_ = registered;
    }
    return defaultFont_;
}

TextImage SdlPlatform::builtInText(const FontData& font, const std::string& utf8) const {
    return builtin::render(font.em, font.bold, utf8);
}

const TextImage* SdlPlatform::textImage(Font f, const std::string& utf8) {
    if (f <= 0 || f > static_cast<Font>(fonts_.size())) f = 0;
    if (const TextImage* cached = textCache_.find(f, utf8)) return cached;

    // A text that cannot be rendered is cached empty too, so a frame does not
    // retry it every time.
    const FontData& font = fontData(f);
    if (!font.ttf) {
        return textCache_.insert(f, utf8, builtInText(font, utf8));
    }
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font.ttf, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* argb = !rendered || rendered->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? rendered
                            : SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    TextImage image;
    if (argb) {
        image.width = argb->w;
        image.height = argb->h;
        image.alpha.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<size_t>(y) * argb->pitch);
            uint8_t* out = image.alpha.data() + static_cast<size_t>(y) * argb->w;
            for (int x = 0; x < argb->w; ++x) out[x] = static_cast<uint8_t>(row[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        if (argb != rendered) SDL_FreeSurface(argb);
    }
    if (rendered) SDL_FreeSurface(rendered);

    return textCache_.insert(f, utf8, std::move(image));
}

namespace {

// Texts longer than this are measured without being rendered, and rendered
// only as far as they can show: a records file may hold a name of any length.
constexpr size_t longTextBytes = 512;

size_t characterStart(const std::string& utf8, size_t at) {
    while (at > 0 && at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
    return at;
}

} // namespace

int SdlPlatform::measureText(Font f, const std::string& utf8) {
    const FontData& font = fontData(f <= 0 || f > static_cast<Font>(fonts_.size()) ? 0 : f);
    if (!font.ttf) {
        const int chars = static_cast<int>(std::count_if(
            utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        return chars * (builtin::glyphWidth + 1 + (font.bold ? 1 : 0)) * builtin::scaleFor(font.em);
    }
    int w = 0;
    return TTF_SizeUTF8(font.ttf, utf8.c_str(), &w, nullptr) == 0 ? w : 0;
}

// The longest start of a text that can put a pixel into a target `width`
// pixels wide when drawn at x. It reaches a margin past the edge, so that a
// glyph reaching back over the edge is kept, and the pixels are the ones the
// whole text would give.
std::string SdlPlatform::visiblePart(Font f, int x, int width, const std::string& utf8) {
    if (utf8.size() <= longTextBytes) return utf8;
    if (x >= width) return "";
    const int em = fontData(f <= 0 || f > static_cast<Font>(fonts_.size()) ? 0 : f).em;
    const int64_t wanted = static_cast<int64_t>(width) - x + 2 * static_cast<int64_t>(em);
    for (size_t n = longTextBytes; n < utf8.size(); n *= 2) {
        std::string part = utf8.substr(0, characterStart(utf8, n));
        if (measureText(f, part) >= wanted) return part;
    }
    return utf8;
}

void SdlPlatform::drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) {
    if (utf8.empty()) return;
    if (recording()) {
        if (back_.px.empty()) return;
        DrawCommand c{.op = DrawCommand::Text, .x = x, .y = y, .colour = pixels::pack(colour), .font = f};
        c.text = visiblePart(f, x, back_.width, utf8);
        if (const TextImage* image = textImage(f, c.text)) c.w = image->width, c.h = image->height;
        record(std::move(c));
        return;
    }
    touchSprite(target_);
    pixels::Buffer* t = targetBuffer();
    if (!t) return;
    const std::string part = visiblePart(f, x, t->width, utf8);
    if (part.empty()) return;
    if (const TextImage* image = textImage(f, part))
        pixels::coverage(*t, image->alpha.data(), image->width, image->height, x, y, pixels::pack(colour));
}

int SdlPlatform::textWidth(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    if (utf8.size() > longTextBytes) return measureText(f, utf8);
    const TextImage* image = textImage(f, utf8);
    return image ? image->width : 0;
}

size_t SdlPlatform::textCacheBytes() const { return textCache_.bytes(); }

// The height of a line of text in the font (ascent plus descent), as the
// layouts stack lines by it; the font itself was opened at its em height.
int SdlPlatform::textHeight(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    const FontData& font = fontData(f);
    return font.ttf ? TTF_FontHeight(font.ttf) : builtin::lineRows * builtin::scaleFor(font.em);
}

void SdlPlatform::closeFonts() {
    textCache_.clear();
    for (FontData& f : fonts_)
        if (f.ttf) TTF_CloseFont(f.ttf);
    fonts_.clear();
    if (defaultFont_.ttf) TTF_CloseFont(defaultFont_.ttf);
    defaultFont_ = FontData{};
    defaultFontTried_ = false;
    systemFacesTried_ = {};
    if (ttfStarted_) TTF_Quit();
    ttfStarted_ = false;
}

} // namespace sw
