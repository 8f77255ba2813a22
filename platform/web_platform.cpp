#include "platform/web_platform.h"

#include "platform/png_io.h"
#include "platform/regular_file.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

// The page's side of everything below lives in web/runtime.js as Module.sw.

// clang-format off
EM_JS(void, swJsOpenCanvas, (int width, int height, const char* title), {
    Module.sw.openCanvas(width, height, UTF8ToString(title));
});
EM_JS(void, swJsPresent, (const uint8_t* rgba, int width, int height), {
    Module.sw.present(rgba, width, height);
});
EM_ASYNC_JS(void, swJsNextFrame, (), {
    await Module.sw.nextFrame();
});
EM_ASYNC_JS(int, swJsWaitEvent, (int ms), {
    return await Module.sw.waitEvent(ms);
});
EM_ASYNC_JS(void, swJsSleep, (int ms), {
    await Module.sw.sleep(ms);
});
EM_JS(void, swJsPollKeys, (uint8_t* keys, int count), {
    HEAPU8.set(Module.sw.down.subarray(0, count), keys);
});
EM_JS(char*, swJsTakeText, (), {
    const text = Module.sw.takeText();
    if (!text) return 0;
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});
EM_JS(void, swJsMouse, (int* xy), {
    HEAP32[xy >> 2] = Module.sw.mouseX;
    HEAP32[(xy >> 2) + 1] = Module.sw.mouseY;
});
EM_JS(int, swJsStartAudio, (), { return Module.sw.startAudio() ? 1 : 0; });
EM_JS(void, swJsLoadSound, (int id, const uint8_t* bytes, int size, int music), {
    Module.sw.loadSound(id, HEAPU8.slice(bytes, bytes + size), music != 0);
});
EM_JS(void, swJsPlay, (int id, int volume, int mode), { Module.sw.play(id, volume, mode); });
EM_JS(void, swJsSetVolume, (int id, int volume), { Module.sw.setVolume(id, volume); });
EM_JS(void, swJsStop, (int id), { Module.sw.stop(id); });
EM_JS(void, swJsStopAll, (), { Module.sw.stopAll(); });
EM_ASYNC_JS(int, swJsMount, (const char* folder), {
    return await Module.sw.mountData(UTF8ToString(folder)) ? 1 : 0;
});
EM_ASYNC_JS(void, swJsFlush, (), { await Module.sw.flushData(); });
EM_JS(void, swJsReport, (const char* state), { Module.sw.report(UTF8ToString(state)); });
EM_JS(void, swJsPlayAgain, (), { Module.sw.showPlayAgain(); });
// clang-format on

namespace sw {
namespace {

constexpr size_t maxSoundFileBytes = 64u << 20;

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::unique_ptr<WebPlatform> makeWebPlatform(const WebOptions& options) {
    return std::make_unique<WebPlatform>(options);
}

bool WebPlatform::startKeyboard() { return true; }

bool WebPlatform::startSprites() { return true; }

bool WebPlatform::startSound() {
    soundOn_ = swJsStartAudio() != 0;
    return soundOn_;
}

bool WebPlatform::openWindow(int width, int height, const std::string& title) {
    if (open_ || width <= 0 || height <= 0) return false;
    swJsOpenCanvas(width, height, title.c_str());
    back_.allocate(width, height);
    rgba_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    open_ = true;
    return true;
}

void WebPlatform::shutdown() {
    freeAllSounds();
    soundOn_ = false;
    keys_.fill(0);
    latch_.reset();
    text_.clear();
    back_ = {};
    rgba_.clear();
    sprites_.clear();
    target_ = 0;
    closeFonts();
    open_ = false;
}

// --- screen ------------------------------------------------------------------

void WebPlatform::clearScreen(Rgb colour) {
    if (pixels::Buffer* t = targetBuffer()) std::fill(t->px.begin(), t->px.end(), pixels::pack(colour));
}

void WebPlatform::flip() {
    if (open_) {
        // 0x00RRGGBB words become the canvas's R, G, B, A bytes.
        auto* out = reinterpret_cast<uint32_t*>(rgba_.data());
        for (uint32_t p : back_.px) *out++ = 0xFF000000u | (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
        swJsPresent(rgba_.data(), back_.width, back_.height);
        ++framesShown_;
    }
    swJsFlush(); // files written during the frame reach the browser's store first
    swJsNextFrame();
}

bool WebPlatform::saveScreenPng(const std::string& path) {
    if (back_.px.empty()) return false;
    return encodePng(path, pixels::toImage(back_));
}

// --- sprites -----------------------------------------------------------------

WebPlatform::SpriteData* WebPlatform::spriteData(Sprite s) {
    if (s <= 0 || s > static_cast<Sprite>(sprites_.size())) return nullptr;
    return sprites_[static_cast<size_t>(s - 1)].get();
}

Sprite WebPlatform::addSprite(pixels::Buffer image) {
    auto data = std::make_unique<SpriteData>();
    data->image = std::move(image);
    sprites_.push_back(std::move(data));
    return static_cast<Sprite>(sprites_.size());
}

std::string WebPlatform::assetPath(const std::string& path) const {
    if (options_.assetDir.empty() || path.empty() || path.front() == '/') return path;
    return options_.assetDir + "/" + path;
}

Sprite WebPlatform::loadSprite(const std::string& path) {
    Image image = decodePng(assetPath(path));
    if (image.empty()) return 0;
    return addSprite(pixels::fromImage(image));
}

Sprite WebPlatform::createSprite(int width, int height) {
    if (width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide) return 0;
    pixels::Buffer buffer;
    buffer.allocate(width, height);
    return addSprite(std::move(buffer));
}

void WebPlatform::setColourKey(Sprite s, Rgb key) {
    if (SpriteData* d = spriteData(s)) d->key = pixels::pack(key);
}

void WebPlatform::setRotation(Sprite s, int degrees) {
    if (SpriteData* d = spriteData(s)) d->angle = degrees;
}

void WebPlatform::drawOpaque(Sprite s, int x, int y) {
    SpriteData* d = spriteData(s);
    pixels::Buffer* t = targetBuffer();
    if (d && t) pixels::rotated(*t, d->image, x, y, d->angle, false, d->key, 255);
}

void WebPlatform::drawKeyed(Sprite s, int x, int y, int opacity) {
    SpriteData* d = spriteData(s);
    pixels::Buffer* t = targetBuffer();
    if (d && t) pixels::rotated(*t, d->image, x, y, d->angle, true, d->key, opacity);
}

Sprite WebPlatform::grabScreen(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide) return 0;
    return addSprite(pixels::grab(back_, x, y, width, height));
}

int WebPlatform::spriteWidth(Sprite s) {
    SpriteData* d = spriteData(s);
    return d ? d->image.width : 0;
}

int WebPlatform::spriteHeight(Sprite s) {
    SpriteData* d = spriteData(s);
    return d ? d->image.height : 0;
}

void WebPlatform::freeSprite(Sprite s) {
    if (!spriteData(s)) return;
    sprites_[static_cast<size_t>(s - 1)].reset();
    if (target_ == s) target_ = 0;
}

void WebPlatform::freeAllSprites() {
    for (auto& d : sprites_) d.reset();
    target_ = 0;
}

// --- drawing -----------------------------------------------------------------

pixels::Buffer* WebPlatform::targetBuffer() {
    if (target_ == 0) return back_.px.empty() ? nullptr : &back_;
    SpriteData* d = spriteData(target_);
    return d ? &d->image : nullptr;
}

bool WebPlatform::setTarget(Sprite target) {
    target_ = target;
    return target == 0 || spriteData(target) != nullptr;
}

void WebPlatform::fillRect(int x, int y, int width, int height, Rgb colour) {
    if (pixels::Buffer* t = targetBuffer()) pixels::fill(*t, x, y, width, height, pixels::pack(colour));
}

void WebPlatform::outlineRect(int x, int y, int width, int height, Rgb colour) {
    if (pixels::Buffer* t = targetBuffer()) pixels::outline(*t, x, y, width, height, pixels::pack(colour));
}

// --- keyboard, events, mouse -------------------------------------------------

void WebPlatform::pollKeyboard() { swJsPollKeys(keys_.data(), static_cast<int>(keys_.size())); }

bool WebPlatform::keyHeld(int scanCode) {
    return scanCode > 0 && scanCode < static_cast<int>(keys_.size()) && keys_[static_cast<size_t>(scanCode)] != 0;
}

bool WebPlatform::keyReleased(int scanCode) { return latch_.released(scanCode, keyHeld(scanCode)); }

void WebPlatform::takeInput() {
    if (char* text = swJsTakeText()) {
        text_ += text;
        std::free(text);
    }
}

std::string WebPlatform::typedText() {
    takeInput();
    std::string out;
    out.swap(text_);
    return out;
}

WindowEvent WebPlatform::nextEvent(int waitMs) {
    // The page queues mouse button releases; a closing tab never reaches the
    // game as an event, since the page gets no more turns (see swPageHide).
    switch (swJsWaitEvent(std::max(waitMs, 0))) {
    case 1: return WindowEvent::CloseWindow;
    case 2: return WindowEvent::LeftButtonReleased;
    case 3: return WindowEvent::Other;
    default: return WindowEvent::None;
    }
}

void WebPlatform::mousePosition(int& x, int& y) {
    int xy[2] = {-1, -1};
    swJsMouse(xy);
    x = xy[0];
    y = xy[1];
}

// --- sound -------------------------------------------------------------------

// The browser decodes a sound after its load has returned; a sound counts as
// loaded from then on, and a loop asked for before its samples are ready
// starts when they are.
Sound WebPlatform::loadSound(const std::string& path) {
    if (!soundOn_) return 0;
    std::string file = assetPath(path);
    // The page ships the sounds compressed under their WAV names' stems.
    if (endsWith(file, ".wav")) {
        const std::string ogg = file.substr(0, file.size() - 4) + ".ogg";
        if (isReadableRegularFile(ogg)) file = ogg;
    }
    std::vector<uint8_t> bytes;
    if (!readRegularFile(file, bytes, maxSoundFileBytes) || bytes.empty()) return 0;
    const Sound id = ++sounds_;
    swJsLoadSound(id, bytes.data(), static_cast<int>(bytes.size()), endsWith(path, "Loop.wav") ? 1 : 0);
    return id;
}

void WebPlatform::play(Sound s) {
    if (isLoaded(s)) swJsPlay(s, 100, 0);
}

void WebPlatform::playVoice(Sound s, int volume) {
    if (isLoaded(s)) swJsPlay(s, std::clamp(volume, 0, 100), 1);
}

void WebPlatform::playLooped(Sound s, int volume) {
    if (isLoaded(s)) swJsPlay(s, std::clamp(volume, 0, 100), 2);
}

void WebPlatform::setVolume(Sound s, int volume) {
    if (isLoaded(s)) swJsSetVolume(s, std::clamp(volume, 0, 100));
}

void WebPlatform::stop(Sound s) {
    if (isLoaded(s)) swJsStop(s);
}

bool WebPlatform::isLoaded(Sound s) { return soundOn_ && s > 0 && s <= sounds_; }

void WebPlatform::freeAllSounds() {
    if (soundOn_) swJsStopAll();
    sounds_ = 0;
}

// --- clock -------------------------------------------------------------------

int32_t WebPlatform::clock() {
    const double now = emscripten_get_now();
    if (!clockStarted_) {
        clockStarted_ = true;
        clockOrigin_ = now;
    }
    return static_cast<int32_t>(now - clockOrigin_);
}

void WebPlatform::pause(int ms) {
    swJsFlush();
    swJsSleep(std::max(ms, 0));
}

// --- the page ----------------------------------------------------------------

bool webMountDataFolder(const std::string& folder) { return swJsMount(folder.c_str()) != 0; }

void webReportState(const std::string& state) { swJsReport(state.c_str()); }

void webShowPlayAgain() { swJsPlayAgain(); }

} // namespace sw
