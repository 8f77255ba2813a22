// The platform without SDL that the tests drive: every call logged, the
// clock and the input scripted.
#include "platform/headless_platform.h"

#include "platform/png_io.h"

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter such as é counts
// once.
int codePoints(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

// Creates the entry if the font is unknown, so metrics can be given to a font number that
// createFont did not issue.
void HeadlessPlatform::setFontMetrics(Font f, int charWidth, int height) {
    fonts_[f].charWidth = charWidth;
    fonts_[f].height = height;
}

// Null for an unknown handle. The pointer is good until that sprite is freed.
const HeadlessPlatform::SpriteInfo* HeadlessPlatform::sprite(Sprite s) const {
    auto it = sprites_.find(s);
    return it == sprites_.end() ? nullptr : &it->second;
}

void HeadlessPlatform::clearScreen(Rgb colour) {
    DrawCall d;
    d.op = DrawOp::Clear;
    d.colour = colour;
    d.target = target_;
    draws.push_back(d);
}

void HeadlessPlatform::flip() {
    DrawCall d;
    d.op = DrawOp::Flip;
    draws.push_back(d);
    // The count and the clock move before the callback runs, so it sees this flip's number and the
    // new time.
    ++flips;
    now_ += flipAdvanceMs;
    if (onFlip) onFlip(flips);
}

// The image is decoded for its size, and to fail with 0 when it cannot be read; the pixels are not
// kept.
Sprite HeadlessPlatform::loadSprite(const std::string& path) {
    Image image = decodePng(path);
    if (image.empty()) return 0;
    Sprite s = nextSprite_++;
    sprites_[s] = SpriteInfo{image.width, image.height, Rgb{}, 0, path};
    return s;
}

Sprite HeadlessPlatform::createSprite(int width, int height) {
    if (width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide) return 0;
    Sprite s = nextSprite_++;
    sprites_[s] = SpriteInfo{width, height, Rgb{}, 0, ""};
    return s;
}

void HeadlessPlatform::setColourKey(Sprite s, Rgb key) {
    auto it = sprites_.find(s);
    if (it != sprites_.end()) it->second.key = key;
}

void HeadlessPlatform::setRotation(Sprite s, int degrees) {
    auto it = sprites_.find(s);
    if (it != sprites_.end()) it->second.angle = degrees;
}

// Copies the angle and key as they are now, so later changes leave the record alone. Width and
// height are those of the unrotated sprite.
void HeadlessPlatform::drawOpaque(Sprite s, int x, int y) {
    const SpriteInfo* info = sprite(s);
    if (!info) return;
    DrawCall d;
    d.op = DrawOp::Opaque;
    d.sprite = s;
    d.target = target_;
    d.x = x, d.y = y, d.w = info->width, d.h = info->height;
    d.angle = info->angle;
    d.key = info->key;
    draws.push_back(d);
}

void HeadlessPlatform::drawKeyed(Sprite s, int x, int y, int opacity) {
    const SpriteInfo* info = sprite(s);
    if (!info) return;
    DrawCall d;
    d.op = DrawOp::Keyed;
    d.sprite = s;
    d.target = target_;
    d.x = x, d.y = y, d.w = info->width, d.h = info->height;
    d.opacity = opacity;
    d.angle = info->angle;
    d.key = info->key;
    draws.push_back(d);
}

Sprite HeadlessPlatform::grabScreen(int x, int y, int width, int height) {
    // Creating the sprite first means a refused size returns 0 without leaving a Grab record.
    Sprite s = createSprite(width, height);
    if (s == 0) return 0;
    DrawCall d;
    d.op = DrawOp::Grab;
    d.sprite = s;
    d.x = x, d.y = y, d.w = width, d.h = height;
    draws.push_back(d);
    return s;
}

int HeadlessPlatform::spriteWidth(Sprite s) {
    const SpriteInfo* info = sprite(s);
    return info ? info->width : 0;
}

int HeadlessPlatform::spriteHeight(Sprite s) {
    const SpriteInfo* info = sprite(s);
    return info ? info->height : 0;
}

void HeadlessPlatform::freeSprite(Sprite s) {
    sprites_.erase(s);
    // Freeing the current target sends drawing back to target 0, so no record names a sprite that
    // is gone.
    if (target_ == s) target_ = 0;
}

bool HeadlessPlatform::setTarget(Sprite target) {
    if (target != 0 && (!targetsDrawable || !sprite(target))) {
        // After a failure, rectangles and text are dropped until a later setTarget succeeds,
        // rather than landing on the previous target. Target 0 is accepted every time.
        target_ = -1; // nowhere
        return false;
    }
    target_ = target;
    return true;
}

void HeadlessPlatform::fillRect(int x, int y, int width, int height, Rgb colour) {
    if (target_ < 0) return;
    DrawCall d;
    d.op = DrawOp::FillRect;
    d.target = target_;
    d.x = x, d.y = y, d.w = width, d.h = height;
    d.colour = colour;
    draws.push_back(d);
}

void HeadlessPlatform::outlineRect(int x, int y, int width, int height, Rgb colour) {
    if (target_ < 0) return;
    DrawCall d;
    d.op = DrawOp::OutlineRect;
    d.target = target_;
    d.x = x, d.y = y, d.w = width, d.h = height;
    d.colour = colour;
    draws.push_back(d);
}

void HeadlessPlatform::drawText(Font f, int x, int y, const std::string& utf8, Rgb colour) {
    if (target_ < 0 || utf8.empty()) return;
    DrawCall d;
    d.op = DrawOp::Text;
    d.target = target_;
    d.x = x, d.y = y;
    d.w = textWidth(f, utf8), d.h = textHeight(f, utf8);
    d.font = f;
    d.colour = colour;
    d.text = utf8;
    draws.push_back(d);
}

// Every character has the same width: three characters in an unknown font measure 3 * 10 = 30.
int HeadlessPlatform::textWidth(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    auto it = fonts_.find(f);
    int cw = it != fonts_.end() ? it->second.charWidth : 10;
    return cw * codePoints(utf8);
}

int HeadlessPlatform::textHeight(Font f, const std::string& utf8) {
    if (utf8.empty()) return 0;
    auto it = fonts_.find(f);
    return it != fonts_.end() ? it->second.height : 20;
}

Font HeadlessPlatform::createFont(int points, bool bold) {
    Font f = nextFont_++;
    // Converts points to pixels at 96 per inch: 12 points give a height of 16 and a character
    // width of 8. Bold does not change the metrics.
    int pixels = static_cast<int>(std::lround(points * 96.0 / 72.0));
    fonts_[f] = FontInfo{points, bold, std::max(1, pixels / 2), pixels};
    return f;
}

void HeadlessPlatform::pollKeyboard() {
    // Held keys are copied and stay pending, so they remain down at the next poll until changed.
    // Text is moved instead, so it is delivered once, and it piles up until typedText is called.
    down_ = pendingDown_;
    text_ += pendingText_;
    pendingText_.clear();
}

std::string HeadlessPlatform::typedText() {
    std::string t;
    // The swap empties the buffer, so a second call before the next poll returns nothing.
    t.swap(text_);
    return t;
}

// An empty wait lasts its whole time-out on the clock, as a real one does.
WindowEvent HeadlessPlatform::nextEvent(int waitMs) {
    if (events_.empty()) {
        if (waitMs > 0) now_ += waitMs;
        return WindowEvent::None;
    }
    // A queued event is returned at once and leaves the clock alone, whatever waitMs is.
    WindowEvent e = events_.front();
    events_.pop_front();
    return e;
}

Sound HeadlessPlatform::loadSound(const std::string& path) {
    // Returns 0 while sound is closed or for a path listed in missingSounds. Other paths get a
    // handle without the file being opened.
    if (!soundOpen_ || missingSounds.count(path)) return 0;
    Sound s = nextSound_++;
    soundFiles[s] = path;
    return s;
}

void HeadlessPlatform::play(Sound s) {
    // Plain playback is logged with volume 100. As in the calls below, a handle that is not loaded
    // leaves no record.
    if (isLoaded(s)) sounds.push_back(SoundCall{SoundOp::Play, s, 100});
}
void HeadlessPlatform::playVoice(Sound s, int volume) {
    if (isLoaded(s)) sounds.push_back(SoundCall{SoundOp::Voice, s, volume});
}
void HeadlessPlatform::playLooped(Sound s, int volume) {
    if (isLoaded(s)) sounds.push_back(SoundCall{SoundOp::Looped, s, volume});
}
void HeadlessPlatform::setVolume(Sound s, int volume) {
    if (isLoaded(s)) sounds.push_back(SoundCall{SoundOp::SetVolume, s, volume});
}
void HeadlessPlatform::stop(Sound s) {
    if (isLoaded(s)) sounds.push_back(SoundCall{SoundOp::Stop, s, 0});
}

} // namespace sw
