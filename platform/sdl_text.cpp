// Fonts and text for the SDL platform: TrueType through SDL_ttf, rendered
// anti-aliased once per (font, text) into a coverage mask and composited by
// the CPU pipeline in any colour.
#include "platform/default_font.h"
#include "platform/regular_file.h"
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace sw {
namespace {

bool fileExists(const char* path) {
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
            dpi_ = static_cast<int>(std::nearbyint(v));
    }
    return dpi_;
}

bool SdlPlatform::registerFont(const std::string& path) {
    // SDL_ttf opens the path itself; only a regular file is handed to it.
    if (!isReadableRegularFile(path) || !startTtf(ttfStarted_)) return false;
    TTF_Font* probe = TTF_OpenFont(path.c_str(), 12);
    if (!probe) return false;
    TTF_CloseFont(probe);
    fontPath_ = path;
    return true;
}

// Opens the registered file, or the first installed default family. A bold
// face file is preferred to synthetic bold, which does not widen the text.
static TTF_Font* openFace(const std::string& registered, int em, bool bold) {
    const char* file = nullptr;
    bool synthetic = bold;
    if (!registered.empty()) {
        if (!isReadableRegularFile(registered)) return nullptr;
        file = registered.c_str();
    } else {
        for (const FontFamilyFiles& family : defaultFontCandidates) {
            if (!fileExists(family.regular)) continue;
            file = family.regular;
            if (bold && fileExists(family.bold)) file = family.bold, synthetic = false;
            break;
        }
    }
    if (!file) return nullptr;
    TTF_Font* f = TTF_OpenFont(file, em); // at SDL_ttf's 72 DPI, points are pixels
    if (f && synthetic) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    return f;
}

Font SdlPlatform::createFont(int points, bool bold) {
    if (points <= 0 || !startTtf(ttfStarted_)) return 0;
    int em = std::max(1, static_cast<int>(std::nearbyint(points * verticalDpi() / 72.0)));
    TTF_Font* f = openFace(fontPath_, em, bold);
    if (!f) return 0;
    fonts_.push_back(FontData{f, em});
    return static_cast<Font>(fonts_.size());
}

const SdlPlatform::FontData& SdlPlatform::fontData(Font f) {
    if (f > 0 && f <= static_cast<Font>(fonts_.size())) return fonts_[static_cast<size_t>(f - 1)];
    if (!defaultFontTried_) {
        defaultFontTried_ = true;
        defaultFont_.em = static_cast<int>(std::nearbyint(defaultFontPoints * verticalDpi() / 72.0));
        if (startTtf(ttfStarted_)) defaultFont_.ttf = openFace("", defaultFont_.em, false);
    }
    return defaultFont_;
}

const SdlPlatform::TextImage* SdlPlatform::textImage(Font f, const std::string& utf8) {
    if (f <= 0 || f > static_cast<Font>(fonts_.size())) f = 0;
    std::string key(reinterpret_cast<const char*>(&f), sizeof f);
    key += utf8;
    if (auto hit = textIndex_.find(key); hit != textIndex_.end()) {
        textCache_.splice(textCache_.begin(), textCache_, hit->second);
        return &hit->second->second;
    }

    // A text that cannot be rendered is cached empty too, so a frame does not
    // retry it every time.
    const FontData& font = fontData(f);
    SDL_Surface* rendered =
        font.ttf ? TTF_RenderUTF8_Blended(font.ttf, utf8.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr;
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

    textCache_.emplace_front(key, std::move(image));
    textIndex_[key] = textCache_.begin();
    if (textCache_.size() > textCacheSize) {
        textIndex_.erase(textCache_.back().first);
        textCache_.pop_back();
    }
    return &textCache_.front().second;
}

void SdlPlatform::drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) {
    if (utf8.empty()) return;
    pixels::Buffer* t = targetBuffer();
    if (!t) return;
    if (const TextImage* image = textImage(f, utf8))
        pixels::coverage(*t, image->alpha.data(), image->width, image->height, x, y, pixels::pack(colour));
}

int SdlPlatform::textWidth(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    const TextImage* image = textImage(f, utf8);
    return image ? image->width : 0;
}

// The height of a line of text in the font (ascent plus descent), as the
// layouts stack lines by it; the font itself was opened at its em height.
int SdlPlatform::textHeight(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    const FontData& font = fontData(f);
    return font.ttf ? TTF_FontHeight(font.ttf) : font.em;
}

void SdlPlatform::closeFonts() {
    textCache_.clear();
    textIndex_.clear();
    for (FontData& f : fonts_)
        if (f.ttf) TTF_CloseFont(f.ttf);
    fonts_.clear();
    if (defaultFont_.ttf) TTF_CloseFont(defaultFont_.ttf);
    defaultFont_ = FontData{};
    defaultFontTried_ = false;
    if (ttfStarted_) TTF_Quit();
    ttfStarted_ = false;
}

} // namespace sw
