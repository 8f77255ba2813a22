/*
 * Checks how the map view turns level state into draws. Each test sets up the global grids, sight
 * mask, entities and game values, calls markSeen(), drawMap() or both, and reads the headless
 * platform's draw log. The view is a window of 9 x 9 cells, 80 px each, with the Player in the
 * middle at (320, 320). markSeen() records which cells have been discovered and drawMap() shows
 * only those, so a new cell appears only if marking runs first. Within a frame come floors and
 * walls, then entities, the Player, and last the fog with the hurt overlay.
 */
#include "tests/test_support.h"

#include "presentation/map_view.h"
#include "levels/catalogue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace sw::test {
namespace {

// A 21 x 21 open level (floor everywhere inside the border) with a sprite
// in every slot the map view uses.
class MapViewTest : public HeadlessTest {
protected:
    // The map limits are inclusive, so 20 means 21 cells a side, and they are set before
    // clearLevel(). Each slot gets a sprite of its own, which lets the tests tell from the handle
    // alone what was drawn.
    void SetUp() override {
        HeadlessTest::SetUp();
        game.mapMaxX = game.mapMaxY = 20;
        clearLevel();
        for (int x = 1; x < 20; ++x)
            for (int y = 1; y < 20; ++y) floorGrid[x][y] = 1;
        for (auto& s : tileSprites) s = hp->createSprite(80, 80);
        game.floorSprite = hp->createSprite(80, 80);
        for (Sprite* s : {&gfx.fow, &gfx.damage, &gfx.hunger, &gfx.hasSword, &gfx.hasShield, &gfx.dead, &gfx.starved})
            *s = hp->createSprite(80, 80);
        sightMask = islandMask;
        game.lives = 3;
        game.energy = 250;
        placePlayer(10, 10);
    }
    // gfx is global, so its handles are dropped here; otherwise the next test would start with
    // sprites of a platform that is gone.
    void TearDown() override {
        gfx = Graphics{};
        HeadlessTest::TearDown();
    }

    // The Player is an ordinary member of entities, and game.player points at it. Later calls of
    // addEntity() append to the same container, so the pointer depends on elements keeping their
    // address when it grows. The references returned by addEntity() depend on this too.
    void placePlayer(int x, int y) {
        Entity p;
        p.kind = Player;
        p.x = x, p.y = y;
        p.layer = 3;
        p.opacity = 255;
        entities.push_back(p);
        game.player = &entities.back();
    }
    Entity& addEntity(int32_t kind, int x, int y, uint8_t layer) {
        Entity e;
        e.kind = kind;
        e.x = x, e.y = y;
        e.layer = layer;
        e.opacity = 255;
        entities.push_back(e);
        return entities.back();
    }
    // Marks the whole map including the border, bypassing the sight mask, for tests in which
    // discovery should play no part.
    void seeAll() {
        for (int x = 0; x <= game.mapMaxX; ++x)
            for (int y = 0; y <= game.mapMaxY; ++y) seenGrid[x][y] = 1;
    }
    // Draws of one sprite, in order.
    std::vector<DrawCall> drawsOf(Sprite s) const {
        std::vector<DrawCall> out;
        for (const DrawCall& d : hp->draws)
            if ((d.op == DrawOp::Opaque || d.op == DrawOp::Keyed) && d.sprite == s) out.push_back(d);
        return out;
    }
    // Matches the exact top-left corner, so a sprite that is off by one pixel counts as not drawn.
    bool drawnAt(Sprite s, int x, int y) const {
        for (const DrawCall& d : drawsOf(s))
            if (d.x == x && d.y == y) return true;
        return false;
    }
    // Screen position of a cell with the Player at (10, 10) and no shake.
    static std::pair<int, int> cellPos(int x, int y) { return {(x - 6) * 80, (y - 6) * 80}; }
};

// The ring is the larger of the two axis distances: (8, 13) is 2 and 3 away, giving ring 3. It is
// not capped at the window's edge, as (0, 10) gives 10.
TEST_F(MapViewTest, RingDistanceIsChebyshevFromThePlayer) {
    struct Case {
        int x, y, ring;
    };
    for (Case c : {Case{10, 10, 0}, Case{11, 9, 1}, Case{14, 10, 4}, Case{8, 13, 3}, Case{6, 6, 4}, Case{0, 10, 10}})
        EXPECT_EQ(ringDistance(c.x, c.y), c.ring) << c.x << "," << c.y;
}

// Around (1, 1) the window would run from -3 to 5 and is cut to 0..5, leaving 6 x 6 cells. The
// Player stays in the middle of the screen, so cell 0 lands at (4 - 1) * 80 = 240 and cell 5 at
// 640.
TEST_F(MapViewTest, PlayerNearTheCornerGetsAClampedWindowDrawnFrom240) {
    game.player->x = 1, game.player->y = 1;
    seeAll();
    drawMap();
    EXPECT_EQ(game.viewOffsetX, 240);
    EXPECT_EQ(game.viewOffsetY, 240);
    auto fog = drawsOf(gfx.fow);
    ASSERT_EQ(fog.size(), 36u); // x and y 0..5
    EXPECT_EQ(fog.front().x, 240);
    EXPECT_EQ(fog.front().y, 240);
    EXPECT_EQ(fog.back().x, 640);
    EXPECT_EQ(fog.back().y, 640);
    for (const DrawCall& d : hp->draws) {
        EXPECT_GE(d.x, 240);
        EXPECT_GE(d.y, 240);
    }
}

// From (19, 18) the window would reach x 23 and y 22 but ends at 20, leaving 6 x 7 cells. Nothing
// has been marked as seen here: fog is drawn over undiscovered cells as well.
TEST_F(MapViewTest, WindowStopsAtTheFarEdgeOfTheMap) {
    game.player->x = 19, game.player->y = 18;
    drawMap();
    EXPECT_EQ(drawsOf(gfx.fow).size(), 42u); // x 15..20, y 14..20
}

// Whether a seen floor cell with a given mask value is drawn (floor and
// entities), and whether markSeen discovers it, with and without the Torch.
TEST_F(MapViewTest, MaskValuesDecideDrawingAndDiscovery) {
    addEntity(Doubloon, 12, 9, 1);
    struct Case {
        int mask;
        int torch;
        bool drawn;
        bool marked;
    };
    // The table comes down to two limits, each raised by one with the Torch. A cell is discovered
    // up to mask 1, or 2 with the Torch, and a seen cell is drawn up to mask 3, or 4 with it. Mask
    // 5 is neither discovered nor drawn.
    const Case cases[] = {
        {1, 0, true, true},  {1, 1, true, true},   {2, 0, true, false}, {2, 1, true, true},   {3, 0, true, false},
        {3, 1, true, false}, {4, 0, false, false}, {4, 1, true, false}, {5, 0, false, false}, {5, 1, false, false},
    };
    for (const Case& c : cases) {
        // The same value everywhere, so the result does not depend on which mask element belongs
        // to the tested cell.
        for (auto& col : sightMask) col.fill(c.mask);
        game.hasTorch = c.torch;
        // Starts every case with nothing seen, or a mark from the case before would pass for a new
        // one.
        seenGrid.allocate(21, 21);
        markSeen();
        EXPECT_EQ(seenGrid[12][9] == 1, c.marked) << "mask " << c.mask << " torch " << c.torch;
        // Marks the cell by hand, so that drawing is tested apart from discovery.
        seenGrid[12][9] = 1;
        hp->clearLogs();
        drawMap();
        // With the Player at (10, 10) the window starts at cell 6, so (12, 9) is at ((12 - 6) *
        // 80, (9 - 6) * 80) = (480, 240).
        auto [x, y] = cellPos(12, 9);
        EXPECT_EQ(drawnAt(game.floorSprite, x, y), c.drawn) << "mask " << c.mask << " torch " << c.torch;
        EXPECT_EQ(drawnAt(tileSprites[Doubloon], x, y), c.drawn) << "mask " << c.mask << " torch " << c.torch;
    }
}

// Cell (6, 6) is the top-left corner of the window and falls on mask element (0, 0). Even with the
// cell marked and the Torch carried, both its floor and its entity stay out.
TEST_F(MapViewTest, MaskFiveCornerIsNeverDrawnHoweverOftenSeen) {
    seeAll();
    game.hasTorch = 1;
    addEntity(Doubloon, 6, 6, 1);
    for (int i = 0; i < 3; ++i) {
        markSeen();
        drawMap();
    }
    auto [x, y] = cellPos(6, 6);
    EXPECT_FALSE(drawnAt(game.floorSprite, x, y));
    EXPECT_FALSE(drawnAt(tileSprites[Doubloon], x, y));
    EXPECT_TRUE(drawnAt(gfx.fow, x, y)); // the fog still covers it
}

// The seen mark stays set through all three steps and only the Torch changes, so the mask is
// applied anew at each draw and not just at discovery.
TEST_F(MapViewTest, SeenMaskFourCellVanishesWithoutTheTorchAndReturnsWithIt) {
    seenGrid[7][7] = 1; // mask 4 in the Island mask
    auto [x, y] = cellPos(7, 7);
    const int torch[] = {1, 0, 1};
    const bool shown[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        game.hasTorch = torch[i];
        hp->clearLogs();
        drawMap();
        EXPECT_EQ(drawnAt(game.floorSprite, x, y), shown[i]) << "step " << i;
    }
}

// Mask element (c, r) belongs to cell (6 + c, 6 + r) here, so the element (2, 2) is cell (8, 8).
// Without the Torch a mask value of 2 is too high to discover the cell but low enough to draw it.
TEST_F(MapViewTest, MarkSeenWithoutTheTorchNeverMarksRingTwoCornersButDrawsThemOnceSeen) {
    markSeen();
    // The Island mask has value 2 at (2, 2), (6, 2), (2, 6), (6, 6).
    for (auto [c, r] : {std::pair{2, 2}, {6, 2}, {2, 6}, {6, 6}}) EXPECT_EQ(seenGrid[6 + c][6 + r], 0);
    EXPECT_EQ(seenGrid[10][10], 1);
    EXPECT_EQ(seenGrid[12][11], 1); // ring 2, mask 1
    EXPECT_EQ(seenGrid[13][10], 0); // ring 3, mask 3
    // Seen from elsewhere, the ring-2 corner is shown.
    seenGrid[8][8] = 1;
    // No markSeen() before this draw; the mark set by hand is enough.
    drawMap();
    auto [x, y] = cellPos(8, 8);
    EXPECT_TRUE(drawnAt(game.floorSprite, x, y));
}

// Many of these cells lie outside the window or under a high mask value, and their marks must
// survive all the same.
TEST_F(MapViewTest, MarkSeenNeverClearsACell) {
    seeAll();
    markSeen();
    for (int x = 0; x <= 20; ++x)
        for (int y = 0; y <= 20; ++y) ASSERT_EQ(seenGrid[x][y], 1);
}

// The coin is right beside the Player and still stays out of the first frame, because drawing does
// not discover anything by itself.
TEST_F(MapViewTest, UnseenEntityIsNotDrawnUntilMarkSeenRuns) {
    Entity& coin = addEntity(Doubloon, 11, 10, 1);
    drawMap();
    EXPECT_TRUE(drawsOf(tileSprites[Doubloon]).empty());
    markSeen();
    hp->clearLogs();
    drawMap();
    auto [x, y] = cellPos(coin.x, coin.y);
    EXPECT_TRUE(drawnAt(tileSprites[Doubloon], x, y));
}

// A wall cell has no carved floor, yet the floor sprite is drawn under it, since the wall is a
// keyed overlay that lets it show through. A solid cell without a wall gets neither.
TEST_F(MapViewTest, FloorThenWallOverlayAndUncarvedCellsStayBlack) {
    seeAll();
    wallGrid[11][10] = 1;
    floorGrid[11][10] = 0; // a wall stands on a solid cell
    floorGrid[9][10] = 0;  // solid, no wall
    drawMap();
    auto [wx, wy] = cellPos(11, 10);
    std::vector<Sprite> atWall;
    for (const DrawCall& d : hp->draws)
        if (d.x == wx && d.y == wy && d.sprite != gfx.fow) atWall.push_back(d.sprite);
    // Comparing the full list pins the order as well: drawn the other way round, the opaque floor
    // would cover the wall.
    EXPECT_EQ(atWall, (std::vector<Sprite>{game.floorSprite, tileSprites[WallSlot]}));
    EXPECT_EQ(drawsOf(game.floorSprite).front().op, DrawOp::Opaque);
    EXPECT_EQ(drawsOf(tileSprites[WallSlot]).front().op, DrawOp::Keyed);
    auto [sx, sy] = cellPos(9, 10);
    EXPECT_FALSE(drawnAt(game.floorSprite, sx, sy));
}

// One cell for each ring from 0 to 4. The fog thickens from 50 to 255 with distance, and the Torch
// takes 50 off in every ring, for example 140 - 50 = 90 in ring 2.
TEST_F(MapViewTest, FogOpacityByRingWithAndWithoutTheTorch) {
    struct Case {
        int torch;
        int x, y;
        int opacity;
    };
    const Case cases[] = {
        {0, 10, 10, 50}, {0, 11, 10, 90}, {0, 12, 8, 140}, {0, 7, 10, 200}, {0, 14, 14, 255},
        {1, 10, 10, 0},  {1, 9, 11, 40},  {1, 8, 12, 90},  {1, 13, 7, 150}, {1, 6, 9, 205},
    };
    for (const Case& c : cases) {
        game.hasTorch = c.torch;
        hp->clearLogs();
        drawMap();
        auto [x, y] = cellPos(c.x, c.y);
        // -1 stands for no fog draw at all. Under the Torch the Player's own cell must still log a
        // draw with opacity 0, which this keeps apart from a missing one.
        int found = -1;
        for (const DrawCall& d : drawsOf(gfx.fow))
            if (d.x == x && d.y == y) found = d.opacity;
        EXPECT_EQ(found, c.opacity) << c.x << "," << c.y << " torch " << c.torch;
    }
}

TEST_F(MapViewTest, HurtOverlayIsDamageOrHungerOverEveryWindowCell) {
    struct Case {
        int hurt;
        int lives;
        float energy;
        int which;
    }; // 0 none, 1 damage, 2 hunger
    // Hunger is shown only when energy is 0 while lives remain; with no lives left the overlay is
    // damage, even at energy 0. Without a running flash there is none.
    const Case cases[] = {{0, 3, 100, 0}, {1, 3, 100, 1}, {1, 0, 100, 1}, {1, 0, 0, 1}, {1, 1, 0, 2}};
    for (const Case& c : cases) {
        game.hurtFlashMs = c.hurt;
        game.lives = c.lives;
        game.energy = c.energy;
        hp->clearLogs();
        drawMap();
        auto damage = drawsOf(gfx.damage), hunger = drawsOf(gfx.hunger);
        // 81 is the full 9 x 9 window. No cell has been marked as seen, so the overlay does not
        // depend on discovery.
        EXPECT_EQ(damage.size(), c.which == 1 ? 81u : 0u) << "case lives " << c.lives << " energy " << c.energy;
        EXPECT_EQ(hunger.size(), c.which == 2 ? 81u : 0u) << "case lives " << c.lives << " energy " << c.energy;
        for (const auto& d : c.which == 1 ? damage : hunger) EXPECT_EQ(d.opacity, 50);
    }
}

TEST_F(MapViewTest, FogAndOverlayAlternateCellByCellAfterEverythingElse) {
    seeAll();
    game.hurtFlashMs = 1;
    drawMap();
    auto firstFog = std::find_if(hp->draws.begin(), hp->draws.end(),
                                 [](const DrawCall& d) { return d.sprite == gfx.fow; });
    ASSERT_NE(firstFog, hp->draws.end());
    const size_t fogStart = static_cast<size_t>(firstFog - hp->draws.begin());
    // 81 cells with two draws each. As the count runs to the end of the log, nothing may be drawn
    // after the fog and overlay.
    ASSERT_EQ(hp->draws.size() - fogStart, 162u);
    for (size_t i = fogStart; i < hp->draws.size(); i += 2) {
        const size_t cell = (i - fogStart) / 2;
        // Cells go column by column, from top to bottom within a column. Pair 10 has 10 / 9 = 1
        // and 10 % 9 = 1, which is cell (7, 7).
        auto [x, y] = cellPos(6 + static_cast<int>(cell / 9), 6 + static_cast<int>(cell % 9));
        EXPECT_EQ(hp->draws[i].sprite, gfx.fow);
        EXPECT_EQ(hp->draws[i + 1].sprite, gfx.damage);
        EXPECT_EQ(hp->draws[i].x, x);
        EXPECT_EQ(hp->draws[i].y, y);
        EXPECT_EQ(hp->draws[i + 1].x, x);
    }
}

TEST_F(MapViewTest, PlayerLooks) {
    struct Case {
        int lives;
        float energy;
        int sword, shield;
        int hidden;
        // Pointers to members, because the table names a slot and the handle in it is looked up in
        // gfx only when the case runs.
        std::vector<Sprite Graphics::*> extras; // after the Player sprite
        Sprite Graphics::*alone;                // drawn instead of the Player, or null
    };
    // Being dead takes priority over starving, and either look replaces the Player together with
    // sword and shield. Hiding the Player removes the equipment too.
    const Case cases[] = {
        {3, 100, 0, 0, 0, {}, nullptr},
        {3, 100, 1, 1, 0, {&Graphics::hasSword, &Graphics::hasShield}, nullptr},
        {3, 100, 0, 1, 0, {&Graphics::hasShield}, nullptr},
        {3, 0, 1, 1, 0, {}, &Graphics::starved},
        {0, 100, 1, 1, 0, {}, &Graphics::dead},
        {0, 0, 1, 1, 0, {}, &Graphics::dead},
        {3, 100, 1, 1, 1, {}, nullptr},
    };
    // Nonzero offsets, to show which looks follow them: the normal Player and the equipment move
    // along, the dead and starved sprites stay on the cell.
    game.player->offsetX = 7;
    game.player->offsetY = -3;
    const std::vector<Sprite> looks{tileSprites[Player], gfx.hasSword, gfx.hasShield, gfx.starved, gfx.dead};
    for (const Case& c : cases) {
        game.lives = c.lives;
        game.energy = c.energy;
        game.hasSword = c.sword;
        game.hasShield = c.shield;
        game.player->hidden = static_cast<uint8_t>(c.hidden);
        hp->clearLogs();
        drawMap();
        std::vector<DrawCall> drawn;
        for (const DrawCall& d : hp->draws)
            if (std::count(looks.begin(), looks.end(), d.sprite)) drawn.push_back(d);
        std::vector<Sprite> expected;
        int ox = 0, oy = 0;
        // Hidden leaves the expected list empty, so a single draw of any of the looks fails the
        // case.
        if (c.hidden) {
        } else if (c.alone) {
            expected.push_back(gfx.*c.alone);
        } else {
            expected.push_back(tileSprites[Player]);
            for (auto m : c.extras) expected.push_back(gfx.*m);
            ox = 7, oy = -3;
        }
        std::vector<Sprite> got;
        for (const DrawCall& d : drawn) {
            got.push_back(d.sprite);
            EXPECT_EQ(d.op, DrawOp::Keyed);
            EXPECT_EQ(d.x, 320 + ox);
            EXPECT_EQ(d.y, 320 + oy);
        }
        EXPECT_EQ(got, expected) << "lives " << c.lives << " energy " << c.energy << " hidden " << c.hidden;
    }
}

TEST_F(MapViewTest, EntitiesAreDrawnCellByCellThenLayerThenListOrder) {
    seeAll();
    // In list order: b (next cell, layer 0), a2 (layer 2), a0 (layer 0), a1 (layer 1),
    // a2b (layer 2 again, after a2), and c in the cell above a, which comes first.
    Entity& b = addEntity(Foe, 11, 10, 0);
    // Added out of drawing order on purpose. Cells go by column and then by row, so c at (10, 9)
    // comes before those at (10, 10), and b at (11, 10) is last despite its layer 0 and its first
    // place in the list. Within a cell the lower layer goes first, and equal layers such as a2 and
    // a2b keep list order.
    Entity& a2 = addEntity(TreasurePile, 10, 10, 2);
    Entity& a0 = addEntity(Splat, 10, 10, 0);
    Entity& a1 = addEntity(Doubloon, 10, 10, 1);
    Entity& a2b = addEntity(Landing, 10, 10, 2);
    Entity& c = addEntity(Heart, 10, 9, 1);
    // a1 reaches over into b's cell; it is still drawn before b.
    a1.offsetX = 60;
    a2.angle = 350;
    a0.opacity = 120;
    drawMap();
    std::vector<Sprite> order;
    // Keeps the entity draws only: floors are opaque and drop out by operation, while Player, fog
    // and walls are keyed and have to be named.
    for (const DrawCall& d : hp->draws)
        if (d.op == DrawOp::Keyed && d.sprite != tileSprites[Player] && d.sprite != gfx.fow &&
            d.sprite != tileSprites[WallSlot])
            order.push_back(d.sprite);
    EXPECT_EQ(order, (std::vector<Sprite>{tileSprites[c.kind], tileSprites[a0.kind], tileSprites[a1.kind],
                                          tileSprites[a2.kind], tileSprites[a2b.kind], tileSprites[b.kind]}));
    auto one = [&](int32_t kind) { return drawsOf(tileSprites[kind]).at(0); };
    EXPECT_EQ(one(Doubloon).x, 320 + 60);
    EXPECT_EQ(one(TreasurePile).angle, 350);
    EXPECT_EQ(one(Landing).angle, 0);
    EXPECT_EQ(one(Splat).opacity, 120);
    // Entities come after every floor and before the Player.
    const auto& log = hp->draws;
    // Index of a sprite's first draw. A sprite that is missing gives the size of the log.
    auto pos = [&](Sprite s) {
        return std::find_if(log.begin(), log.end(), [&](const DrawCall& d) { return d.sprite == s; }) - log.begin();
    };
    // Searches from the back for the last floor draw. rend() - it - 1 turns the reverse iterator
    // into a forward index: in a log of 5 with the last floor at index 2 the difference is 3, and
    // less 1 it is 2.
    auto lastFloor = std::find_if(log.rbegin(), log.rend(),
                                  [&](const DrawCall& d) { return d.sprite == game.floorSprite; });
    EXPECT_LT(log.rend() - lastFloor - 1, pos(tileSprites[Heart]));
    EXPECT_LT(pos(tileSprites[Foe]), pos(tileSprites[Player]));
}

// The Player is in entities as well, so the entity pass has to skip that kind; otherwise the
// sprite would be drawn twice.
TEST_F(MapViewTest, HiddenEntitiesAndThePlayerKindAreNotDrawnAsEntities) {
    seeAll();
    addEntity(Foe, 11, 10, 2).hidden = 1;
    drawMap();
    EXPECT_TRUE(drawsOf(tileSprites[Foe]).empty());
    EXPECT_EQ(drawsOf(tileSprites[Player]).size(), 1u);
}

// The shake is added to every kind of draw, and an entity's own offset comes on top of it. The
// Foe's cell is at (480, 320), so it is drawn at 480 - 5 - 4 = 471 and 320 + 5 + 6 = 331.
TEST_F(MapViewTest, ShakeMovesEveryDrawAndEntitiesAddTheirOffsets) {
    seeAll();
    Entity& foe = addEntity(Foe, 12, 10, 2);
    foe.offsetX = -5, foe.offsetY = 5;
    game.shakeX = -4, game.shakeY = 6;
    game.hurtFlashMs = 1;
    drawMap();
    auto [fx, fy] = cellPos(12, 10);
    EXPECT_TRUE(drawnAt(tileSprites[Foe], fx - 5 - 4, fy + 5 + 6));
    EXPECT_TRUE(drawnAt(game.floorSprite, fx - 4, fy + 6));
    EXPECT_TRUE(drawnAt(gfx.fow, fx - 4, fy + 6));
    EXPECT_TRUE(drawnAt(gfx.damage, fx - 4, fy + 6));
    EXPECT_TRUE(drawnAt(tileSprites[Player], 320 - 4, 320 + 6));
    // (4 - 10) * 80 = -480, the same as without a shake.
    EXPECT_EQ(game.viewOffsetX, -480); // the shake is not part of the offset
}

// Without a Player there is no centre for the window, so not even fog is drawn.
TEST_F(MapViewTest, NoPlayerDrawsNothing) {
    game.player = nullptr;
    drawMap();
    EXPECT_TRUE(hp->draws.empty());
}

// The window around (40, -7) spans x 36..44 and y -11..-3 and shares no cell with the map. Both
// functions have to clip it before they touch the grids.
TEST_F(MapViewTest, PlayerOffTheMapDrawsOnlyInsideTheGrids) {
    // A position outside the grids (a damaged save) must not index outside them.
    game.player->x = 40, game.player->y = -7;
    seeAll();
    markSeen();
    drawMap();
    for (const DrawCall& d : hp->draws) EXPECT_NE(d.sprite, game.floorSprite);
}

} // namespace
} // namespace sw::test
