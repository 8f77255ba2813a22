#include "tests/play_support.h"

#include "platform/random.h"
#include "play/bump.h"

namespace sw::test {

// The Player starts at (4, 4), a Foe or dig site goes to (5, 4), and (8, 8) is the exit.
class BumpTest : public PlayTest {
protected:
    // A Foe right of the Player, at (5, 4).
    EntityList::iterator foeRight() {
        add(Foe, 5, 4);
        // Relies on add() appending, so the last entity is the new Foe.
        return std::prev(entities.end());
    }

    // The dice of one fight against a fresh Foe, with the brawl's draw r; the
    // Player stands on the Foe's cell as the brawl leaves it.
    bool fight(int r) {
        auto foe = foeRight();
        game.player->x = 5;
        // The 4, 4 is the cell a beaten Player is put back on. The result is true only when the
        // fight took the last life, not when it was won.
        return resolveFight(foe, r, 4, 4);
    }

    // The state a fight starts from; every loop of seeds resets to it.
    void freshFight(uint64_t seed) {
        makeRoom();
        hp->clearLogs();
        // Seeded after the room is built, so nothing done in makeRoom() can shift the fight's
        // draws.
        seedRandom(seed);
        game.lives = 3;
        game.energy = 200;
        game.foesBeaten = 0;
    }
};

TEST_F(BumpTest, SwordAlwaysWinsYetWoundsStillCome) {
    int wounded = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        freshFight(seed);
        game.hasSword = 1;
        game.hasShield = 0;
        // With no luck and a losing draw, only the Sword is left to win the fight.
        game.luckReserve[Casual] = 0;
        fight(100); // a brawl draw that would lose
        ASSERT_EQ(game.foesBeaten, 1) << seed;
        ASSERT_EQ(game.player->x, 5);
        if (game.lives == 2) {
            ++wounded;
            // A wounded winner with lives left hears the crunch, not the bite.
            EXPECT_EQ(played(sfx.bite), 0);
            EXPECT_EQ(game.hurtFlashMs, 1);
        }
        EXPECT_TRUE(playedAt(sfx.crunch, SoundOp::Voice, 75));
    }
    // A wound draw above 52 of 100 costs a life, so about 96 of the 200 fights should wound.
    EXPECT_GT(wounded, 60);
    EXPECT_LT(wounded, 140);
}

TEST_F(BumpTest, ShieldNeverLosesALifeButMayBreak) {
    int broken = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        freshFight(seed);
        game.hasShield = 1;
        game.luckReserve[Casual] = 0;
        fight(100);
        ASSERT_EQ(game.lives, 3) << seed;
        if (game.hasShield == 0) {
            ++broken;
            EXPECT_EQ(played(sfx.rip), 1);
        }
    }
    EXPECT_GT(broken, 60);
    EXPECT_LT(broken, 140);
}

TEST_F(BumpTest, LastLifeLostEndsTheFightAtOnce) {
    bool died = false;
    // Stops at the first fatal seed, so the checks below see the state that fight left behind.
    for (uint64_t seed = 1; seed <= 50 && !died; ++seed) {
        freshFight(seed);
        game.lives = 1;
        game.hasSword = 1;
        game.hasTorch = 1;
        // Both lie on the cell the Player is put back on; the checks below expect them to be gone.
        add(Doubloon, 4, 4);
        add(Splat, 4, 4);
        died = fight(1);
    }
    ASSERT_TRUE(died) << "no seed of 50 wounded the Player";
    EXPECT_EQ(game.lives, 0);
    EXPECT_EQ(game.player->x, 4);
    EXPECT_EQ(game.player->y, 4);
    // Neither the Sword nor the winning draw of 1 counts once the last life is gone: the Foe stays
    // and no win is tallied.
    EXPECT_EQ(countAt(Foe, 5, 4), 1);
    EXPECT_EQ(countAt(Doubloon, 4, 4) + countAt(Splat, 4, 4), 0);
    EXPECT_EQ(countAt(Player, 4, 4), 1);
    // Death comes before the costs of a lost fight, so energy, Sword and Torch are untouched.
    EXPECT_EQ(game.energy, 200);
    EXPECT_EQ(game.hasSword, 1);
    EXPECT_EQ(game.hasTorch, 1);
    EXPECT_EQ(game.foesBeaten, 0);
    EXPECT_EQ(played(sfx.bite), 1);
}

TEST_F(BumpTest, LuckReserveFallsByOneAndStaysInRange) {
    struct Case {
        int before, after;
    };
    // The edges of the range: an empty reserve must not fall below 0, and the full 101 loses one
    // like any other.
    for (const Case c : {Case{0, 0}, Case{101, 100}, Case{50, 49}}) {
        freshFight(7);
        game.luckReserve[Casual] = c.before;
        fight(50);
        EXPECT_EQ(game.luckReserve[Casual], c.after) << c.before;
    }
}

TEST_F(BumpTest, FullLuckAlwaysWinsAndNoLuckNeedsTheBrawl) {
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        freshFight(seed);
        game.hasShield = 1; // no wounds
        // The reserve falls before it is compared: 101 becomes 100, and no luck draw from 1 to 100
        // is above that.
        game.luckReserve[Casual] = 101;
        fight(100);
        ASSERT_EQ(game.foesBeaten, 1) << seed;

        freshFight(seed);
        game.hasShield = 1;
        game.luckReserve[Casual] = 0;
        fight(56); // above 55: lost without luck
        ASSERT_EQ(game.foesBeaten, 0) << seed;
        ASSERT_EQ(game.player->x, 4) << "a lost fight puts the Player back";
        // The loss is one draw of 1 to 6 plus one of 0 to 6, hence 1 to 12 points.
        ASSERT_GE(game.energy, 200 - 12);
        ASSERT_LE(game.energy, 200 - 1);
    }
}

TEST_F(BumpTest, BrawlDrawDecidesAgainstTheModesThreshold) {
    struct Case {
        int mode, r;
        bool won;
    };
    // The last winning and first losing draw of each mode: Casual wins up to 55, Survival up to
    // 54.
    const Case cases[] = {{Casual, 55, true}, {Casual, 56, false}, {Survival, 54, true}, {Survival, 55, false}};
    for (const Case& c : cases) {
        freshFight(3);
        game.playMode = c.mode;
        game.hasShield = 1;
        // Both modes' reserves are emptied, so luck cannot win the fight whichever mode is played.
        game.luckReserve = {0, 0};
        fight(c.r);
        EXPECT_EQ(game.foesBeaten, c.won ? 1 : 0) << "mode " << c.mode << " r " << c.r;
    }
}

TEST_F(BumpTest, AWonFightLeavesTwoSplatsAtMostOneDropAndScores) {
    int hearts = 0, meals = 0;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        freshFight(seed);
        game.hasShield = 1;
        game.hasSword = 1;
        game.levelNumber = 3;
        game.steps = 9;
        const int score = currentRecord->score;
        fight(1);
        ASSERT_EQ(countAt(Foe, 5, 4), 0);
        // The tally is not reset between rounds and each round wins once, so it equals the seed.
        ASSERT_EQ(game.lifetimeTally[1], static_cast<int>(seed));
        // A beaten Foe scores five times the level: 3 * 5 = 15.
        ASSERT_EQ(currentRecord->score, score + 15);
        std::vector<const Entity*> splats;
        for (const Entity& e : entities)
            if (e.kind == Splat) splats.push_back(&e);
        ASSERT_EQ(splats.size(), 2u);
        for (const Entity* s : splats) {
            EXPECT_EQ(s->x, 5);
            // Splats are stamped with the step under way, one past the 9 steps already counted.
            EXPECT_EQ(s->bornStep, 10);
            EXPECT_GE(s->opacity, 65);
            EXPECT_LE(s->opacity, 85);
            EXPECT_GE(s->lifetime, 100);
            EXPECT_LE(s->lifetime, 200);
        }
        EXPECT_GT(std::abs(splats[0]->angle - splats[1]->angle), 10);
        const int h = countAt(Heart, 5, 4), m = countAt(Meal, 5, 4);
        ASSERT_LE(h + m, 1) << "one draw never drops both";
        hearts += h;
        meals += m;
    }
    // 4 % and 37 % of 300 fights.
    EXPECT_GT(hearts, 2);
    EXPECT_LT(hearts, 30);
    // The expected counts are about 12 Hearts and 111 Meals; the bounds leave room for chance on
    // both sides.
    EXPECT_GT(meals, 80);
    EXPECT_LT(meals, 150);
}

// Replays depend on the order of a fight's draws: the same seed replayed by
// hand in that order must give the same outcome.
TEST_F(BumpTest, AFightDrawsInItsOrder) {
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        seedRandom(seed);
        const int wound = randRange(1, 100);
        // Declarators in one statement are initialised left to right, so these draws have a fixed
        // order. As arguments of a single call they would not.
        const int opacity1 = randRange(65, 85), lifetime1 = randRange(100, 200), angle1 = rand(359);
        const int opacity2 = randRange(65, 85), lifetime2 = randRange(100, 200);
        // Redraws use up dice too. After a first angle of 40, a 47 is drawn again and a 51 is
        // kept.
        int angle2 = rand(359);
        while (std::abs(angle2 - angle1) <= 10) angle2 = rand(359);
        const int drop = randRange(1, 100);
        // One draw past the fight's last, kept to show where the dice stand afterwards.
        const int next = randRange(1, 100000);

        // Seeds again with the same value, so the fight starts from the first draw replayed above.
        freshFight(seed);
        game.luckReserve[Casual] = 0;
        fight(1); // won by the brawl: no luck draw
        ASSERT_EQ(game.lives, wound > 52 ? 2 : 3) << seed;
        std::vector<const Entity*> splats;
        for (const Entity& e : entities)
            if (e.kind == Splat) splats.push_back(&e);
        ASSERT_EQ(splats.size(), 2u);
        EXPECT_EQ(splats[0]->opacity, opacity1);
        EXPECT_EQ(splats[0]->lifetime, lifetime1);
        EXPECT_EQ(splats[0]->angle, angle1);
        EXPECT_EQ(splats[1]->opacity, opacity2);
        EXPECT_EQ(splats[1]->lifetime, lifetime2);
        EXPECT_EQ(splats[1]->angle, angle2);
        EXPECT_EQ(count(Heart), drop <= 4 ? 1 : 0);
        // One draw decides both drops: 1 to 4 is a Heart, 5 up to mealDropCap a Meal, and anything
        // higher nothing.
        EXPECT_EQ(count(Meal), drop >= 5 && drop <= game.mealDropCap ? 1 : 0);
        EXPECT_EQ(randRange(1, 100000), next) << "no draw more, none fewer";
    }
}

TEST_F(BumpTest, ALostFightDrawsLuckThenWoundThenTheLoss) {
    int lost = 0;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        seedRandom(seed);
        // Luck is drawn before the wound here because the reserve is not empty; the test above has
        // none and starts with the wound.
        const int luck = randRange(1, 100);
        const int wound = randRange(1, 100);
        const int hit = randRange(1, 6), graze = randRange(0, 6);
        const int next = randRange(1, 100000);

        freshFight(seed);
        game.luckReserve[Casual] = 21; // 20 after the fight's decrement
        fight(100);
        ASSERT_EQ(game.foesBeaten, luck <= 20 ? 1 : 0) << seed;
        if (luck <= 20) continue; // a win draws on as the test above shows
        ++lost;
        EXPECT_EQ(game.lives, wound > 52 ? 2 : 3) << seed;
        // Both parts of the loss come off the 200 set by freshFight(): a hit of 4 and a graze of 3
        // leave 193.
        EXPECT_EQ(game.energy, 200 - hit - graze) << seed;
        EXPECT_EQ(randRange(1, 100000), next) << "no Sword or Torch draw without them";
    }
    // Luck wins about one fight in five, so some 24 of 30 should be lost. This keeps the loop from
    // passing on wins alone.
    EXPECT_GT(lost, 10);
}

TEST_F(BumpTest, BarrierWithoutTheToolOnlyShowsTheMessage) {
    struct Case {
        int kind;
        const char* line;
    };
    for (const Case c : {Case{Island, "Go find a Shovel."}, Case{Crypt, "be openend without a Key."}}) {
        makeRoom();
        game.levelKind = c.kind;
        add(Barrier, 5, 4);
        hp->clearLogs();
        for (int times = 1; times <= 2; ++times) {
            bump(5, 4);
            // The logs are cleared only before the loop, so the count shows that the second bump
            // is answered like the first.
            EXPECT_EQ(played(sfx.hurt), times);
        }
        EXPECT_TRUE(shown(c.line));
        EXPECT_EQ(countAt(Barrier, 5, 4), 1);
        EXPECT_EQ(blockGrid[5][4], 1);
        EXPECT_EQ(game.player->x, 4);
        EXPECT_EQ(game.energy, 250);
    }
}

TEST_F(BumpTest, DugExitIsAlwaysThePassage) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        makeRoom();
        seedRandom(seed);
        game.hasTool = 1;
        game.player->x = 8;
        game.player->y = 7;
        add(Barrier, 8, 8);
        hp->clearLogs();
        bump(8, 8);
        // Other dig sites often yield a pile or nothing, so 40 Passages in a row show that the
        // exit does not roll for its find.
        ASSERT_EQ(countAt(Passage, 8, 8), 1) << seed;
        // Just the Player and the Passage: the Barrier is gone and no treasure came with it.
        ASSERT_EQ(entities.size(), 2u);
        const Entity* p = find(Passage);
        EXPECT_EQ(p->layer, 2);
        EXPECT_EQ(p->marked, 1);
        EXPECT_EQ(blockGrid[8][8], 0);
        EXPECT_EQ(played(sfx.empty), 0);
    }
}

TEST_F(BumpTest, DigSitesYieldMostlyPilesSometimesNothing) {
    int piles = 0, empty = 0, other = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        makeRoom();
        seedRandom(seed);
        game.hasTool = 1;
        add(Barrier, 5, 4);
        bump(5, 4);
        ASSERT_EQ(blockGrid[5][4], 0);
        // Everything but the Player counts as found, so n is 0 when the dig came up empty.
        const int p = countAt(TreasurePile, 5, 4), n = static_cast<int>(entities.size()) - 1;
        if (p == 1) {
            EXPECT_EQ(find(TreasurePile)->marked, 1);
            ++piles;
        } else if (n == 0) {
            ++empty;
        } else {
            ASSERT_EQ(countAt(ArmsCache, 5, 4) + countAt(Feast, 5, 4), 1);
            ++other;
        }
    }
    // 85 %, 13.5 % and 1.5 % of 400.
    EXPECT_GT(piles, 310);
    // The expected counts are 340 piles, 54 empty digs and 6 others.
    EXPECT_GT(empty, 30);
    EXPECT_LT(empty, 80);
    EXPECT_LT(other, 20);
}

TEST_F(BumpTest, ShovelLastsAndKeysAreSpent) {
    struct Case {
        int kind;
        int toolAfter;
        // Names a field of Sounds rather than holding a sound; sfx.*(c.sound) reads it when the
        // count is checked.
        Sound Sounds::*sound;
    };
    const Case cases[] = {
        {Forest, 1, &Sounds::dig}, {Island, 1, &Sounds::dig}, {Cellar, 0, &Sounds::door}, {Crypt, 0, &Sounds::door}};
    for (const Case& c : cases) {
        makeRoom();
        hp->clearLogs();
        game.levelKind = c.kind;
        game.hasTool = 1;
        add(Barrier, 5, 4);
        add(Barrier, 8, 8); // the exit
        bump(5, 4);
        EXPECT_EQ(game.hasTool, c.toolAfter) << c.kind;
        game.player->x = 8, game.player->y = 7;
        bump(8, 8);
        // A shovel still in hand opens the exit too, leaving 0 Barriers and two sounds. A spent
        // key leaves the Barrier standing and only the first sound.
        EXPECT_EQ(countAt(Barrier, 8, 8), 1 - c.toolAfter) << c.kind;
        EXPECT_EQ(played(sfx.*(c.sound)), 1 + c.toolAfter) << c.kind;
    }
}

TEST_F(BumpTest, TheWalkGoesOnAfterADigButNotIntoWhatItAdded) {
    game.levelKind = Forest;
    game.hasTool = 1;
    add(Barrier, 5, 4);
    add(Barrier, 5, 4);
    // One bump handles everything on the cell: removing the first Barrier must neither end the
    // walk nor skip the second.
    bump(5, 4);
    EXPECT_EQ(countAt(Barrier, 5, 4), 0);
    EXPECT_EQ(played(sfx.dig), 2);
}

TEST_F(BumpTest, BrawlShowsTheCloudOverTheFoeForOverASecond) {
    // Shield and Sword fix the outcome, a win without a lost life, whatever the dice say.
    game.hasShield = 1;
    game.hasSword = 1;
    foeRight();
    hp->clearLogs();
    const int32_t start = hp->clock();
    bump(5, 4);
    // The 100 ms approach, then more than a second of brawl.
    EXPECT_GT(hp->clock() - start, 1100);

    std::vector<DrawCall> clouds;
    int inFrame = 0;
    // A Flip closes a frame, so the clouds are counted from one Flip to the next.
    for (const DrawCall& d : hp->draws) {
        if (d.op == DrawOp::Flip) {
            ASSERT_LE(inFrame, 1) << "one cloud a frame";
            inFrame = 0;
        } else if (d.op == DrawOp::Keyed && d.sprite == gfx.fight) {
            clouds.push_back(d);
            ++inFrame;
        }
    }
    ASSERT_GE(clouds.size(), 10u);
    const int foeX = 5 * tileSize + game.viewOffsetX, foeY = 4 * tileSize + game.viewOffsetY;
    bool turned = false;
    for (const DrawCall& d : clouds) {
        EXPECT_GE(d.angle, 1);
        EXPECT_LE(d.angle, 360);
        EXPECT_LE(std::abs(d.x - foeX), 10 + 5); // jitter plus a Foe's wiggle
        EXPECT_LE(std::abs(d.y - foeY), 10 + 5);
        turned = turned || d.angle != clouds.front().angle;
    }
    EXPECT_TRUE(turned);
    EXPECT_TRUE(playedAt(sfx.brawl, SoundOp::Voice, 45));
    // The Player must be visible again once the cloud is gone.
    EXPECT_EQ(game.player->hidden, 0);
    EXPECT_EQ(game.foesBeaten, 1);
}

// A close-box click during the brawl's second of animation: the fight is
// decided and counted in full, and the close is the next event any loop takes.
TEST_F(BumpTest, ACloseDuringTheBrawlIsKeptForTheNextEventTake) {
    game.hasShield = 1;
    game.hasSword = 1;
    game.luckReserve[Casual] = 50;
    const int32_t tally = game.lifetimeTally[1];
    foeRight();
    hp->clearLogs();
    bool sent = false;
    hp->onFlip = [&](int) {
        if (sent) return;
        for (const DrawCall& d : hp->draws)
            if (d.op == DrawOp::Keyed && d.sprite == gfx.fight) {
                hp->pushEvent(WindowEvent::CloseWindow);
                sent = true;
                return;
            }
    };
    bump(5, 4);
    hp->onFlip = nullptr;
    ASSERT_TRUE(sent) << "no brawl frame";
    EXPECT_EQ(game.foesBeaten, 1);
    EXPECT_EQ(game.lifetimeTally[1], tally + 1);
    EXPECT_EQ(game.luckReserve[Casual], 49);
    EXPECT_EQ(count(Foe), 0);
    EXPECT_EQ(count(Splat), 2);
    EXPECT_EQ(hp->nextEvent(16), WindowEvent::CloseWindow);
    EXPECT_EQ(hp->nextEvent(16), WindowEvent::None) << "handed back once";
}

} // namespace sw::test
