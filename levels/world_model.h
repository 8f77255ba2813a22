// The one game state: plain records, lists and grids shared by every subsystem.
#pragma once
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace sw {

enum LevelKind : int32_t { NoLevel = 0, Island = 1, Forest = 2, Cellar = 3, Crypt = 4 };
enum PlayMode : int32_t { Casual = 0, Survival = 1 };

enum EntityKind : int32_t {
    Player = 0,
    Barrier = 1,
    Passage = 2,
    WallSlot = 3, // sprite slot only
    Tool = 4,
    Sword = 5,
    Shield = 6,
    Foe = 7,
    Heart = 8,
    Doubloon = 9,
    Torch = 10,
    TorchIconSlot = 11, // sprite slot only
    Ration = 12,
    Meal = 13,
    TreasurePile = 14,
    Landing = 15,
    Splat = 16,
    ArmsCache = 17,
    Feast = 18,
};
constexpr int32_t EntityKindCount = 19;

struct Entity {
    int32_t kind = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t angle = 0;
    int32_t marked = 0;
    uint8_t blocking = 0;
    uint8_t hidden = 0;
    uint8_t layer = 0;
    int32_t opacity = 0;
    int32_t lifetime = 0;
    int32_t bornStep = 0;
};

using EntityList = std::list<Entity>; // nodes stay put, so `player` and walks survive removals

// A grid of 32-bit cells addressed grid[x][y]; (re)allocation fills it with 0.
class Grid {
public:
    void allocate(int32_t columns, int32_t rows) {
        cols_ = columns;
        rows_ = rows;
        cells_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    }
    int32_t* operator[](int32_t x) { return &cells_[static_cast<size_t>(x) * rows_]; }
    const int32_t* operator[](int32_t x) const { return &cells_[static_cast<size_t>(x) * rows_]; }
    int32_t columns() const { return cols_; }
    int32_t rows() const { return rows_; }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < cols_ && y < rows_; }

private:
    int32_t cols_ = 0, rows_ = 0;
    std::vector<int32_t> cells_;
};

struct CellEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t deadEnd = 0;
};

constexpr int32_t viewRadius = 4;
constexpr int32_t viewSize = 2 * viewRadius + 1; // 9
constexpr int32_t tileSize = 80;
constexpr int32_t panelX = viewSize * tileSize; // 720

using SightMask = std::array<std::array<int32_t, viewSize>, viewSize>; // [col][row]
extern const SightMask islandMask;
extern const SightMask forestMask;
extern const SightMask dungeonMask;

struct GameState {
    // Game-long.
    int32_t playMode = Casual;
    std::string playerName;
    int32_t lives = 0;
    float energy = 0;
    int32_t bestScore = 0;
    int32_t levelNumber = 0;
    int32_t levelKind = NoLevel;
    std::array<int32_t, 5> levelSize{};
    int32_t hasSword = 0;
    int32_t hasShield = 0;

    // Level.
    int32_t mapMaxX = 102;
    int32_t mapMaxY = 76;
    int32_t startX = 0, startY = 0, exitX = 0, exitY = 0;
    int32_t steps = 0;
    int32_t doubloonsPlaced = 0, foesPlaced = 0, pilesPlaced = 0;
    int32_t doubloonsFound = 0, foesBeaten = 0, pilesFound = 0;
    int32_t hasTool = 0, hasTorch = 0;
    int32_t foodBias = 0, heartChance = 0;
    int32_t hungerChance = 0, mealDropCap = 0;
    Sprite floorSprite = 0;
    Sound currentMusic = 0;
    int32_t musicVolume = 0;
    Sound toolSound = 0;
    Entity* player = nullptr;

    // Presentation and control.
    int32_t hurtFlashMs = 0, shakeMs = 0, shakeX = 0, shakeY = 0, wiggleMs = 0;
    int32_t frameMs = 0;
    double frameFactor = 0;
    int32_t lastFrameTime = 0;
    int32_t viewOffsetX = 0, viewOffsetY = 0;
    int32_t suspendOnLeave = 0;
    int32_t quitRequested = 0;
    int32_t greetPending = 0;

    // Records.
    std::array<int32_t, 4> lifetimeTally{};
    std::array<int32_t, 2> luckReserve{};
};

// One entry of a score ladder; the running score of a game lives in the
// player's own entry, currentRecord.
struct LadderEntry {
    uint8_t mode = 0;
    std::string name;
    int32_t score = 0;
    int32_t rank = 0; // 1..20 within its mode; 0 for the current record
};

// The game's state. Every global of the game is declared in its module's
// header with its lifetime; resetAllGlobals (shell/reset.h) clears them all.
extern GameState game;                                  // whole run; its fields grouped by lifetime above
extern std::list<LadderEntry> ladder;                   // whole run: current record, Casual 1..20, Survival 1..20
extern LadderEntry* currentRecord;                      // whole run; its score is the running score of one game
extern EntityList entities;                             // one level
extern Grid floorGrid, wallGrid, blockGrid, seenGrid;   // one level
extern std::vector<CellEntry> activeCells;              // one level's generation
extern std::vector<CellEntry> candidates;               // one level's generation
extern SightMask sightMask;                             // one level (set on entering it)
extern std::array<Sprite, EntityKindCount> tileSprites; // whole run; floor and wall slots per level

// Fixed tables. The save file names are relative to the working folder.
extern const std::array<std::string, 2> saveFileNames;
extern const std::string namePlaceholder;
extern const std::array<int32_t, 2> cryptChance;
extern const std::array<int32_t, 2> heartDropChance;
extern const std::array<int32_t, 4> dirX;
extern const std::array<int32_t, 4> dirY;
extern const std::array<int32_t, EntityKindCount> perKindSlot;
extern const std::array<Rgb, 5> themeLight;
extern const std::array<Rgb, 5> themeDark;

// Puts every global of the model back to its program-start value (start-up,
// and tests that want a clean slate).
void resetWorld();

// Grids at the current map size, all 0; entities and work lists emptied.
void clearLevel();
// Clears blockGrid at the entity's cell and deletes it; returns the entity
// that followed it in the list.
EntityList::iterator removeEntity(EntityList::iterator it);
void removeEntity(Entity* e);

// The mode as an index into per-mode tables: anything but Survival is Casual.
inline int32_t modeIndex(int32_t mode) { return mode == Survival ? Survival : Casual; }

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Conversions of reals round to the nearest integer, ties to even; a value
// beyond the int32 range saturates (NaN gives 0) instead of being undefined.
int32_t roundEven(double v);

} // namespace sw
