// Suspending and resuming a game, and leaving one.
#include "records/suspend.h"

#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"

#include <cstdio>
#include <utility>

namespace sw {
namespace {

const std::string& saveFileOfMode() { return saveFileNames[static_cast<size_t>(modeIndex(game.playMode))]; }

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

// The save of the game now in play, set aside when it was resumed ("" when
// the game was not resumed). It is the only copy of that game until the next
// suspend save of it is safely written.
std::string resumedAside;

// The game is left without a new save: resuming stays once-only.
void dropResumedSave() {
    if (resumedAside.empty()) return;
    deleteFile(resumedAside);
    resumedAside.clear();
}

// The suspend write failed: the game goes back as it was resumed.
void putBackResumedSave(const std::string& name) {
    if (resumedAside.empty()) return;
    if (fileSize(name) == -1 && std::rename(resumedAside.c_str(), name.c_str()) == 0)
        std::fprintf(stderr, "saltwhistles: %s: the game could not be suspended; it is kept as it was resumed\n",
                     name.c_str());
    else
        std::fprintf(stderr, "saltwhistles: %s: the game could not be suspended nor put back; it is kept in %s\n",
                     name.c_str(), resumedAside.c_str());
    resumedAside.clear();
}

} // namespace

bool saveGame() { return writeSaveFile(saveFileOfMode()); }

std::string resumedSaveName(const std::string& name) { return name + ".resumed"; }

void deleteSave() {
    const std::string& name = saveFileOfMode();
    if (fileSize(name) > 0) deleteFile(name);
}

bool saveIsPlayable(const std::string& name) {
    // The reader only fills the game state when the whole file fits, so let it
    // read into the live state and put everything back afterwards.
    GameState keptGame = game;
    const int32_t keptScore = currentRecord ? currentRecord->score : 0;
    Grid keptFloor = std::move(floorGrid), keptWall = std::move(wallGrid), keptSeen = std::move(seenGrid);
    EntityList keptEntities = std::move(entities);
    const bool playable = readSaveFile(name);
    game = std::move(keptGame);
    if (currentRecord) currentRecord->score = keptScore;
    floorGrid = std::move(keptFloor);
    wallGrid = std::move(keptWall);
    seenGrid = std::move(keptSeen);
    entities = std::move(keptEntities);
    return playable;
}

void setAsideUnreadableSave(const std::string& name) {
    if (fileSize(name) < 0) return; // nothing there, or a folder
    std::string aside = name + ".unreadable";
    for (int n = 1; fileSize(aside) != -1 && n < 1000; ++n) aside = name + "." + std::to_string(n) + ".unreadable";
    if (fileSize(aside) == -1) std::rename(name.c_str(), aside.c_str());
}

bool suspendedGameExists() {
    const std::string& name = saveFileOfMode();
    if (fileSize(name) == -1) return false;
    if (saveIsPlayable(name)) return true;
    setAsideUnreadableSave(name);
    return false;
}

bool loadGame() {
    const std::string& name = saveFileOfMode();
    if (fileSize(name) == -1) return false;
    if (!readSaveFile(name)) {
        setAsideUnreadableSave(name);
        return false;
    }
    // Set aside rather than deleted, so that a suspend that cannot be written
    // does not lose the game; the menu sees no save either way.
    const std::string aside = resumedSaveName(name);
    if (fileSize(name) > 0 && std::rename(name.c_str(), aside.c_str()) == 0)
        resumedAside = aside;
    else
        deleteSave();
    return true;
}

void leaveGame() {
    Platform& p = platform();
    int32_t fadeStart = p.clock();
    saveRecords(); // every way out keeps the ladders and tallies
    if (game.suspendOnLeave == 1 && game.lives > 0 && game.energy > 0) {
        if (saveGame())
            dropResumedSave();
        else
            putBackResumedSave(saveFileOfMode());
    }
    dropResumedSave(); // left any other way
    fadeOutMusic(fadeStart);
    if (game.quitRequested == 1) {
        p.freeAllSprites();
        p.freeAllSounds();
        endProgram();
    }
    if (p.isLoaded(game.currentMusic)) p.stop(game.currentMusic);
}

} // namespace sw
