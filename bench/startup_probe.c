/* Preloaded into a program under measurement: at its first present it
 * writes the monotonic clock (ns) to the descriptor in SW_PROBE_FD and ends
 * the process at once, so the parent reads start-up time and peak memory
 * at exactly that point for the game and the bare program alike. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

int SDL_UpdateWindowSurface(SDL_Window* window) {
    int (*real)(SDL_Window*) = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int result = real ? real(window) : -1;
    const char* fd = getenv("SW_PROBE_FD");
    if (fd) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        int64_t ns = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
        if (write(atoi(fd), &ns, sizeof ns) != (ssize_t)sizeof ns) _exit(3);
        _exit(0);
    }
    return result;
}
