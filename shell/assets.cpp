// Start-up's loading: the font file and six fonts, the window, every sprite and
// sound into the catalogue's handles, and their release at the end.
#include "shell/assets.h"

#include "levels/catalogue.h"
#include "levels/world_model.h"

#include <string>

namespace sw {

namespace {

// The name is also the file name: "sand" loads GRAPHICS/sand.png.
Sprite sprite(const std::string& name) { return platform().loadSprite("GRAPHICS/" + name + ".png"); }
// The explicit std::string is needed because two plain character pointers cannot be joined with +.
Sound sound(const char* name) { return platform().loadSound(std::string("SOUNDS/") + name + ".wav"); }

} // namespace

void createFonts() {
    Platform& p = platform();
    // Without the font file the platform's stand-in family takes its place,
    // at the same sizes and weights, so every layout keeps its proportions.
    p.registerFont(fontFile);
    // The second argument asks for bold; sizes 22 and 35 exist only in bold, 30 in both weights.
    font18 = p.createFont(18, false);
    font20 = p.createFont(20, false);
    font22 = p.createFont(22, true);
    font30 = p.createFont(30, false);
    font30Bold = p.createFont(30, true);
    font35 = p.createFont(35, true);
}

void openDisplay(int width, int height, const char* title) {
    if (!platform().openWindow(width, height, title)) endProgram();
}

void loadAssets() {
    Platform& p = platform();
    p.startSound(); // without it every sound stays empty and the game is silent

    gfx.ground = sprite("ground");
    gfx.cellarFloor = sprite("cellarFloor");
    gfx.cryptFloor = sprite("cryptFloor");
    gfx.sand = sprite("sand");
    // Tile pictures are named by kind number, so kind 7 loads GRAPHICS/7.png and renumbering the
    // kinds means renaming the files. Kinds with a nonzero perKindSlot get no picture here.
    for (int n = 0; n < EntityKindCount; ++n)
        if (perKindSlot[static_cast<size_t>(n)] == 0) tileSprites[static_cast<size_t>(n)] = sprite(std::to_string(n));
    gfx.grave = sprite("grave");
    gfx.hole = sprite("hole");
    gfx.holeSand = sprite("holeSand");
    gfx.key = sprite("key");
    gfx.shovel = sprite("shovel");
    gfx.open = sprite("open");
    gfx.door = sprite("door");
    gfx.tree = sprite("tree");
    gfx.palm = sprite("palm");
    gfx.cellarWall = sprite("cellarWall");
    gfx.cryptWall = sprite("cryptWall");
    gfx.hasSword = sprite("hasSword");
    gfx.hasShield = sprite("hasShield");
    gfx.fight = sprite("fight");
    gfx.fow = sprite("fow");
    // The key is set on the loaded sprite, so this must follow the load above.
    p.setColourKey(gfx.fow, Rgb{255, 255, 255}); // the fog is painted on white
    gfx.dead = sprite("dead");
    gfx.starved = sprite("starved");
    gfx.damage = sprite("damage");
    gfx.hunger = sprite("hunger");
    // Created as a drawing surface, not loaded; it spans from panelX to column 1024.
    gfx.panelSprite = p.createSprite(1024 - panelX, 768);

    sfx.unlock = sound("unlock");
    sfx.empty = sound("empty");
    sfx.close = sound("close");
    sfx.crunch = sound("crunch");
    sfx.bite = sound("bite");
    sfx.shovel = sound("shovel");
    sfx.rustle = sound("rustle");
    sfx.score = sound("score");
    sfx.bonus = sound("bonus");
    sfx.loot = sound("loot");
    sfx.gulp = sound("gulp");
    sfx.brawl = sound("brawl");
    sfx.coin = sound("coin");
    sfx.sword = sound("sword");
    sfx.wear = sound("wear");
    sfx.key = sound("key");
    sfx.oneUp = sound("oneUp");
    sfx.steps = sound("steps");
    sfx.door = sound("door");
    sfx.dungeonLoop = sound("dungeonLoop");
    sfx.ahoiLoop = sound("ahoiLoop");
    sfx.mysteryLoop = sound("mysteryLoop");
    sfx.sadLoop = sound("sadLoop");
    sfx.hurt = sound("hurt");
    sfx.gameOver = sound("gameOver");
    sfx.fanfare = sound("fanfare");
    sfx.rip = sound("rip");
    sfx.shatter = sound("shatter");
    sfx.woosh = sound("woosh");
    sfx.torch = sound("torch");
    sfx.nom = sound("nom");
    sfx.grab = sound("grab");
    sfx.dig = sound("dig");
}

// The global handles keep their old values afterwards, so none may be used once this has run.
void shutdown() { platform().shutdown(); }

} // namespace sw
