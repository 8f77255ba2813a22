#pragma once
#include "levels/world_model.h"

#include <cstdint>
#include <vector>

namespace sw {

// An entity in the view window with its drawing order (cell, then layer).
struct PlacedEntity {
    int32_t order;
    const Entity* entity;
};
// One frame's entities in drawing order; kept for its room between frames.
extern std::vector<PlacedEntity> entitiesInView;

int32_t ringDistance(int32_t x, int32_t y); // Chebyshev distance from the Player
void markSeen();
void drawMap();
} // namespace sw
