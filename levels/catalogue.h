// What start-up loads once and every subsystem draws or plays: the six fonts,
// the sprite and sound handles named after their files, the screen's size.
// Loading them is the shell's job; this module only holds them.
#pragma once
#include "platform/platform.h"

namespace sw {

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;
constexpr const char* windowTitle = "Saltwhistles v2.0";
constexpr const char* fontFile = "Treamd.ttf";

extern Font font18, font20, font22, font30, font30Bold, font35; // whole run

struct Graphics {
    Sprite ground = 0, cellarFloor = 0, cryptFloor = 0, sand = 0;
    Sprite grave = 0, hole = 0, holeSand = 0, key = 0, shovel = 0, open = 0, door = 0;
    Sprite tree = 0, palm = 0, cellarWall = 0, cryptWall = 0;
    Sprite hasSword = 0, hasShield = 0, fight = 0, fow = 0, dead = 0, starved = 0;
    Sprite damage = 0, hunger = 0;
    Sprite panelSprite = 0; // created blank, 304 x 768
};

struct Sounds {
    Sound unlock = 0, empty = 0, close = 0, crunch = 0, bite = 0, shovel = 0, rustle = 0;
    Sound score = 0, bonus = 0, loot = 0, gulp = 0, brawl = 0, coin = 0, sword = 0, wear = 0;
    Sound key = 0, oneUp = 0, steps = 0, door = 0, dungeonLoop = 0, ahoiLoop = 0;
    Sound mysteryLoop = 0, sadLoop = 0, hurt = 0, gameOver = 0, fanfare = 0, rip = 0;
    Sound shatter = 0, woosh = 0, torch = 0, nom = 0, grab = 0, dig = 0;
};

extern Graphics gfx; // whole run
extern Sounds sfx;   // whole run

// Empties every handle (tests, and a fresh start).
void resetCatalogue();

// Ends the program with exit code 0. The shell installs how (release every
// platform resource, then exit); tests may install one that unwinds instead.
// Without a hook it releases the platform and exits. The hook: whole run.
using EndProgramHook = void (*)();
void setEndProgramHook(EndProgramHook hook);
[[noreturn]] void endProgram();

} // namespace sw
