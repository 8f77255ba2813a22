// The bare SDL2 program the game's start-up is measured against: it loads
// the same files the game loads (every sprite, every sound, the fallback
// font at the game's six sizes) the plain way, every sound a decoded chunk,
// then presents one black frame. No game logic. Run in the game's run folder.
//   startup_bare          SDL_mixer opened at its default format (stereo)
//   startup_bare mono     opened in the files' own format, so nothing is converted
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

SDL_Surface* loadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
    image.format = PNG_FORMAT_BGRA;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width), static_cast<int>(image.height),
                                                    32, SDL_PIXELFORMAT_ARGB8888);
    if (!s || !png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr)) {
        png_image_free(&image);
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

const char* const sprites[] = {
    "ground",   "cellarFloor", "cryptFloor", "sand",   "0",    "5",       "6",      "7",     "8",          "9",
    "10",       "11",          "12",         "13",     "14",   "15",      "16",     "17",    "18",         "grave",
    "hole",     "holeSand",    "key",        "shovel", "open", "door",    "tree",   "palm",  "cellarWall", "cryptWall",
    "hasSword", "hasShield",   "fight",      "fow",    "dead", "starved", "damage", "hunger"};
const char* const sounds[] = {"unlock",      "empty",   "close", "crunch",   "bite",    "shovel",      "rustle",
                              "score",       "bonus",   "loot",  "gulp",     "brawl",   "coin",        "sword",
                              "wear",        "key",     "oneUp", "steps",    "door",    "dungeonLoop", "ahoiLoop",
                              "mysteryLoop", "sadLoop", "hurt",  "gameOver", "fanfare", "rip",         "shatter",
                              "woosh",       "torch",   "nom",   "grab",     "dig"};

} // namespace

int main(int argc, char** argv) {
    const bool mono = argc > 1 && std::string(argv[1]) == "mono";
    // Presents through the window surface without a GPU renderer, as the
    // game does, so the two differ in what they load and nothing else.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, 0);
    if (!window) return 1;
    TTF_Init();
    std::vector<TTF_Font*> fonts;
    const std::string family = "/usr/share/fonts/opentype/comic-neue/ComicNeue-";
    for (auto [points, bold] : {std::pair{18, false}, {20, false}, {22, true}, {30, false}, {30, true}, {35, true}})
        fonts.push_back(TTF_OpenFont((family + (bold ? "Bold.otf" : "Regular.otf")).c_str(), points * 96 / 72));
    std::vector<SDL_Surface*> images;
    for (const char* name : sprites) images.push_back(loadPng(std::string("GRAPHICS/") + name + ".png"));
    std::vector<Mix_Chunk*> chunks;
    if ((mono ? Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 1, 1024, nullptr, 0)
              : Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024)) == 0)
        for (const char* name : sounds) chunks.push_back(Mix_LoadWAV((std::string("SOUNDS/") + name + ".wav").c_str()));

    SDL_Surface* screen = SDL_GetWindowSurface(window);
    SDL_FillRect(screen, nullptr, 0);
    SDL_UpdateWindowSurface(window);
    for (;;) {
        SDL_Event e;
        if (SDL_WaitEvent(&e) && e.type == SDL_QUIT) break;
    }
    for (Mix_Chunk* c : chunks) Mix_FreeChunk(c);
    for (SDL_Surface* s : images) SDL_FreeSurface(s);
    for (TTF_Font* f : fonts) TTF_CloseFont(f);
    Mix_CloseAudio();
    TTF_Quit();
    SDL_Quit();
    std::printf("%zu sprites, %zu sounds\n", images.size(), chunks.size());
    return 0;
}
