// CPU time of standing still: the game on a Forest level with four Foes in
// view (music playing, Foes wiggling, frames as the play loop makes them:
// renderFrame, flip, one window event with a wait of at most 16 ms) against
// the floor: a bare SDL loop that presents one unchanged frame per refresh
// with the same music streaming through the mixer opened as the game opens
// it. Both run side by side as child processes for the same time on the real
// SDL platform (offscreen unless SDL_VIDEODRIVER says otherwise):
//   idle_cpu_bench [SECONDS]        (default 30)
// It prints each one's user + system CPU time, frames and the ratio. With
// SW_IDLE_FULLSCREEN set the game's window is fullscreen.
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "platform/random.h"
#include "platform/sdl_platform.h"
#include "presentation/frame.h"
#include "shell/assets.h"
#include "shell/reset.h"
#include "tests/support/level_scene.h"

#include "bench/ratio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Frames shown, written to the pipe for the parent.
void report(int fd, long frames) {
    // A short write ends the child with status 3, which main treats as a failed run.
    if (write(fd, &frames, sizeof frames) != static_cast<ssize_t>(sizeof frames)) _exit(3);
}

int runGame(int seconds, int fd) {
    using namespace sw;
    SdlOptions options;
    options.assetDir = SW_RUN_DIR;
    options.fullscreen = std::getenv("SW_IDLE_FULLSCREEN") != nullptr; // the same standing still, fullscreen
    SdlPlatform sdl(options);
    setPlatform(&sdl);
    seedRandom(7);
    resetAllGlobals();
    createFonts();
    if (!sdl.startKeyboard() || !sdl.startSprites() || !sdl.openWindow(1024, 768, windowTitle)) return 1;
    loadAssets();
    if (!support::enterForestWithFoes()) return 1;

    const auto end = Clock::now() + std::chrono::seconds(seconds);
    long frames = 0;
    while (Clock::now() < end) {
        renderFrame();
        sdl.flip();
        sdl.pollKeyboard();
        sdl.nextEvent(16);
        ++frames;
    }
    std::printf("  game: %lld of %ld frames drawn and presented, %lld of them redrawn only where they changed\n",
                static_cast<long long>(sdl.presentedFrames()), frames, static_cast<long long>(sdl.redrawnInPart()));
    std::fflush(stdout);
    report(fd, frames);
    sdl.shutdown();
    setPlatform(nullptr);
    return 0;
}

int runBare(int seconds, int fd) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, 0);
    if (!window) return 1;
    // The Forest's loop, streamed at the level's volume (33 of 100).
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) return 1;
    Mix_Music* music = Mix_LoadMUS(SW_RUN_DIR "/SOUNDS/mysteryLoop.wav");
    if (!music) return 1;
    Mix_VolumeMusic(MIX_MAX_VOLUME * 33 / 100);
    Mix_PlayMusic(music, -1);
    SDL_FillRect(SDL_GetWindowSurface(window), nullptr, 0);
    SDL_DisplayMode mode;
    int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 24 ? mode.refresh_rate : 60;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto next = Clock::now();
    long frames = 0;
    while (Clock::now() < end) {
        SDL_GetWindowSurface(window); // as a game asks each time, in case SDL replaced it
        SDL_UpdateWindowSurface(window);
        next += period;
        std::this_thread::sleep_until(next);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        ++frames;
    }
    report(fd, frames);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
};

// Forks before any SDL call, so each child initialises its own copy. If the pipe fails, the
// default Child makes the read in main fail, which counts as zero frames.
Child start(bool game, int seconds) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(game ? runGame(seconds, fds[1]) : runBare(seconds, fds[1]));
    }
    // With the parent's write end closed, a child that dies without reporting gives end of file
    // instead of a read that blocks forever. It also keeps the next child from inheriting this
    // end.
    close(fds[1]);
    return Child{pid, fds[0]};
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::printf("standing still for %d s, game and bare side by side\n", seconds);
    std::fflush(stdout);
    Child children[2] = {start(true, seconds), start(false, seconds)};
    double cpu[2] = {0, 0};
    long frames[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        if (read(children[k].fd, &frames[k], sizeof frames[k]) != static_cast<ssize_t>(sizeof frames[k])) frames[k] = 0;
        close(children[k].fd);
        int status = 0;
        rusage usage{};
        wait4(children[k].pid, &status, 0, &usage);
        cpu[k] = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || frames[k] == 0) {
            std::fprintf(stderr, "idle_cpu_bench: the %s did not run\n", k == 0 ? "game" : "bare loop");
            return 1;
        }
    }
    std::printf("  game: %.2f s CPU, %ld frames (%.1f per s)\n", cpu[0], frames[0],
                static_cast<double>(frames[0]) / seconds);
    std::printf("  bare: %.2f s CPU, %ld frames (%.1f per s)\n", cpu[1], frames[1],
                static_cast<double>(frames[1]) / seconds);
    sw::bench::printRatio("CPU of standing still, game against the floor", cpu[0], cpu[1], "s", 1.3);
    return 0;
}
