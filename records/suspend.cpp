// Suspending and resuming a game, and leaving one.
#include "records/suspend.h"

#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "records/files.h"
#include "records/save_file.h"

namespace sw {
namespace {

void fadeOutMusic(int32_t fadeStart) {
    Platform& p = platform();
    if (!p.isLoaded(game.currentMusic)) return;
    do {
        p.pause(1); // a step of 25 ms needs no spinning core
        p.setVolume(game.currentMusic, game.musicVolume);
        if (p.clock() - fadeStart > 25) {
            game.musicVolume -= 1;
            fadeStart = p.clock();
        }
    } while (game.musicVolume > 0);
}

} // namespace

void saveGame() { writeSaveFile(saveFileNames[game.playMode == Survival ? Survival : Casual]); }

void deleteSave() {
    const std::string& name = saveFileNames[static_cast<size_t>(game.playMode)];
    if (fileSize(name) > 0) deleteFile(name);
}

bool loadGame() {
    const std::string& name = saveFileNames[static_cast<size_t>(game.playMode)];
    if (fileSize(name) <= 0) return false;
    // A file that does not hold a playable level is dropped like a read one.
    bool restored = readSaveFile(name);
    deleteSave();
    return restored;
}

void leaveGame() {
    Platform& p = platform();
    int32_t fadeStart = p.clock();
    if (game.suspendOnLeave == 1 && game.lives > 0 && game.energy > 0) saveGame();
    fadeOutMusic(fadeStart);
    if (game.quitRequested == 1) {
        p.freeAllSprites();
        p.freeAllSounds();
        endProgram();
    }
    if (p.isLoaded(game.currentMusic)) p.stop(game.currentMusic);
}

} // namespace sw
