// What putting a busy frame on the display costs at 1024 x 768 (unscaled),
// 1920 x 1080 (fullscreen on a wide screen), 2048 x 1536 (exact 2 x 2
// blocks) and 996 x 747 (a window fitted to a small laptop), two ways:
//   WindowSurface  - the game's own path: the CPU scales into the window
//                    surface, SDL updates the window;
//   Renderer       - SDL's renderer: the frame goes into a streaming texture,
//                    which the renderer stretches (nearest) and presents.
// Every frame differs from the last, so none is skipped. By default on SDL's
// offscreen driver; run it with SDL_VIDEODRIVER=x11 on an X server to
// include the trip to the server.
#include "platform/present_scale.h"
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using sw::present::logicalHeight;
using sw::present::logicalWidth;

// Noise with structure: a frame whose every pixel changes between frames.
std::vector<uint32_t> busyImage(int width, int height) {
    std::vector<uint32_t> px(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint32_t s = 12345;
    for (uint32_t& p : px) {
        s = s * 1103515245u + 12345u;
        p = (s >> 8) & 0xFFFFFFu;
    }
    return px;
}

void windowSurface(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    sw::SdlOptions options;
    options.paceFlips = false;
    options.skipUnchangedFrames = false;
    sw::SdlPlatform sdl(options);
    if (!sdl.startKeyboard() || !sdl.startSprites() || !sdl.openWindow(logicalWidth, logicalHeight, "present")) {
        state.SkipWithError("no window");
        return;
    }
    SDL_SetWindowSize(sdl.window(), w, h);
    SDL_PumpEvents();
    // Twice as wide as the screen, drawn at a moving offset.
    const sw::Sprite busy = sdl.createSprite(2 * logicalWidth, logicalHeight);
    const std::vector<uint32_t> noise = busyImage(2 * logicalWidth, logicalHeight);
    sdl.setTarget(busy);
    for (int y = 0; y < logicalHeight; ++y)
        for (int x = 0; x < 2 * logicalWidth; ++x) {
            const uint32_t p = noise[static_cast<size_t>(y) * 2 * logicalWidth + static_cast<size_t>(x)];
            sdl.fillRect(x, y, 1, 1,
                         {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    sdl.setTarget(0);
    SDL_Surface* screen = SDL_GetWindowSurface(sdl.window());
    if (!screen || screen->w != w || screen->h != h) {
        state.SkipWithError("the window surface is not the asked size");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        sdl.clearScreen({0, 0, 0});
        sdl.drawOpaque(busy, -(frame++ % logicalWidth), 0);
        sdl.flip();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["presented"] = static_cast<double>(sdl.presentedFrames());
}

void renderer(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, 0) : nullptr; // no vsync: the game paces itself
    SDL_Texture* t = r ? SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, logicalWidth,
                                           logicalHeight)
                       : nullptr;
    if (!t) {
        state.SkipWithError("no renderer");
    } else {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(r, &info);
        state.SetLabel(info.name);
        const std::vector<uint32_t> noise = busyImage(2 * logicalWidth, logicalHeight);
        const sw::present::Rect pic = sw::present::fitPicture(w, h);
        const SDL_Rect dst{pic.x, pic.y, pic.w, pic.h};
        int frame = 0;
        for (auto _ : state) {
            void* pixels = nullptr;
            int pitch = 0;
            SDL_LockTexture(t, nullptr, &pixels, &pitch);
            const int dx = frame++ % logicalWidth;
            for (int y = 0; y < logicalHeight; ++y)
                std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch,
                            &noise[static_cast<size_t>(y) * 2 * logicalWidth + static_cast<size_t>(dx)],
                            static_cast<size_t>(logicalWidth) * 4);
            SDL_UnlockTexture(t);
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            SDL_RenderCopy(r, t, nullptr, &dst);
            SDL_RenderPresent(r);
        }
        state.SetItemsProcessed(state.iterations());
    }
    if (t) SDL_DestroyTexture(t);
    if (r) SDL_DestroyRenderer(r);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The scaler alone, into memory: what the window surface path adds. The
// filtered 1440 x 1080 is the in-between scale a wide screen would need
// if the picture filled its height.
void scaleOnly(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint32_t> src = busyImage(logicalWidth, logicalHeight);
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    const sw::present::Rect whole = sw::present::fitPicture(w, h);
    const sw::present::Rect pic = state.range(2) ? sw::present::Rect{(w - h * 4 / 3) / 2, 0, h * 4 / 3, h} : whole;
    sw::present::Tables tables;
    for (auto _ : state) {
        sw::present::scale(src.data(), logicalWidth, logicalHeight, logicalWidth, out.data(), w, pic, tables);
        sw::present::fillBars(out.data(), w, w, h, pic, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void sizes(benchmark::internal::Benchmark* b) {
    // 996 x 747: the window fitted to a 1366 x 768 laptop, filtered below 1 x.
    b->Args({1024, 768})->Args({1920, 1080})->Args({2048, 1536})->Args({996, 747})->Unit(benchmark::kMillisecond);
}

BENCHMARK(windowSurface)->Apply(sizes);
BENCHMARK(renderer)->Apply(sizes);
BENCHMARK(scaleOnly)
    ->Args({1024, 768, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({2048, 1536, 0})
    ->Args({996, 747, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
