#include "tests/test_support.h"

#include "dialogs/text_blocks.h"
#include "levels/enter_level.h"
#include "platform/random.h"
#include "records/ladder.h"
#include "levels/catalogue.h"

#include <algorithm>

namespace sw::test {

class EnterLevelTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        hp->startSound();
        // Distinct handles for everything the kinds choose between.
        Sprite* sprites[] = {&gfx.ground, &gfx.cellarFloor, &gfx.cryptFloor, &gfx.sand,       &gfx.grave,
                             &gfx.hole,   &gfx.holeSand,    &gfx.key,        &gfx.shovel,     &gfx.open,
                             &gfx.door,   &gfx.tree,        &gfx.palm,       &gfx.cellarWall, &gfx.cryptWall,
                             &gfx.fow,    &gfx.damage,      &gfx.hunger,     &gfx.panelSprite};
        for (Sprite* s : sprites) *s = hp->createSprite(80, 80);
        Sound* sounds[] = {&sfx.ahoiLoop, &sfx.mysteryLoop, &sfx.dungeonLoop, &sfx.grab,
                           &sfx.key,      &sfx.shatter,     &sfx.rip,         &sfx.close};
        int n = 0;
        for (Sound* s : sounds) *s = hp->loadSound("SOUNDS/s" + std::to_string(n++) + ".wav");
        // Any key wait ends: Return goes down and up on alternate frames.
        hp->onFlip = [this](int f) {
            // Odd frames press and even frames release, so a wait that needs a fresh press as well
            // as one that needs a release gets it within a few flips. Without this a loss message
            // would wait for a key for ever.
            if (f % 2)
                hp->pressKey(KeyReturn);
            else
                hp->releaseKey(KeyReturn);
        };
        makeLevel();
    }

    // A 10 x 10 map: a corridor along row 2 from x 1 to 7, start at 1, exit at 7.
    void makeLevel() {
        // These are the last valid indices, not sizes: 9 gives ten cells each way.
        game.mapMaxX = game.mapMaxY = 9;
        clearLevel();
        for (int x = 1; x <= 7; ++x) floorGrid[x][2] = 1;
        game.startX = 1, game.startY = 2, game.exitX = 7, game.exitY = 2;
        // The player goes in first, because the tests reach it through entities.front().
        add(Player, 1, 2, 0, 3);
        add(Landing, 1, 2, 0, 2);
        // This one stands on the exit cell and blocks it. With the foe on x 5 it gives the map two
        // blocking entities.
        add(Barrier, 7, 2, 1, 2);
        add(Foe, 5, 2, 1, 2);
    }

    // Appends an entity with full opacity and returns the stored one, so a test can look at what
    // enterLevel made of it. marked is 0 unless given.
    Entity& add(int kind, int x, int y, int blocking, int layer, int marked = 0) {
        Entity e;
        e.kind = kind, e.x = x, e.y = y, e.blocking = static_cast<uint8_t>(blocking);
        e.layer = static_cast<uint8_t>(layer), e.marked = marked, e.opacity = 255;
        entities.push_back(e);
        return entities.back();
    }

    int count(SoundOp op, Sound s) const {
        return static_cast<int>(std::count_if(hp->sounds.begin(), hp->sounds.end(),
                                              [&](const SoundCall& c) { return c.op == op && c.sound == s; }));
    }
    // Counts message texts by their closing sound, taking one play of it as one text shown.
    int textsShown() const { return count(SoundOp::Play, sfx.close); }
};

TEST_F(EnterLevelTest, PerKindLookSoundHungerAndSight) {
    // The fields are pointers to members, so a row names a slot of gfx or sfx and the handle in it
    // is looked up only when compared.
    struct Case {
        int kind, mode, hunger, mealCap;
        Sprite Graphics::*floor;
        Sprite Graphics::*barrier;
        Sprite Graphics::*passage;
        Sprite Graphics::*wall;
        Sprite Graphics::*tool;
        Sound Sounds::*music;
        Sound Sounds::*toolSound;
        const SightMask* mask;
    };
    // Survival raises the hunger chance by 3 on Island and Forest, such as 32 to 35, and by 4 in
    // Cellar and Crypt, 40 to 44. The meal cap and the rest of a row do not change with the mode.
    const Case cases[] = {
        {Island, Casual, 32, 41, &Graphics::sand, &Graphics::grave, &Graphics::holeSand, &Graphics::palm,
         &Graphics::shovel, &Sounds::ahoiLoop, &Sounds::grab, &islandMask},
        {Forest, Casual, 25, 44, &Graphics::ground, &Graphics::grave, &Graphics::hole, &Graphics::tree,
         &Graphics::shovel, &Sounds::mysteryLoop, &Sounds::grab, &forestMask},
        {Cellar, Casual, 40, 38, &Graphics::cellarFloor, &Graphics::door, &Graphics::open, &Graphics::cellarWall,
         &Graphics::key, &Sounds::dungeonLoop, &Sounds::key, &dungeonMask},
        {Crypt, Casual, 40, 38, &Graphics::cryptFloor, &Graphics::door, &Graphics::open, &Graphics::cryptWall,
         &Graphics::key, &Sounds::dungeonLoop, &Sounds::key, &dungeonMask},
        {Island, Survival, 35, 41, &Graphics::sand, &Graphics::grave, &Graphics::holeSand, &Graphics::palm,
         &Graphics::shovel, &Sounds::ahoiLoop, &Sounds::grab, &islandMask},
        {Forest, Survival, 28, 44, &Graphics::ground, &Graphics::grave, &Graphics::hole, &Graphics::tree,
         &Graphics::shovel, &Sounds::mysteryLoop, &Sounds::grab, &forestMask},
        {Cellar, Survival, 44, 38, &Graphics::cellarFloor, &Graphics::door, &Graphics::open, &Graphics::cellarWall,
         &Graphics::key, &Sounds::dungeonLoop, &Sounds::key, &dungeonMask},
        {Crypt, Survival, 44, 38, &Graphics::cryptFloor, &Graphics::door, &Graphics::open, &Graphics::cryptWall,
         &Graphics::key, &Sounds::dungeonLoop, &Sounds::key, &dungeonMask},
    };
    for (const Case& c : cases) {
        makeLevel();
        hp->sounds.clear();
        game.levelKind = c.kind;
        game.playMode = c.mode;
        // Starts from values other than 0, so the check further down proves that enterLevel resets
        // them.
        game.shakeMs = game.hurtFlashMs = game.wiggleMs = 99;
        game.shakeX = game.shakeY = 3;
        enterLevel();
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " mode " << c.mode);
        EXPECT_EQ(game.hungerChance, c.hunger);
        EXPECT_EQ(game.mealDropCap, c.mealCap);
        EXPECT_EQ(game.floorSprite, gfx.*c.floor);
        EXPECT_EQ(tileSprites[Barrier], gfx.*c.barrier);
        EXPECT_EQ(tileSprites[Passage], gfx.*c.passage);
        EXPECT_EQ(tileSprites[WallSlot], gfx.*c.wall);
        EXPECT_EQ(tileSprites[Tool], gfx.*c.tool);
        EXPECT_EQ(game.currentMusic, sfx.*c.music);
        EXPECT_EQ(game.toolSound, sfx.*c.toolSound);
        EXPECT_EQ(sightMask, *c.mask);
        EXPECT_EQ(game.musicVolume, 33);
        // The music is stopped, then restarted looped at 33.
        ASSERT_GE(hp->sounds.size(), 2u);
        auto looped = std::find_if(hp->sounds.begin(), hp->sounds.end(),
                                   [](const SoundCall& s) { return s.op == SoundOp::Looped; });
        ASSERT_NE(looped, hp->sounds.end());
        EXPECT_EQ(looped->sound, sfx.*c.music);
        EXPECT_EQ(looped->volume, 33);
        // Makes sure there is a call before the looped one, as the next line steps back to it.
        ASSERT_NE(looped, hp->sounds.begin());
        EXPECT_EQ((looped - 1)->op, SoundOp::Stop);
        EXPECT_EQ(game.shakeMs + game.hurtFlashMs + game.wiggleMs + game.shakeX + game.shakeY, 0);
        EXPECT_EQ(game.player, &entities.front());
        EXPECT_EQ(game.player->marked, 1);
        EXPECT_EQ(seenGrid[1][2], 1); // marked seen around the start
    }
}

TEST_F(EnterLevelTest, BuriedAndDugPilesBecomeDigSitesAndEverythingBlockingIsBlocked) {
    // Two piles that differ only in marked: the marked one must become a blocking Barrier with
    // marked back at 0 and its layer kept, the other must stay a TreasurePile.
    Entity& buried = add(TreasurePile, 3, 2, 0, 1, 1);
    Entity& loose = add(TreasurePile, 4, 2, 0, 1, 0);
    game.levelKind = Island;
    enterLevel();
    EXPECT_EQ(buried.kind, Barrier);
    EXPECT_EQ(buried.blocking, 1);
    EXPECT_EQ(buried.marked, 0);
    EXPECT_EQ(buried.layer, 1);
    EXPECT_EQ(loose.kind, TreasurePile);
    struct Cell {
        int x, y, blocked;
    };
    // Blocked are the barrier on the exit, the converted pile, the foe, and two cells that are not
    // floor. Free are the cells of the player and the loose pile, and bare corridor.
    for (Cell c : {Cell{7, 2, 1}, Cell{3, 2, 1}, Cell{5, 2, 1}, Cell{1, 2, 0}, Cell{4, 2, 0}, Cell{2, 2, 0},
                   Cell{0, 0, 1}, Cell{2, 3, 1}})
        EXPECT_EQ(blockGrid[c.x][c.y], c.blocked) << c.x << "," << c.y;
}

TEST_F(EnterLevelTest, ArrivalLossesFollowTheDraws) {
    struct Case {
        int kind;
        int sword, shield;
    };
    for (uint64_t seed = 1; seed <= 40; ++seed)
        for (Case c : {Case{Forest, 1, 1}, Case{Forest, 1, 0}, Case{Forest, 0, 1}, Case{Cellar, 1, 1},
                       Case{Crypt, 1, 1}, Case{Cellar, 0, 1}}) {
            makeLevel();
            hp->sounds.clear();
            game.levelKind = c.kind;
            game.hasSword = c.sword;
            game.hasShield = c.shield;
            seedRandom(seed);
            // Repeats the draws enterLevel is expected to make, then seeds again so that it gets
            // the same numbers. This holds only while its first two draws are these two, in this
            // order and range; another draw before them would break the prediction.
            int r1 = randRange(1, 100), r2 = randRange(1, 100);
            seedRandom(seed);
            enterLevel();
            bool loseSword, loseShield;
            if (c.kind == Forest) {
                // In a Forest r1 decides whether something is lost, at 45 to 100, and at most one
                // item goes.
                bool lose = r1 >= 45;
                // r2 matters only when both are carried: up to 50 takes the sword, above that the
                // shield. With r1 = 70 and r2 = 51 the shield is lost. With one item, that item is
                // picked.
                bool swordPicked = c.sword && c.shield ? r2 <= 50 : c.sword;
                loseSword = lose && swordPicked;
                loseShield = lose && !swordPicked;
            } else {
                // In Cellar and Crypt each item has its own draw and is lost at 25 or more, so
                // both can go at once: r1 = 60 and r2 = 10 costs the sword but not the shield. r2
                // belongs to the shield even when no sword is carried.
                loseSword = c.sword && r1 >= 25;
                loseShield = c.shield && r2 >= 25;
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << " kind " << c.kind);
            EXPECT_EQ(game.hasSword, c.sword && !loseSword);
            EXPECT_EQ(game.hasShield, c.shield && !loseShield);
            EXPECT_EQ(count(SoundOp::Play, sfx.shatter), loseSword ? 1 : 0);
            EXPECT_EQ(count(SoundOp::Play, sfx.rip), loseShield ? 1 : 0);
            // Losing both items still shows a single text.
            EXPECT_EQ(textsShown(), loseSword || loseShield ? 1 : 0);
            if (c.kind != Forest && (loseSword || loseShield)) {
                EXPECT_EQ(messageLines[4], std::string("Finally you arrive in a ") +
                                               (c.kind == Cellar ? "creepy Cellar." : "gloomy Crypt."));
            }
        }
}

// Going down the tunnel draws twice, whatever is held and lost: the draw
// after the arrival is the seed's third. Only cases that show no text, so
// nothing but the arrival draws.
TEST_F(EnterLevelTest, TheTunnelAlwaysDrawsTwice) {
    struct Case {
        int kind, sword, shield;
    };
    int checked = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed)
        for (Case c : {Case{Cellar, 0, 0}, Case{Crypt, 0, 0}, Case{Cellar, 1, 0}, Case{Crypt, 0, 1}}) {
            seedRandom(seed);
            const int r1 = randRange(1, 100), r2 = randRange(1, 100), r3 = randRange(1, 100);
            if ((c.sword && r1 >= 25) || (c.shield && r2 >= 25) || r2 == r3) continue;
            SCOPED_TRACE(testing::Message() << "seed " << seed << " kind " << c.kind << " sword " << c.sword);
            makeLevel();
            game.levelKind = c.kind;
            game.hasSword = c.sword;
            game.hasShield = c.shield;
            seedRandom(seed);
            enterLevel();
            EXPECT_EQ(textsShown(), 0);
            EXPECT_EQ(randRange(1, 100), r3);
            ++checked;
        }
    EXPECT_GT(checked, 100);
}

TEST_F(EnterLevelTest, NoLossWithoutEquipmentOnAnIslandOrOnAResumedLevel) {
    struct Case {
        int kind, sword, shield, playerMarked;
    };
    for (Case c : {Case{Forest, 0, 0, 0}, Case{Cellar, 0, 0, 0}, Case{Island, 1, 1, 0}, Case{Forest, 1, 1, 1},
                   Case{Cellar, 1, 1, 1}, Case{Crypt, 1, 1, 1}})
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            makeLevel();
            hp->sounds.clear();
            // A marked player stands for a resumed level: enterLevel marks him on arrival, so
            // finding him marked already means the losses were dealt with before.
            entities.front().marked = c.playerMarked;
            game.levelKind = c.kind;
            game.hasSword = c.sword;
            game.hasShield = c.shield;
            seedRandom(seed);
            enterLevel();
            EXPECT_EQ(game.hasSword, c.sword);
            EXPECT_EQ(game.hasShield, c.shield);
            EXPECT_EQ(textsShown(), 0);
        }
}

// The record's 700 beats the stored best of 500, so bestScore must rise to it, while writing the
// name must leave the record's score alone.
TEST_F(EnterLevelTest, NameGoesIntoTheCurrentRecordAndTheBestScoreIsRefreshed) {
    game.playerName = "Anne";
    currentRecord->score = 700;
    game.bestScore = 500;
    game.levelKind = Island;
    enterLevel();
    EXPECT_EQ(currentRecord->name, "Anne");
    EXPECT_EQ(currentRecord->score, 700);
    EXPECT_EQ(game.bestScore, 700);
}

} // namespace sw::test
