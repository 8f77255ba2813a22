// The Platform on SDL2: window, keyboard, events, sound and the clock; the
// pixels are pixels.h's and the text sdl_text.cpp's.
#include "platform/sdl_platform.h"
#include <cstdio>
#include <unistd.h>
#include <fcntl.h>

#include "platform/png_io.h"
#include "platform/regular_file.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace sw {
namespace {

// The longest of the game's loops is under 3 MB.
constexpr size_t maxSoundFileBytes = 64u << 20;

// The game's scan codes and the SDL keys they stand for.
SDL_Scancode sdlScancode(int scanCode) {
    switch (scanCode) {
    case KeyEscape: return SDL_SCANCODE_ESCAPE;
    case KeyBackspace: return SDL_SCANCODE_BACKSPACE;
    case KeyTab: return SDL_SCANCODE_TAB;
    case KeyReturn: return SDL_SCANCODE_RETURN;
    case KeySpace: return SDL_SCANCODE_SPACE;
    case KeyW: return SDL_SCANCODE_W;
    case KeyA: return SDL_SCANCODE_A;
    case KeyS: return SDL_SCANCODE_S;
    case KeyD: return SDL_SCANCODE_D;
    case KeyH: return SDL_SCANCODE_H;
    case KeyJ: return SDL_SCANCODE_J;
    case KeyK: return SDL_SCANCODE_K;
    case KeyL: return SDL_SCANCODE_L;
    case KeyM: return SDL_SCANCODE_M;
    case KeyLeftShift: return SDL_SCANCODE_LSHIFT;
    case KeyRightShift: return SDL_SCANCODE_RSHIFT;
    // The keypad's scan codes do not depend on NumLock.
    case KeyPad8: return SDL_SCANCODE_KP_8;
    case KeyPad4: return SDL_SCANCODE_KP_4;
    case KeyPad6: return SDL_SCANCODE_KP_6;
    case KeyPad2: return SDL_SCANCODE_KP_2;
    case KeyUp: return SDL_SCANCODE_UP;
    case KeyLeft: return SDL_SCANCODE_LEFT;
    case KeyRight: return SDL_SCANCODE_RIGHT;
    case KeyDown: return SDL_SCANCODE_DOWN;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

char keypadDigit(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return static_cast<char>('1' + (sc - SDL_SCANCODE_KP_1));
    if (sc == SDL_SCANCODE_KP_0) return '0';
    return 0;
}

// v means 20*log10(v/100) dB: a linear factor of v/100.
int mixVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    return (volume * MIX_MAX_VOLUME + 50) / 100;
}

constexpr int voiceChannels = 64; // free channels kept beyond the reserved ones

// The game never shows a message, SDL's own included.
void quietLog(void*, int, SDL_LogPriority, const char*) {}

// A logout or a Ctrl+C: the handler only notes it; the next wait for a
// window event hands it to the game as one click on the close box.
volatile std::sig_atomic_t closeSignalled = 0;
extern "C" void noteCloseSignal(int) { closeSignalled = 1; }

void catchCloseSignals() {
    struct sigaction sa {};
    sa.sa_handler = noteCloseSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

bool takeCloseSignal() {
    if (!closeSignalled) return false;
    closeSignalled = 0;
    return true;
}

// Read by the mixer's thread.
std::atomic<bool> mixerMuted{false};

void silenceWhenMuted(void*, Uint8* stream, int len) {
    if (mixerMuted.load(std::memory_order_relaxed)) std::fill(stream, stream + len, Uint8{0});
}

// Half-way tilts of the stick do nothing, so a resting stick never walks.
constexpr int stickDeadZone = 16000;

} // namespace

SdlPlatform::SdlPlatform(const SdlOptions& options) : options_(options) { SDL_LogSetOutputFunction(quietLog, nullptr); }

SdlPlatform::~SdlPlatform() { shutdown(); }

std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions& options) { return std::make_unique<SdlPlatform>(options); }

// ---------------------------------------------------------------- start-up

bool SdlPlatform::startVideo() {
    if (videoStarted_) return true;
    // The software framebuffer is the fastest present without a real GPU,
    // and the pixels are the CPU's anyway.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL's own handlers would turn only some signals into a quit, and not while the game sleeps.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The desktop entry's StartupWMClass, unless the player chose another.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "saltwhistles", 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "saltwhistles", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    catchCloseSignals();
    // Pads are read at keyboard polls and never as window events; without
    // them the keyboard still works.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    padsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    videoStarted_ = true;
    return true;
}

bool SdlPlatform::startKeyboard() { return startVideo(); }

bool SdlPlatform::startSprites() { return true; }

namespace {

// Some audio back ends write their own complaints to stderr while SDL probes
// them (a machine without a sound card, say); the game never prints, so the
// probing runs with stderr parked on /dev/null.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace

bool SdlPlatform::startSound() {
    if (audioOpen_) return true;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Opened in exactly the effects' own format (44.1 kHz, 16-bit, mono), so
    // loading one is reading it: no conversion, and half the memory of a
    // stereo copy. The game never pans, so mono loses nothing; SDL spreads it
    // over the speakers on the way out.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The mixer opens with 8 channels: far too few once every sound keeps one.
    channels_ = Mix_AllocateChannels(96);
    reserved_ = 0;
    Mix_ReserveChannels(0);
    Mix_SetPostMix(silenceWhenMuted, nullptr);
    audioOpen_ = true;
    return true;
}

namespace {

present::Size usableArea(SDL_Window* window) {
    SDL_Rect r{};
    const int display = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 && SDL_GetDisplayBounds(display, &r) != 0) return {};
    return {r.w, r.h};
}

bool isLogical(int width, int height) { return width == present::logicalWidth && height == present::logicalHeight; }

} // namespace

bool SdlPlatform::openWindow(int width, int height, const std::string& title) {
    if (window_ || width <= 0 || height <= 0 || !startVideo()) return false;
    fullscreen_ = options_.fullscreenOverride >= 0 ? options_.fullscreenOverride == 1 : options_.fullscreen;
    requestedScale_ = std::clamp(options_.windowScale, 0, 64);
    // The frame is not known before the window manager has put it round the
    // window; the size is settled again once it is (centreByFrame).
    present::Size start{width, height};
    if (isLogical(width, height)) start = present::startWindowSize(usableArea(nullptr), {}, requestedScale_);
    windowScale_ = present::wholeScale({0, 0, start.w, start.h});
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start.w, start.h, flags);
    if (!window_) return false;
    SDL_ShowWindow(window_);
    // The frame only exists once the window manager has put it round the
    // shown window, which may take a few round trips: look now, then on
    // the next flips for about two seconds.
    back_.allocate(width, height);
    backIsShown_ = false;
    centreTries_ = 120;
    centredFrame_ = {};
    centreByFrame();

    backSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(back_.px.data(), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_RGB888);
    if (!backSurface_ || !SDL_GetWindowSurface(window_)) {
        if (backSurface_) SDL_FreeSurface(backSurface_);
        backSurface_ = nullptr;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        back_ = {};
        return false;
    }
    SDL_SetSurfaceBlendMode(backSurface_, SDL_BLENDMODE_NONE);

    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    refreshHz_ = 60;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate >= 24 &&
        mode.refresh_rate <= 500)
        refreshHz_ = mode.refresh_rate;
    SDL_StartTextInput();
    nextFlip_ = std::chrono::steady_clock::now();
    shownValid_ = false;
    return true;
}

// Centres the whole window, frame included, on the primary screen; with a
// frame taller than the screen the title bar stays on it. A window manager
// may still be settling its frame, so this runs again whenever the frame's
// size changes in the first moments, and never after: a window the player
// has moved stays where they put it.
void SdlPlatform::centreByFrame() {
    if (!window_ || centreTries_ <= 0 || fullscreen_) return;
    --centreTries_;
    SDL_PumpEvents();
    SDL_Rect screen;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetDisplayBounds(0, &screen) != 0 || SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right == 0)
        return;
    const std::array<int, 4> frame{top, left, bottom, right};
    if (frame == centredFrame_) return;
    centredFrame_ = frame;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // With its frame the window may no longer fit the desktop's usable area.
    if (!back_.px.empty() && isLogical(back_.width, back_.height)) {
        const present::Size want = present::startWindowSize(usableArea(window_), {left + right, top + bottom},
                                                            requestedScale_);
        if (want.w != width || want.h != height) {
            SDL_SetWindowSize(window_, want.w, want.h);
            width = want.w, height = want.h;
            shownValid_ = false;
        }
        windowScale_ = present::wholeScale({0, 0, want.w, want.h});
    }
    int outerW = width + left + right, outerH = height + top + bottom;
    int x = screen.x + (screen.w - std::min(screen.w, outerW)) / 2 + left;
    int y = screen.y + (screen.h - std::min(screen.h, outerH)) / 2 + top;
    SDL_SetWindowPosition(window_, x, y); // the client area's corner: SDL adds the frame back
}

void SdlPlatform::toggleFullscreen() {
    if (!window_) return;
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    fullscreen_ = !fullscreen_;
    shownValid_ = false;
    barsStale_ = true;
    if (!fullscreen_) {
        // Back to the window as it was, placed again once its frame is back.
        centreTries_ = 120;
        centredFrame_ = {};
    }
    presentationChanged();
}

void SdlPlatform::changeWindowScale(int step) {
    if (!window_ || fullscreen_ || !isLogical(back_.width, back_.height)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    const int largest = present::largestWindowScale(usableArea(window_), {left + right, top + bottom});
    if (largest < 1) return; // a window fitted to a small desktop has nothing to choose
    const int next = std::clamp((windowScale_ > 0 ? windowScale_ : 1) + step, 1, largest);
    if (next == windowScale_) return;
    windowScale_ = requestedScale_ = next;
    SDL_SetWindowSize(window_, next * present::logicalWidth, next * present::logicalHeight);
    shownValid_ = false;
    centreTries_ = 120;
    centredFrame_ = {};
    centreByFrame();
    presentationChanged();
}

void SdlPlatform::presentationChanged() {
    if (options_.presentationChanged) options_.presentationChanged(fullscreen_, requestedScale_);
}

void SdlPlatform::shutdown() {
    // Sounds, then keyboard, screen, sprites, the window with its events, fonts.
    if (audioOpen_) {
        freeAllSounds();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioOpen_ = false;
    }
    sounds_.clear();
    musicOwner_ = 0;
    keys_.fill(0);
    latch_.reset();
    text_.clear();
    released_.clear();
    for (std::string& t : downText_) t.clear();
    awaitingText_ = -1;
    silent_.fill(false);
    if (backSurface_) SDL_FreeSurface(backSurface_);
    backSurface_ = nullptr;
    if (scaledSurface_) SDL_FreeSurface(scaledSurface_);
    scaledSurface_ = nullptr;
    scaleTables_ = {};
    returnHidden_ = false;
    back_ = {};
    frame_.clear();
    shown_.clear();
    rasterised_ = 0;
    shownValid_ = backIsShown_ = false;
    lastScreen_ = nullptr;
    sprites_.clear();
    target_ = 0;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    closeFonts();
    fontPath_.clear();
    closePads();
    if (videoStarted_) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        padsStarted_ = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted_ = false;
    }
    SDL_Quit();
}

// ---------------------------------------------------------------- screen

void SdlPlatform::clearScreen(Rgb colour) {
    if (recording()) {
        if (!back_.px.empty()) record(DrawCommand{.op = DrawCommand::Clear, .colour = pixels::pack(colour)});
        return;
    }
    touchSprite(target_);
    if (pixels::Buffer* t = targetBuffer()) std::fill(t->px.begin(), t->px.end(), pixels::pack(colour));
}

void SdlPlatform::record(DrawCommand c) { frame_.push_back(std::move(c)); }

void SdlPlatform::rasterise(const DrawCommand& c) {
    if (c.op == DrawCommand::Clear) {
        std::fill(back_.px.begin(), back_.px.end(), c.colour);
        return;
    }
    rasterise(c, pixels::Area::of(back_));
}

void SdlPlatform::rasterise(const DrawCommand& c, const pixels::Area& within) {
    switch (c.op) {
    case DrawCommand::Clear:
        pixels::fill(back_, within.x0, within.y0, within.x1 - within.x0, within.y1 - within.y0, c.colour);
        break;
    case DrawCommand::Fill: pixels::fill(back_, c.x, c.y, c.w, c.h, c.colour, within); break;
    case DrawCommand::Outline: pixels::outline(back_, c.x, c.y, c.w, c.h, c.colour, within); break;
    case DrawCommand::Blit:
        if (SpriteData* d = spriteData(c.sprite))
            pixels::rotated(back_, d->image, c.x, c.y, c.angle, c.useKey, c.key, c.opacity, within);
        break;
    case DrawCommand::Text:
        if (const TextImage* image = textImage(c.font, c.text))
            pixels::coverage(back_, image->alpha.data(), image->width, image->height, c.x, c.y, c.colour, within);
        break;
    }
}

void SdlPlatform::flushFrame() {
    for (; rasterised_ < frame_.size(); ++rasterised_) rasterise(frame_[rasterised_]);
}

// A frame that replaces some of the shown frame's commands in place, all else
// equal, differs from it only inside those commands' reach, old and new: every
// drawing is per pixel. There the whole frame is drawn again kept to each
// area, which gives the pixels drawing all of it would; elsewhere back_
// already holds them. A Foe's wiggle redraws one tile instead of the screen.
bool SdlPlatform::redrawChanges() {
    if (!options_.skipUnchangedFrames || !backIsShown_ || rasterised_ != 0 || frame_.size() != shown_.size() ||
        frame_.empty() || frame_.front() != shown_.front() || frame_.front().op != DrawCommand::Clear)
        return false;
    auto reach = [this](const DrawCommand& c) {
        switch (c.op) {
        case DrawCommand::Blit: return pixels::rotatedBounds(back_, c.w, c.h, c.x, c.y, c.angle);
        case DrawCommand::Outline:
        case DrawCommand::Fill:
        case DrawCommand::Text: {
            if (c.w <= 0 || c.h <= 0) return pixels::Area{};
            const auto edge = [](long long v, int limit) { return static_cast<int>(std::clamp(v, 0LL, 0LL + limit)); };
            return pixels::Area{edge(c.x, back_.width), edge(c.y, back_.height), edge(0LL + c.x + c.w, back_.width),
                                edge(0LL + c.y + c.h, back_.height)};
        }
        case DrawCommand::Clear: break;
        }
        return pixels::Area::of(back_);
    };
    changedAreas_.clear();
    long long changedPixels = 0;
    const long long limit = static_cast<long long>(back_.width) * back_.height / 2; // beyond it, all is cheaper
    for (size_t i = 1; i < frame_.size(); ++i) {
        if (frame_[i] == shown_[i]) continue;
        for (const pixels::Area a : {reach(shown_[i]), reach(frame_[i])}) {
            if (a.x0 >= a.x1 || a.y0 >= a.y1) continue;
            changedPixels += static_cast<long long>(a.x1 - a.x0) * (a.y1 - a.y0);
            if (changedPixels > limit || changedAreas_.size() >= 64) return false;
            changedAreas_.push_back(a);
        }
    }
    for (const pixels::Area& a : changedAreas_)
        for (const DrawCommand& c : frame_) rasterise(c, a);
    rasterised_ = frame_.size();
    ++redrawnInPart_;
    return true;
}

// A recorded draw of a sprite must see the sprite as it was when recorded.
void SdlPlatform::touchSprite(Sprite s) {
    SpriteData* d = spriteData(s);
    if (!d) return;
    flushFrame();
    ++d->version;
}

namespace {

// At 1:1 only the blocks that differ from what the window already holds are
// copied and sent: a Foe's wiggle changes one tile, not the screen. After an
// exposure, a new surface or a frame of unknown origin (`comparable` false),
// all of it. The window holds the last frame presented, so when the frame was
// redrawn only in `changed` no other block can differ and none is compared.
void presentChangedBlocks(SDL_Window* window, SDL_Surface* back, SDL_Surface* screen, bool comparable,
                          const std::vector<pixels::Area>* changed) {
    constexpr int block = 64;
    const int w = back->w, h = back->h;
    comparable = comparable && screen->w == w && screen->h == h && screen->format->format == back->format->format &&
                 !SDL_MUSTLOCK(screen);
    std::vector<SDL_Rect> rects;
    if (comparable) {
        const auto* from = static_cast<const uint8_t*>(back->pixels);
        const auto* shown = static_cast<const uint8_t*>(screen->pixels);
        for (int by = 0; by < h; by += block) {
            const int bh = std::min(block, h - by);
            for (int bx = 0; bx < w; bx += block) {
                const int bw = std::min(block, w - bx);
                if (changed && std::none_of(changed->begin(), changed->end(), [&](const pixels::Area& a) {
                        return a.x0 < bx + bw && bx < a.x1 && a.y0 < by + bh && by < a.y1;
                    }))
                    continue;
                const ptrdiff_t column = static_cast<ptrdiff_t>(bx) * 4;
                bool differs = false;
                for (int y = by; y < by + bh && !differs; ++y)
                    differs = std::memcmp(from + static_cast<ptrdiff_t>(y) * back->pitch + column,
                                          shown + static_cast<ptrdiff_t>(y) * screen->pitch + column,
                                          static_cast<size_t>(bw) * 4) != 0;
                if (!differs) continue;
                // Neighbours in a row of blocks become one rectangle.
                if (!rects.empty() && rects.back().y == by && rects.back().x + rects.back().w == bx)
                    rects.back().w += bw;
                else
                    rects.push_back(SDL_Rect{bx, by, bw, bh});
            }
        }
    }
    if (!comparable || rects.size() > 64) {
        SDL_BlitSurface(back, nullptr, screen, nullptr);
        SDL_UpdateWindowSurface(window);
    } else if (!rects.empty()) {
        for (SDL_Rect r : rects) {
            SDL_Rect to = r;
            SDL_BlitSurface(back, &r, screen, &to);
        }
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }
}

} // namespace

void SdlPlatform::present(const std::vector<pixels::Area>* changed) {
    if (!window_ || !backSurface_) return;
    // The surface can be replaced by SDL after window changes; ask each time.
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return;
    const bool sameSurface = screen == lastScreen_ && lastScreenSize_ == std::array<int, 2>{screen->w, screen->h};
    if (!sameSurface) barsStale_ = true;
    lastScreen_ = screen;
    lastScreenSize_ = {screen->w, screen->h};
    if (screen->w == back_.width && screen->h == back_.height) {
        presentChangedBlocks(window_, backSurface_, screen, sameSurface && shownValid_, changed);
    } else {
        // Scaled by us, straight into the window's pixels when they are in
        // our format; through a surface of ours when SDL must convert.
        SDL_Surface* out = screen;
        if (screen->format->format != SDL_PIXELFORMAT_RGB888) {
            if (!scaledSurface_ || scaledSurface_->w != screen->w || scaledSurface_->h != screen->h) {
                if (scaledSurface_) SDL_FreeSurface(scaledSurface_);
                scaledSurface_ = SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32, SDL_PIXELFORMAT_RGB888);
                if (!scaledSurface_) return;
                SDL_SetSurfaceBlendMode(scaledSurface_, SDL_BLENDMODE_NONE);
            }
            out = scaledSurface_;
        }
        const present::Rect picture = present::fitPicture(out->w, out->h);
        if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
        auto* px = static_cast<uint32_t*>(out->pixels);
        const int pitch = out->pitch / 4;
        present::scale(back_.px.data(), back_.width, back_.height, back_.width, px, pitch, picture, scaleTables_);
        // The bars change only with the surface: painted and sent once.
        const bool bars = barsStale_ || out != screen;
        if (bars) present::fillBars(px, pitch, out->w, out->h, picture, 0);
        if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
        if (out != screen) SDL_BlitSurface(out, nullptr, screen, nullptr);
        const SDL_Rect rect{picture.x, picture.y, picture.w, picture.h};
        if (bars)
            SDL_UpdateWindowSurface(window_);
        else
            SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
        barsStale_ = false;
    }
    ++presented_;
}

void SdlPlatform::flip() {
    ++flips_;
    if (centreTries_ > 0) centreByFrame();
    // A frame that starts by clearing the whole screen depends on nothing but
    // its commands, so the same commands give the image already shown.
    bool unchanged = options_.skipUnchangedFrames && shownValid_ && rasterised_ == 0 && !frame_.empty() &&
                     frame_.front().op == DrawCommand::Clear && frame_ == shown_ && window_ &&
                     SDL_GetWindowSurface(window_) == lastScreen_ &&
                     std::array<int, 2>{lastScreen_->w, lastScreen_->h} == lastScreenSize_;
    if (!unchanged) {
        const bool inPart = redrawChanges();
        if (!inPart) flushFrame();
        present(inPart ? &changedAreas_ : nullptr);
        shown_.swap(frame_);
        shownValid_ = !shown_.empty() && shown_.front().op == DrawCommand::Clear;
        backIsShown_ = shownValid_;
    }
    frame_.clear();
    rasterised_ = 0;
    if (options_.fixedFlipMs > 0) {
        fakeClock_ += options_.fixedFlipMs;
        return;
    }
    if (!options_.paceFlips) return;
    // Nothing here waits for the display, so wait for the next refresh slot
    // ourselves; after a long frame start counting afresh instead of racing.
    using namespace std::chrono;
    auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / refreshHz_));
    auto now = steady_clock::now();
    nextFlip_ += period;
    if (nextFlip_ <= now) {
        // A late frame goes out at once; the schedule only restarts when it
        // fell more than a whole refresh behind.
        if (now - nextFlip_ > period) nextFlip_ = now;
        return;
    }
    if (nextFlip_ > now + 2 * period) nextFlip_ = now + period; // the clock jumped
    std::this_thread::sleep_until(nextFlip_);
}

bool SdlPlatform::saveScreenPng(const std::string& path) {
    if (back_.px.empty()) return false;
    flushFrame();
    return encodePng(path, pixels::toImage(back_));
}

// ---------------------------------------------------------------- sprites

SdlPlatform::SpriteData* SdlPlatform::spriteData(Sprite s) {
    if (s <= 0 || s > static_cast<Sprite>(sprites_.size())) return nullptr;
    return sprites_[static_cast<size_t>(s - 1)].get();
}

Sprite SdlPlatform::addSprite(pixels::Buffer image) {
    auto data = std::make_unique<SpriteData>();
    data->image = std::move(image);
    sprites_.push_back(std::move(data));
    return static_cast<Sprite>(sprites_.size());
}

std::string SdlPlatform::assetPath(const std::string& path) const {
    if (options_.assetDir.empty() || path.empty() || path.front() == '/') return path;
    return options_.assetDir + "/" + path;
}

Sprite SdlPlatform::loadSprite(const std::string& path) {
    Image image = decodePng(assetPath(path));
    if (image.empty()) return 0;
    pixels::Buffer buffer;
    buffer.allocate(image.width, image.height);
    const uint8_t* in = image.rgba.data();
    for (uint32_t& p : buffer.px) {
        // Transparency is by colour key only; a fully transparent pixel is
        // taken as the default key, black, whatever colour it carries.
        p = in[3] == 0 ? 0u : (uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2]);
        in += 4;
    }
    return addSprite(std::move(buffer));
}

Sprite SdlPlatform::createSprite(int width, int height) {
    if (width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide) return 0;
    pixels::Buffer buffer;
    buffer.allocate(width, height);
    return addSprite(std::move(buffer));
}

void SdlPlatform::setColourKey(Sprite s, Rgb key) {
    touchSprite(s);
    if (SpriteData* d = spriteData(s)) d->key = pixels::pack(key);
}

void SdlPlatform::setRotation(Sprite s, int degrees) {
    if (SpriteData* d = spriteData(s)) d->angle = degrees;
}

void SdlPlatform::drawSprite(Sprite s, int x, int y, bool useKey, int opacity) {
    SpriteData* d = spriteData(s);
    if (!d) return;
    if (recording()) {
        if (!back_.px.empty())
            record(DrawCommand{.op = DrawCommand::Blit,
                               .x = x,
                               .y = y,
                               .w = d->image.width,
                               .h = d->image.height,
                               .sprite = s,
                               .version = d->version,
                               .key = d->key,
                               .angle = d->angle,
                               .opacity = opacity,
                               .useKey = useKey});
        return;
    }
    touchSprite(target_);
    pixels::Buffer* t = targetBuffer();
    if (!t) return;
    pixels::rotated(*t, d->image, x, y, d->angle, useKey, d->key, opacity);
}

void SdlPlatform::drawOpaque(Sprite s, int x, int y) { drawSprite(s, x, y, false, 255); }

void SdlPlatform::drawKeyed(Sprite s, int x, int y, int opacity) { drawSprite(s, x, y, true, opacity); }

Sprite SdlPlatform::grabScreen(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide) return 0;
    flushFrame();
    return addSprite(pixels::grab(back_, x, y, width, height));
}

int SdlPlatform::spriteWidth(Sprite s) {
    SpriteData* d = spriteData(s);
    return d ? d->image.width : 0;
}

int SdlPlatform::spriteHeight(Sprite s) {
    SpriteData* d = spriteData(s);
    return d ? d->image.height : 0;
}

// Freeing the current target sends drawing back to the back buffer, as on
// every platform, rather than into a sprite that no longer exists.
void SdlPlatform::freeSprite(Sprite s) {
    touchSprite(s);
    if (!spriteData(s)) return;
    sprites_[static_cast<size_t>(s - 1)].reset();
    if (target_ == s) target_ = 0;
    backIsShown_ = false; // a new sprite in its place may look the same to a command
}

void SdlPlatform::freeAllSprites() {
    flushFrame();
    for (auto& d : sprites_) d.reset();
    target_ = 0;
    backIsShown_ = false;
}

bool SdlPlatform::readPixel(Sprite target, int x, int y, Rgb& out) {
    flushFrame();
    const pixels::Buffer* b = &back_;
    if (target != 0) {
        if (target < 0 || target > static_cast<Sprite>(sprites_.size()) || !sprites_[target - 1]) return false;
        b = &sprites_[static_cast<size_t>(target - 1)]->image;
    }
    if (x < 0 || y < 0 || x >= b->width || y >= b->height) return false;
    out = pixels::unpack(b->row(y)[x]);
    return true;
}

// ---------------------------------------------------------------- 2D drawing

pixels::Buffer* SdlPlatform::targetBuffer() {
    if (target_ == 0) return back_.px.empty() ? nullptr : &back_;
    SpriteData* d = spriteData(target_);
    return d ? &d->image : nullptr;
}

bool SdlPlatform::setTarget(Sprite target) {
    target_ = target;
    return target == 0 || spriteData(target) != nullptr;
}

void SdlPlatform::fillRect(int x, int y, int width, int height, Rgb colour) {
    if (recording()) {
        if (!back_.px.empty())
            record(DrawCommand{
                .op = DrawCommand::Fill, .x = x, .y = y, .w = width, .h = height, .colour = pixels::pack(colour)});
        return;
    }
    touchSprite(target_);
    if (pixels::Buffer* t = targetBuffer()) pixels::fill(*t, x, y, width, height, pixels::pack(colour));
}

void SdlPlatform::outlineRect(int x, int y, int width, int height, Rgb colour) {
    if (recording()) {
        if (!back_.px.empty())
            record(DrawCommand{
                .op = DrawCommand::Outline, .x = x, .y = y, .w = width, .h = height, .colour = pixels::pack(colour)});
        return;
    }
    touchSprite(target_);
    if (pixels::Buffer* t = targetBuffer()) pixels::outline(*t, x, y, width, height, pixels::pack(colour));
}

// ---------------------------------------------------------------- keyboard

// Typed text comes from releases, once per key: a held key repeats nothing.
// The text a key gave at its key-down (layout, shift, dead keys) is kept for
// its release; a key that gave none is translated here. The window's own
// keys (fullscreen, scale) type nothing.
void SdlPlatform::absorbKeyboardEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    if (e.type == SDL_TEXTINPUT) {
        if (awaitingText_ >= 0) downText_[static_cast<size_t>(awaitingText_)] = e.text.text;
        awaitingText_ = -1; // an auto-repeat's text, or one no key-down asked for
        return;
    }
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    if (e.type == SDL_KEYDOWN) padInUse_ = false; // the keyboard again
    const SDL_Scancode sc = e.key.keysym.scancode;
    if (sc < 0 || sc >= static_cast<int>(downText_.size())) return;
    const size_t at = static_cast<size_t>(sc);
    std::string& kept = downText_[at];
    if (e.type == SDL_KEYDOWN) {
        if (e.key.repeat) {
            awaitingText_ = -1;
            return;
        }
        kept.clear();
        awaitingText_ = sc;
        silent_[at] = false;
        const Uint16 mod = e.key.keysym.mod;
        const SDL_Keycode sym = e.key.keysym.sym;
        if (sc == SDL_SCANCODE_F11) {
            toggleFullscreen();
        } else if (sc == SDL_SCANCODE_RETURN && (mod & KMOD_ALT)) {
            // Neither a name nor a wait for a key may take this Return.
            returnHidden_ = true;
            toggleFullscreen();
        } else if ((mod & KMOD_CTRL) && (sym == SDLK_PLUS || sym == SDLK_EQUALS || sym == SDLK_KP_PLUS)) {
            silent_[at] = true; // a scale key's character is no part of a name
            changeWindowScale(+1);
        } else if ((mod & KMOD_CTRL) && (sym == SDLK_MINUS || sym == SDLK_KP_MINUS)) {
            silent_[at] = true;
            changeWindowScale(-1);
        }
        return;
    }
    if (sc == SDL_SCANCODE_RETURN) returnHidden_ = false;
    if (awaitingText_ == sc) awaitingText_ = -1;
    if (!silent_[at]) released_ += releaseText(sc, e.key.keysym.mod, kept);
    silent_[at] = false;
    kept.clear();
}

std::string SdlPlatform::releaseText(int scancode, int mod, const std::string& keptText) {
    const SDL_Scancode sc = static_cast<SDL_Scancode>(scancode);
    // The number pad gives digits whatever Num Lock says.
    if (char d = keypadDigit(sc)) return std::string(1, d);
    if (!keptText.empty()) return keptText;
    const SDL_Keycode key = SDL_GetKeyFromScancode(sc);
    const bool shift = (mod & KMOD_SHIFT) != 0, caps = (mod & KMOD_CAPS) != 0;
    if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(shift != caps ? key - 'a' + 'A' : key));
    // Without the layout's text a shifted symbol is unknown: it types nothing.
    if (key >= 0x20 && key < 0x7f && !shift) return std::string(1, static_cast<char>(key));
    return {};
}

void SdlPlatform::takeKeyboardEvents() {
    if (!videoStarted_) return;
    SDL_PumpEvents();
    SDL_Event events[64];
    int n;
    while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_MOUSEMOTION - 1)) > 0)
        for (int i = 0; i < n; ++i) absorbKeyboardEvent(&events[i]);
    // The pads' state is read directly; their events only say something changed.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
}

void SdlPlatform::closePads() {
    for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
    pads_.clear();
    padJoysticks_ = -1;
}

// Pads plugged in or out since the last poll are opened or dropped here.
void SdlPlatform::refreshPads() {
    if (!padsStarted_) return;
    std::erase_if(pads_, [](SDL_GameController* c) {
        if (SDL_GameControllerGetAttached(c)) return false;
        SDL_GameControllerClose(c);
        return true;
    });
    const int count = SDL_NumJoysticks();
    if (count == padJoysticks_) return;
    padJoysticks_ = count;
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        const bool open = std::any_of(pads_.begin(), pads_.end(), [id](SDL_GameController* c) {
            return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
        });
        if (open) continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) pads_.push_back(c);
    }
}

// A pad plays as the keys it stands for: the d-pad and the stick as the
// arrows, A as Return, B as Escape, Y or Back as Space. Through the held
// state, a pad's press is released and latched exactly as a key's.
void SdlPlatform::mergePads() {
    refreshPads();
    bool touched = false;
    auto hold = [this, &touched](SDL_Scancode sc) { keys_[sc] = 1, touched = true; };
    for (SDL_GameController* c : pads_) {
        auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
        const int sx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        const int sy = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        // Only the stick's main direction, so a diagonal is one step, not two.
        const bool across = std::abs(sx) >= std::abs(sy);
        if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || (!across && sy <= -stickDeadZone)) hold(SDL_SCANCODE_UP);
        if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || (!across && sy >= stickDeadZone)) hold(SDL_SCANCODE_DOWN);
        if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || (across && sx <= -stickDeadZone)) hold(SDL_SCANCODE_LEFT);
        if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || (across && sx >= stickDeadZone)) hold(SDL_SCANCODE_RIGHT);
        if (padPicker_) {
            if (button(SDL_CONTROLLER_BUTTON_START)) hold(SDL_SCANCODE_RETURN);
            if (button(SDL_CONTROLLER_BUTTON_BACK)) hold(SDL_SCANCODE_ESCAPE);
            if (button(SDL_CONTROLLER_BUTTON_A) || button(SDL_CONTROLLER_BUTTON_B)) touched = true;
            continue;
        }
        if (button(SDL_CONTROLLER_BUTTON_A)) hold(SDL_SCANCODE_RETURN);
        if (button(SDL_CONTROLLER_BUTTON_B)) hold(SDL_SCANCODE_ESCAPE);
        if (button(SDL_CONTROLLER_BUTTON_Y) || button(SDL_CONTROLLER_BUTTON_BACK)) hold(SDL_SCANCODE_SPACE);
    }
    if (touched) padInUse_ = true;
    if (pads_.empty()) padInUse_ = false;
}

void SdlPlatform::pollKeyboard() {
    takeKeyboardEvents();
    // What was released since the previous poll; text nobody asked for by
    // now (a Space on the ladder) never reaches a later name entry.
    text_ = std::move(released_);
    released_.clear();
    if (!videoStarted_) return;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    count = std::min(count, static_cast<int>(keys_.size()));
    std::copy(state, state + count, keys_.begin());
    if (returnHidden_) keys_[SDL_SCANCODE_RETURN] = 0;
    mergePads();
}

bool SdlPlatform::keyHeld(int scanCode) {
    SDL_Scancode sc = sdlScancode(scanCode);
    return sc != SDL_SCANCODE_UNKNOWN && keys_[sc] != 0;
}

bool SdlPlatform::keyReleased(int scanCode) { return latch_.released(scanCode, keyHeld(scanCode)); }

std::string SdlPlatform::typedText() {
    std::string out;
    out.swap(text_);
    return out;
}

// ---------------------------------------------------------------- events

WindowEvent SdlPlatform::nextEvent(int waitMs) {
    if (const WindowEvent kept = takeKeptEvent(); kept != WindowEvent::None) return kept;
    if (!videoStarted_) {
        pause(waitMs);
        return WindowEvent::None;
    }
    if (takeCloseSignal()) return WindowEvent::CloseWindow;
    // A test's standing clock cannot be waited on: an empty wait moves it on
    // by the wait, as on the headless platform.
    if (options_.fixedFlipMs > 0) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            const WindowEvent got = translateEvent(&e);
            if (got != WindowEvent::None) return got;
        }
        fakeClock_ += std::max(waitMs, 0);
        return WindowEvent::None;
    }
    // Timed on clock(), so a wait that ends empty has lasted waitMs on the
    // clock the game reads, not on SDL's own.
    const int64_t deadline = int64_t{clock()} + std::max(waitMs, 0);
    for (;;) {
        // One wait for the whole time: waking in slices to look at the flag
        // cost more than the rest of an idle frame. A signal that arrives
        // meanwhile is taken when the wait ends, within the frame's 16 ms,
        // no later than the flip's own sleep would have let it be seen.
        if (takeCloseSignal()) return WindowEvent::CloseWindow;
        const int64_t now = clock();
        const int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
        SDL_Event e;
        if (!(left > 0 ? SDL_WaitEventTimeout(&e, left) : SDL_PollEvent(&e))) {
            if (left == 0) return WindowEvent::None;
            // SDL's milliseconds may end a little before ours. Nothing came
            // during its wait, so the last moment is slept to the instant our
            // clock reaches the deadline instead of asking the window system
            // again and again; what arrives meanwhile waits for the next frame.
            if (deadline - clock() > 2) continue;
            std::this_thread::sleep_until(clockOrigin_ + std::chrono::milliseconds(deadline));
            return takeCloseSignal() ? WindowEvent::CloseWindow : WindowEvent::None;
        }
        const WindowEvent got = translateEvent(&e);
        if (got != WindowEvent::None) return got;
    }
}

// The frame's event for an SDL event; None for keys, which are read through
// the keyboard instead.
WindowEvent SdlPlatform::translateEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
    case SDL_QUIT: return WindowEvent::CloseWindow;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return WindowEvent::CloseWindow;
        // What was on screen may be gone: the next frame is shown in full.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            shownValid_ = false, barsStale_ = true;
        return WindowEvent::Other;
    case SDL_MOUSEBUTTONUP:
        return e.button.button == SDL_BUTTON_LEFT ? WindowEvent::LeftButtonReleased : WindowEvent::Other;
    default:
        if (e.type >= SDL_KEYDOWN && e.type < SDL_MOUSEMOTION) {
            absorbKeyboardEvent(&e);
            return WindowEvent::None; // keys are read through the keyboard, not as the frame's event
        }
        if (e.type >= SDL_JOYAXISMOTION && e.type <= SDL_CONTROLLERSENSORUPDATE) return WindowEvent::None;
        return WindowEvent::Other;
    }
}

void SdlPlatform::mousePosition(int& x, int& y) {
    x = y = -1;
    if (!window_ || SDL_GetMouseFocus() != window_) return;
    int mx, my, w, h;
    SDL_GetMouseState(&mx, &my);
    SDL_GetWindowSize(window_, &w, &h);
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    const present::Size pixels = screen ? present::Size{screen->w, screen->h} : present::Size{w, h};
    if (pixels.w == back_.width && pixels.h == back_.height && w == pixels.w && h == pixels.h) {
        if (mx >= 0 && my >= 0 && mx < w && my < h) x = mx, y = my;
        return;
    }
    present::toLogical(mx, my, {w, h}, pixels, x, y);
}

// ---------------------------------------------------------------- sound

const SdlPlatform::SoundData* SdlPlatform::soundData(Sound s) const {
    if (!audioOpen_ || s <= 0 || s > static_cast<Sound>(sounds_.size())) return nullptr;
    const SoundData& d = sounds_[static_cast<size_t>(s - 1)];
    return d.chunk || d.music ? &d : nullptr;
}

namespace {

// The music loops run for minutes: they are streamed from their files rather
// than held decoded. Only one plays at a time, which is all the mixer's
// music stream offers.
bool isLoopFile(const std::string& path) {
    constexpr std::string_view suffix = "Loop.wav";
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

Sound SdlPlatform::loadSound(const std::string& path) {
    if (!audioOpen_) return 0;
    const std::string file = assetPath(path);
    if (isLoopFile(file)) {
        // The mixer opens a stream itself; only a regular file is handed to it.
        if (!isReadableRegularFile(file)) return 0;
        Mix_Music* music = Mix_LoadMUS(file.c_str());
        if (!music) return 0;
        sounds_.push_back(SoundData{nullptr, music, -1, 100});
        return static_cast<Sound>(sounds_.size());
    }
    // Read by us, so that only a regular file of a sane size reaches the mixer.
    std::vector<uint8_t> bytes;
    if (!readRegularFile(file, bytes, maxSoundFileBytes) || bytes.empty()) return 0;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!chunk) return 0;
    if (reserved_ + 1 + voiceChannels > channels_) channels_ = Mix_AllocateChannels(reserved_ + 1 + voiceChannels);
    int channel = reserved_++;
    Mix_ReserveChannels(reserved_);
    Mix_Volume(channel, MIX_MAX_VOLUME);
    sounds_.push_back(SoundData{chunk, nullptr, channel, 100});
    return static_cast<Sound>(sounds_.size());
}

void SdlPlatform::startMusic(Sound s, int volume, int loops) {
    SoundData& d = sounds_[static_cast<size_t>(s - 1)];
    d.volume = std::clamp(volume, 0, 100);
    Mix_VolumeMusic(mixVolume(d.volume)); // before it starts, so no loud first samples
    // A loop may begin mid-wave; a short fade-in keeps its first start from
    // stepping up out of silence, while its repeats join seamlessly unfaded.
    // The mixer fades a whole buffer (23 ms) at a time, so this is five steps
    // and the first buffer plays at a fifth of the volume.
    constexpr int loopFadeInMs = 100;
    const int started = loops < 0 ? Mix_FadeInMusic(d.music, loops, loopFadeInMs) : Mix_PlayMusic(d.music, loops);
    musicOwner_ = started == 0 ? s : 0;
}

void SdlPlatform::play(Sound s) {
    const SoundData* d = soundData(s);
    if (!d) return;
    if (d->music) return startMusic(s, 100, 1);
    Mix_Volume(d->channel, MIX_MAX_VOLUME);
    Mix_PlayChannel(d->channel, d->chunk, 0);
}

void SdlPlatform::playVoice(Sound s, int volume) {
    const SoundData* d = soundData(s);
    if (!d) return;
    if (d->music) return startMusic(s, volume, 1); // a stream has one voice
    for (int ch = reserved_; ch < channels_; ++ch) {
        if (Mix_Playing(ch)) continue;
        Mix_Volume(ch, mixVolume(volume)); // before it starts, so no loud first samples
        Mix_PlayChannel(ch, d->chunk, 0);
        return;
    }
}

void SdlPlatform::playLooped(Sound s, int volume) {
    const SoundData* d = soundData(s);
    if (!d) return;
    if (d->music) return startMusic(s, volume, -1);
    Mix_Volume(d->channel, mixVolume(volume));
    Mix_PlayChannel(d->channel, d->chunk, -1);
}

void SdlPlatform::setVolume(Sound s, int volume) {
    const SoundData* d = soundData(s);
    if (!d) return;
    if (!d->music) {
        Mix_Volume(d->channel, mixVolume(volume));
        return;
    }
    sounds_[static_cast<size_t>(s - 1)].volume = std::clamp(volume, 0, 100);
    if (musicOwner_ == s) Mix_VolumeMusic(mixVolume(volume));
}

void SdlPlatform::stop(Sound s) {
    const SoundData* d = soundData(s);
    if (!d) return;
    if (d->music) {
        if (musicOwner_ == s) {
            Mix_HaltMusic();
            musicOwner_ = 0;
        }
        return;
    }
    Mix_HaltChannel(d->channel);
    for (int ch = reserved_; ch < channels_; ++ch)
        if (Mix_Playing(ch) && Mix_GetChunk(ch) == d->chunk) Mix_HaltChannel(ch);
}

bool SdlPlatform::isLoaded(Sound s) { return soundData(s) != nullptr; }

void SdlPlatform::setMuted(bool muted) {
    Platform::setMuted(muted);
    mixerMuted.store(muted, std::memory_order_relaxed);
}

void SdlPlatform::freeAllSounds() {
    if (audioOpen_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    musicOwner_ = 0;
    for (SoundData& d : sounds_) {
        if (d.chunk) Mix_FreeChunk(d.chunk);
        if (d.music) Mix_FreeMusic(d.music);
        d = SoundData{};
    }
    reserved_ = 0;
    if (audioOpen_) Mix_ReserveChannels(0);
}

int SdlPlatform::channelVolume(Sound s) const {
    const SoundData* d = soundData(s);
    if (!d) return -1;
    return d->music ? mixVolume(d->volume) : Mix_Volume(d->channel, -1);
}

bool SdlPlatform::channelPlaying(Sound s) const {
    const SoundData* d = soundData(s);
    if (!d) return false;
    return d->music ? musicOwner_ == s && Mix_PlayingMusic() != 0 : Mix_Playing(d->channel) != 0;
}

int64_t SdlPlatform::effectBytes(Sound s) const {
    const SoundData* d = soundData(s);
    return d && d->chunk ? static_cast<int64_t>(d->chunk->alen) : -1;
}

bool SdlPlatform::streamed(Sound s) const {
    const SoundData* d = soundData(s);
    return d && d->music;
}

// ---------------------------------------------------------------- clock

int32_t SdlPlatform::clock() {
    if (options_.fixedFlipMs > 0) return static_cast<int32_t>(fakeClock_);
    auto now = std::chrono::steady_clock::now();
    if (!clockStarted_) {
        clockStarted_ = true;
        clockOrigin_ = now;
    }
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - clockOrigin_).count());
}

void SdlPlatform::pause(int ms) {
    if (options_.fixedFlipMs > 0) {
        fakeClock_ += std::max(ms, 0);
        return;
    }
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace sw
