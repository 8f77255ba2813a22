// The bare SDL2 program the game's start-up is measured against: it loads
// the same files the game loads (every sprite, every sound, the fallback
// font at the game's six sizes) the plain way, the effects as decoded chunks
// and the four music loops streamed, then presents the same first frame: a
// framed box of the autosave notice's lines with its one button. No game
// logic. Run in the game's run folder.
//   startup_bare          SDL_mixer opened at its default format (stereo)
//   startup_bare mono     opened in the files' own format, so nothing is converted
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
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
const char* const loops[] = {"dungeonLoop", "ahoiLoop", "mysteryLoop", "sadLoop"};

bool isLoop(const std::string& name) {
    for (const char* l : loops)
        if (name == l) return true;
    return false;
}

const char* const noticeLines[] = {"              Attention!",
                                   "The game will autosave your progress once",
                                   "you're done playing.",
                                   "So remember to always finish your current",
                                   "session by pressing the ESCAPE-Key",
                                   "and returning to the Main Menu, before",
                                   "attempting to close the game.",
                                   "Otherwise your progress will be lost!",
                                   " ",
                                   " ",
                                   " ",
                                   " "};

void framedBox(SDL_Surface* target, SDL_Rect r, Uint32 fill, Uint32 frame, int thickness) {
    SDL_FillRect(target, &r, frame);
    SDL_Rect inner{r.x + thickness, r.y + thickness, r.w - 2 * thickness, r.h - 2 * thickness};
    SDL_FillRect(target, &inner, fill);
}

void text(SDL_Surface* target, TTF_Font* font, const char* line, int x, int y, SDL_Color colour) {
    if (!font) return;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, line, colour);
    if (!s) return;
    SDL_Rect at{x, y, 0, 0};
    SDL_BlitSurface(s, nullptr, target, &at);
    SDL_FreeSurface(s);
}

// The notice as the player first sees it: pale pink box, dark red frame and
// text, centred; the red-framed "Got it!" button 160, 335 into it.
void drawNotice(SDL_Surface* screen, TTF_Font* body, TTF_Font* label) {
    SDL_FillRect(screen, nullptr, 0);
    int widest = 0, height = 0, lineHeight = 0;
    for (const char* line : noticeLines) {
        int w = 0, h = 0;
        if (body) TTF_SizeUTF8(body, line, &w, &h);
        widest = std::max(widest, w);
        height += h;
        lineHeight = h;
    }
    const SDL_Rect box{(1024 - widest - 50) / 2, (768 - height - lineHeight) / 2, widest + 50, height + lineHeight};
    const Uint32 pink = SDL_MapRGB(screen->format, 255, 200, 200), red = SDL_MapRGB(screen->format, 200, 0, 0);
    framedBox(screen, box, pink, red, 5);
    int y = box.y + lineHeight / 2;
    for (const char* line : noticeLines) {
        text(screen, body, line, box.x + 20, y, SDL_Color{75, 0, 0, 255});
        y += lineHeight;
    }
    int w = 0, h = 0;
    if (label) TTF_SizeUTF8(label, "Got it!", &w, &h);
    const SDL_Rect button{box.x + 160, box.y + 335, w + 40, h + 20};
    framedBox(screen, button, pink, SDL_MapRGB(screen->format, 75, 0, 0), 3);
    text(screen, label, "Got it!", button.x + 20, button.y + 10, SDL_Color{255, 50, 50, 255});
}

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
    std::vector<Mix_Music*> music;
    if ((mono ? Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 1, 1024, nullptr, 0)
              : Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024)) == 0)
        for (const char* name : sounds) {
            const std::string file = std::string("SOUNDS/") + name + ".wav";
            if (isLoop(name))
                music.push_back(Mix_LoadMUS(file.c_str()));
            else
                chunks.push_back(Mix_LoadWAV(file.c_str()));
        }

    SDL_Surface* screen = SDL_GetWindowSurface(window);
    drawNotice(screen, fonts[2], fonts[4]); // the game's 22 pt body and 30 pt bold label
    SDL_UpdateWindowSurface(window);
    for (;;) {
        SDL_Event e;
        if (SDL_WaitEvent(&e) && e.type == SDL_QUIT) break;
    }
    for (Mix_Chunk* c : chunks) Mix_FreeChunk(c);
    for (Mix_Music* m : music) Mix_FreeMusic(m);
    for (SDL_Surface* s : images) SDL_FreeSurface(s);
    for (TTF_Font* f : fonts) TTF_CloseFont(f);
    Mix_CloseAudio();
    TTF_Quit();
    SDL_Quit();
    std::printf("%zu sprites, %zu sounds, %zu loops\n", images.size(), chunks.size(), music.size());
    return 0;
}
