// A small hand-made level on the headless platform for the rules of play:
// every sound and the fight cloud loaded under their own names, key waits
// answered, frames of a steady length.
#pragma once
#include "tests/test_support.h"

#include "levels/catalogue.h"
#include "levels/enter_level.h"
#include "levels/world_model.h"

#include <algorithm>
#include <string>

namespace sw::test {

class PlayTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        resetCatalogue();
        hp->startSound();
        loadNamedSounds();
        gfx.fight = hp->createSprite(120, 120);
        gfx.panelSprite = hp->createSprite(304, 768);
        hp->flipAdvanceMs = 16;
        game.frameMs = 16;
        game.lastFrameTime = hp->clock() - game.frameMs;
        answerKeyWaits();
        game.playerName = "Captain";
        game.lives = 3;
        game.energy = 250;
        game.levelNumber = 1;
        game.levelKind = Island;
        game.mealDropCap = 41;
        makeRoom();
    }

    // Return goes down and up on alternate frames, so every key wait ends.
    void answerKeyWaits() {
        hp->onFlip = [this](int f) {
            if (f % 2)
                hp->pressKey(KeyReturn);
            else
                hp->releaseKey(KeyReturn);
        };
    }

    // A 10 x 10 map whose cells 1..8 x 1..8 are floor, with the Player at
    // (4, 4) and the exit at (8, 8).
    void makeRoom() {
        game.mapMaxX = game.mapMaxY = 9;
        clearLevel();
        for (int x = 1; x <= 8; ++x)
            for (int y = 1; y <= 8; ++y) floorGrid[x][y] = 1;
        game.startX = game.startY = 4;
        game.exitX = game.exitY = 8;
        game.player = &add(Player, 4, 4);
        game.player->layer = 3;
        game.player->marked = 1;
        sightMask = islandMask;
        buildBlockGrid();
    }

    // Adds an entity; blocking kinds also block their cell.
    Entity& add(int kind, int x, int y, int marked = 0) {
        Entity e;
        e.kind = kind, e.x = x, e.y = y, e.marked = marked, e.opacity = 255;
        e.blocking = static_cast<uint8_t>(kind == Barrier || kind == Foe);
        e.layer = kind == Barrier || kind == Foe ? 2 : 1;
        entities.push_back(e);
        if (e.blocking) blockGrid[x][y] = 1;
        return entities.back();
    }

    int countAt(int kind, int x, int y) const {
        return static_cast<int>(std::count_if(entities.begin(), entities.end(),
                                              [&](const Entity& e) { return e.kind == kind && e.x == x && e.y == y; }));
    }
    int count(int kind) const {
        return static_cast<int>(
            std::count_if(entities.begin(), entities.end(), [&](const Entity& e) { return e.kind == kind; }));
    }
    Entity* find(int kind) {
        for (Entity& e : entities)
            if (e.kind == kind) return &e;
        return nullptr;
    }

    // Sound calls of one sound, any way of playing it.
    int played(Sound s) const {
        return static_cast<int>(std::count_if(hp->sounds.begin(), hp->sounds.end(), [&](const SoundCall& c) {
            return c.sound == s && (c.op == SoundOp::Play || c.op == SoundOp::Voice || c.op == SoundOp::Looped);
        }));
    }
    bool playedAt(Sound s, SoundOp op, int volume) const {
        return std::any_of(hp->sounds.begin(), hp->sounds.end(),
                           [&](const SoundCall& c) { return c.sound == s && c.op == op && c.volume == volume; });
    }
    // Whether some text drawn so far reads exactly `line`.
    bool shown(const std::string& line) const {
        return std::any_of(hp->draws.begin(), hp->draws.end(),
                           [&](const DrawCall& d) { return d.op == DrawOp::Text && d.text == line; });
    }

    // Press and release an arrow (or several) as two polls of the turn.
    template <typename Turn>
    int releaseKeys(std::initializer_list<int> keys, Turn turn) {
        for (int k : keys) hp->pressKey(k);
        turn();
        for (int k : keys) hp->releaseKey(k);
        return turn();
    }

private:
    void loadNamedSounds() {
        struct Named {
            Sound Sounds::*member;
            const char* file;
        };
        const Named named[] = {
            {&Sounds::unlock, "unlock"},     {&Sounds::empty, "empty"},
            {&Sounds::close, "close"},       {&Sounds::crunch, "crunch"},
            {&Sounds::bite, "bite"},         {&Sounds::shovel, "shovel"},
            {&Sounds::rustle, "rustle"},     {&Sounds::score, "score"},
            {&Sounds::bonus, "bonus"},       {&Sounds::loot, "loot"},
            {&Sounds::gulp, "gulp"},         {&Sounds::brawl, "brawl"},
            {&Sounds::coin, "coin"},         {&Sounds::sword, "sword"},
            {&Sounds::wear, "wear"},         {&Sounds::key, "key"},
            {&Sounds::oneUp, "oneUp"},       {&Sounds::steps, "steps"},
            {&Sounds::door, "door"},         {&Sounds::dungeonLoop, "dungeonLoop"},
            {&Sounds::ahoiLoop, "ahoiLoop"}, {&Sounds::mysteryLoop, "mysteryLoop"},
            {&Sounds::sadLoop, "sadLoop"},   {&Sounds::hurt, "hurt"},
            {&Sounds::gameOver, "gameOver"}, {&Sounds::fanfare, "fanfare"},
            {&Sounds::rip, "rip"},           {&Sounds::shatter, "shatter"},
            {&Sounds::woosh, "woosh"},       {&Sounds::torch, "torch"},
            {&Sounds::nom, "nom"},           {&Sounds::grab, "grab"},
            {&Sounds::dig, "dig"},
        };
        for (const Named& n : named) sfx.*(n.member) = hp->loadSound(std::string("SOUNDS/") + n.file + ".wav");
        game.toolSound = sfx.grab;
    }
};

} // namespace sw::test
