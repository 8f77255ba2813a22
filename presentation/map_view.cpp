// The 9 x 9 view round the Player: floor, walls, entities in drawing order,
// sight and fog; and which cells have been seen.
#include "presentation/map_view.h"

#include "levels/world_model.h"
#include "levels/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace sw {

std::vector<PlacedEntity> entitiesInView;

namespace {

// The window of cells around the Player, clamped to the map and to the grids
// actually allocated, so a stray position can never index outside them.
struct ViewWindow {
    int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

ViewWindow viewWindow(const Entity& p) {
    ViewWindow w;
    const int32_t maxX = std::min(game.mapMaxX, floorGrid.columns() - 1);
    const int32_t maxY = std::min(game.mapMaxY, floorGrid.rows() - 1);
    if (maxX < 0 || maxY < 0) return w;
    w.x0 = clamp(p.x - viewRadius, 0, maxX);
    w.x1 = clamp(p.x + viewRadius, 0, maxX);
    w.y0 = clamp(p.y - viewRadius, 0, maxY);
    w.y1 = clamp(p.y + viewRadius, 0, maxY);
    return w;
}

// Mask value of a window cell; 5 (never) for cells outside the 9 x 9 square,
// which only a Player standing off the map can produce.
int32_t maskAt(const Entity& p, int32_t x, int32_t y) {
    const int32_t col = x - p.x + viewRadius;
    const int32_t row = y - p.y + viewRadius;
    if (col < 0 || col >= viewSize || row < 0 || row >= viewSize) return 5;
    return sightMask[col][row];
}

bool maskDraws(int32_t mask) { return mask <= 3 || (mask == 4 && game.hasTorch != 0); }

constexpr int fogOpacity[viewRadius + 1] = {50, 90, 140, 200, 255};

} // namespace

int32_t ringDistance(int32_t x, int32_t y) {
    if (game.player == nullptr) return 0;
    return std::max(std::abs(game.player->x - x), std::abs(game.player->y - y));
}

void markSeen() {
    if (game.player == nullptr) return;
    const Entity& p = *game.player;
    const ViewWindow w = viewWindow(p);
    for (int32_t x = w.x0; x <= w.x1; ++x)
        for (int32_t y = w.y0; y <= w.y1; ++y) {
            const int32_t mask = maskAt(p, x, y);
            if (mask == 1 || (mask == 2 && game.hasTorch != 0)) seenGrid[x][y] = 1;
        }
}

void drawMap() {
    if (game.player == nullptr) return;
    Platform& pf = platform();
    const Entity& p = *game.player;
    game.viewOffsetX = (viewRadius - p.x) * tileSize;
    game.viewOffsetY = (viewRadius - p.y) * tileSize;
    const int32_t baseX = game.viewOffsetX + game.shakeX;
    const int32_t baseY = game.viewOffsetY + game.shakeY;
    const ViewWindow w = viewWindow(p);

    // 1. Floor and walls.
    const Sprite wallSprite = tileSprites[WallSlot];
    for (int32_t x = w.x0; x <= w.x1; ++x)
        for (int32_t y = w.y0; y <= w.y1; ++y) {
            if (!maskDraws(maskAt(p, x, y)) || seenGrid[x][y] == 0) continue;
            const bool wall = wallGrid[x][y] != 0;
            if (floorGrid[x][y] != 1 && !wall) continue;
            pf.drawOpaque(game.floorSprite, x * tileSize + baseX, y * tileSize + baseY);
            if (wall) pf.drawKeyed(wallSprite, x * tileSize + baseX, y * tileSize + baseY, 255);
        }

    // 2. Entities, all layers of one cell before the next cell. Walking the
    // whole list for every cell and layer would draw the same; instead the
    // list is walked once and what stands in the window is put in drawing
    // order (cell, then layer, then list order by a stable insertion).
    entitiesInView.clear();
    const int32_t rows = w.y1 - w.y0 + 1;
    for (const Entity& e : entities) {
        if (e.kind == Player || e.hidden != 0 || e.layer > 2) continue;
        if (e.x < w.x0 || e.x > w.x1 || e.y < w.y0 || e.y > w.y1) continue;
        if (seenGrid[e.x][e.y] == 0 || !maskDraws(maskAt(p, e.x, e.y))) continue;
        const PlacedEntity item{((e.x - w.x0) * rows + (e.y - w.y0)) * 3 + e.layer, &e};
        entitiesInView.push_back(item);
        size_t i = entitiesInView.size() - 1;
        for (; i > 0 && entitiesInView[i - 1].order > item.order; --i) entitiesInView[i] = entitiesInView[i - 1];
        entitiesInView[i] = item;
    }
    for (const PlacedEntity& item : entitiesInView) {
        const Entity& e = *item.entity;
        const Sprite s = e.kind >= 0 && e.kind < EntityKindCount ? tileSprites[e.kind] : 0;
        pf.setRotation(s, e.angle);
        pf.drawKeyed(s, e.x * tileSize + baseX + e.offsetX, e.y * tileSize + baseY + e.offsetY, e.opacity);
    }

    // 3. The Player.
    if (p.hidden == 0) {
        const int32_t cellX = p.x * tileSize + baseX;
        const int32_t cellY = p.y * tileSize + baseY;
        if (game.lives != 0 && game.energy > 0) {
            const int32_t px = cellX + p.offsetX, py = cellY + p.offsetY;
            pf.drawKeyed(tileSprites[Player], px, py, 255);
            if (game.hasSword != 0) pf.drawKeyed(gfx.hasSword, px, py, 255);
            if (game.hasShield != 0) pf.drawKeyed(gfx.hasShield, px, py, 255);
        } else if (game.lives != 0) {
            pf.drawKeyed(gfx.starved, cellX, cellY, 255);
        } else {
            pf.drawKeyed(gfx.dead, cellX, cellY, 255);
        }
    }

    // 4. Fog by ring, thinner with the Torch, and the hurt or hunger overlay.
    const int fogLess = game.hasTorch != 0 ? 50 : 0;
    const Sprite overlay = (game.lives == 0 || game.energy > 0) ? gfx.damage : gfx.hunger;
    for (int32_t x = w.x0; x <= w.x1; ++x)
        for (int32_t y = w.y0; y <= w.y1; ++y) {
            const int32_t ring = std::min(ringDistance(x, y), viewRadius);
            const int32_t sx = x * tileSize + baseX, sy = y * tileSize + baseY;
            pf.drawKeyed(gfx.fow, sx, sy, fogOpacity[ring] - fogLess);
            if (game.hurtFlashMs != 0) pf.drawKeyed(overlay, sx, sy, 50);
        }
}

} // namespace sw
