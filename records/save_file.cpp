// The suspend save's format: its writer and its reader, both driven by the
// same two field tables so that they cannot drift apart. The bytes are built
// in memory and written at once, and read whole and then decoded: a byte at a
// time through stdio cost twenty times the disk's own work.
#include "records/save_file.h"

#include "levels/generate.h"
#include "levels/world_model.h"
#include "platform/regular_file.h"
#include "records/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {
namespace {

enum class Encoding { Int32, Byte, Line };

// The game fields as the file sees them: the score lives in the current
// record and energy is stored as a whole number.
struct Stored {
    GameState& state;
    int32_t& score;
};

struct GameField {
    Encoding encoding;
    int32_t (*get)(const Stored&);
    void (*set)(Stored&, int32_t);
};

struct EntityField {
    Encoding encoding;
    int32_t (*get)(const Entity&);
    void (*set)(Entity&, int32_t);
};

template <auto Member>
constexpr GameField stateField(Encoding e) {
    return {e, [](const Stored& s) { return static_cast<int32_t>(s.state.*Member); },
            [](Stored& s, int32_t v) { s.state.*Member = v; }};
}

template <size_t Kind>
constexpr GameField levelSizeField() {
    return {Encoding::Int32, [](const Stored& s) { return s.state.levelSize[Kind]; },
            [](Stored& s, int32_t v) { s.state.levelSize[Kind] = v; }};
}

template <auto Member>
constexpr EntityField entityField(Encoding e) {
    using T = std::remove_reference_t<decltype(std::declval<Entity&>().*Member)>;
    return {e, [](const Entity& x) { return static_cast<int32_t>(x.*Member); },
            [](Entity& x, int32_t v) { x.*Member = static_cast<T>(v); }};
}

using enum Encoding;

// File order. The name line carries no accessor: it is the one text field.
constexpr GameField gameFields[] = {
    stateField<&GameState::steps>(Int32),
    {Line, nullptr, nullptr},
    {Int32, [](const Stored& s) { return s.score; }, [](Stored& s, int32_t v) { s.score = v; }},
    stateField<&GameState::lives>(Byte),
    stateField<&GameState::levelNumber>(Int32),
    stateField<&GameState::levelKind>(Byte),
    {Int32, [](const Stored& s) { return roundEven(s.state.energy); },
     [](Stored& s, int32_t v) { s.state.energy = static_cast<float>(v); }},
    stateField<&GameState::hasTool>(Byte),
    stateField<&GameState::hasSword>(Byte),
    stateField<&GameState::hasShield>(Byte),
    stateField<&GameState::hasTorch>(Byte),
    stateField<&GameState::doubloonsFound>(Int32),
    stateField<&GameState::doubloonsPlaced>(Int32),
    stateField<&GameState::foesBeaten>(Int32),
    stateField<&GameState::foesPlaced>(Int32),
    stateField<&GameState::pilesFound>(Int32),
    stateField<&GameState::pilesPlaced>(Int32),
    levelSizeField<Island>(),
    levelSizeField<Forest>(),
    levelSizeField<Cellar>(),
    levelSizeField<Crypt>(),
    stateField<&GameState::startX>(Int32),
    stateField<&GameState::startY>(Int32),
    stateField<&GameState::exitX>(Int32),
    stateField<&GameState::exitY>(Int32),
    stateField<&GameState::mapMaxX>(Int32),
    stateField<&GameState::mapMaxY>(Int32),
};

// Record order, which is not the field order of Entity; offsetX and offsetY
// are not stored.
constexpr EntityField entityFields[] = {
    entityField<&Entity::blocking>(Byte),  entityField<&Entity::hidden>(Byte),    entityField<&Entity::marked>(Byte),
    entityField<&Entity::kind>(Int32),     entityField<&Entity::x>(Int32),        entityField<&Entity::y>(Int32),
    entityField<&Entity::layer>(Byte),     entityField<&Entity::opacity>(Int32),  entityField<&Entity::angle>(Int32),
    entityField<&Entity::lifetime>(Int32), entityField<&Entity::bornStep>(Int32),
};

constexpr int32_t recordBytes() {
    int32_t n = 0;
    for (const EntityField& f : entityFields) n += f.encoding == Int32 ? 4 : 1;
    return n;
}
constexpr int32_t entityRecordBytes = recordBytes();
static_assert(entityRecordBytes == 32);

// The file's encodings, as the records primitives write them: little-endian
// 32-bit integers, single bytes, lines ended by CR LF.
struct Writer {
    std::string bytes;
    void byte(int32_t v) { bytes.push_back(static_cast<char>(static_cast<uint32_t>(v) & 0xFFu)); }
    void int32(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFFu));
    }
    void line(const std::string& utf8) {
        bytes += utf8;
        bytes += "\r\n";
    }
    void value(Encoding e, int32_t v) { e == Int32 ? int32(v) : byte(v); }
};

// A stored byte is signed, as readByte gives it.
int32_t signedByte(unsigned char c) { return c < 128 ? c : c - 256; }

// Reads as the stream primitives did: past the end a byte reads as 0 and the
// missing high bytes of an integer count as 0, and `ended` records that a read
// went past the end (a read that stops exactly there does not).
struct Reader {
    std::string_view bytes;
    size_t at = 0;
    bool ended = false;
    int next() {
        if (at >= bytes.size()) {
            ended = true;
            return -1;
        }
        return static_cast<unsigned char>(bytes[at++]);
    }
    int32_t byte() {
        const int c = next();
        return c < 0 ? 0 : signedByte(static_cast<unsigned char>(c));
    }
    int32_t int32() {
        if (bytes.size() - at >= 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            at += 4;
            return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                        uint32_t{b[3]} << 24);
        }
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = next();
            if (c < 0) break;
            u |= static_cast<uint32_t>(c) << (8 * i);
        }
        return static_cast<int32_t>(u);
    }
    // Up to LF, NUL, CR (with the LF after it) or the end.
    std::string line() {
        std::string text;
        for (;;) {
            const int c = next();
            if (c < 0 || c == '\n' || c == '\0') break;
            if (c == '\r') {
                if (at < bytes.size() && bytes[at] == '\n')
                    ++at;
                else if (at >= bytes.size())
                    ended = true;
                break;
            }
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
    int32_t value(Encoding e) { return e == Int32 ? int32() : byte(); }
    int64_t left() const { return static_cast<int64_t>(bytes.size() - at); }
};

// Far beyond any level a game makes (a size-1000 level with all it holds is
// some tens of kilobytes); a bigger file is not read into memory at all.
constexpr int64_t maxSaveBytes = 16 << 20;

// Bounds of what a real game reaches, with room to spare. They also keep the
// rules' products (levelNumber x lives x 50, piles x levelNumber x 10, the
// game-over percentages x levelNumber x 5) well inside 32 bits.
constexpr int32_t maxLives = 7;
constexpr int32_t maxEnergy = 250;
constexpr int32_t maxLevelNumber = 10000;
constexpr int32_t maxSteps = 100'000'000;
constexpr int32_t maxScore = 1'000'000'000;
constexpr int32_t maxLayer = 3;
constexpr int32_t maxOpacity = 255;

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool isFlag(int32_t v) { return v == 0 || v == 1; }

// A cell outside a grid that is smaller than the map writes as 0.
int32_t cellOf(const Grid& g, int32_t x, int32_t y) { return g.inside(x, y) ? g[x][y] : 0; }

int32_t int32At(const unsigned char* b) {
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

// What a save file holds: the game fields, read into a copy of the state, plus
// the score; the cell block and the entity records are checked where they lie
// in the file's bytes and copied into the game only once all of it fits.
struct SavedLevel {
    GameState state;
    int32_t score = 0;
    int32_t columns = 0, rows = 0;
    const unsigned char* cells = nullptr; // floor, wall, seen per cell, column by column
    int32_t entityCount = 0;
    const unsigned char* records = nullptr;

    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < columns && y < rows; }
    unsigned char floorAt(int32_t x, int32_t y) const {
        return cells[3 * (static_cast<size_t>(x) * static_cast<size_t>(rows) + static_cast<size_t>(y))];
    }
    bool onFloor(int32_t x, int32_t y) const { return inside(x, y) && floorAt(x, y) == 1; }
};

// A record, its fields unrolled at compile time from the field table: a call
// through the table per field cost more than the rest of the record.
template <size_t... I>
Entity decodeRecord(const unsigned char* p, std::index_sequence<I...>) {
    Entity e;
    ((entityFields[I].set(e, entityFields[I].encoding == Int32 ? int32At(p) : signedByte(*p)),
      p += entityFields[I].encoding == Int32 ? 4 : 1),
     ...);
    return e;
}

Entity decodeRecord(const unsigned char* p) {
    return decodeRecord(p, std::make_index_sequence<std::size(entityFields)>{});
}

template <size_t... I>
void encodeRecord(const Entity& e, unsigned char* p, std::index_sequence<I...>) {
    auto put = [&p](Encoding encoding, int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        const int bytes = encoding == Int32 ? 4 : 1;
        for (int i = 0; i < bytes; ++i) *p++ = static_cast<unsigned char>(u >> (8 * i));
    };
    (put(entityFields[I].encoding, entityFields[I].get(e)), ...);
}

void encodeRecord(const Entity& e, unsigned char* p) {
    encodeRecord(e, p, std::make_index_sequence<std::size(entityFields)>{});
}

bool fieldsInRange(const GameState& g, int32_t score) {
    if (!within(g.steps, 0, maxSteps) || !within(score, 0, maxScore)) return false;
    if (!within(g.lives, 0, maxLives) || !within(g.levelNumber, 1, maxLevelNumber)) return false;
    if (g.levelKind < Island || g.levelKind > Crypt) return false;
    if (!within(roundEven(g.energy), 0, maxEnergy)) return false;
    for (int32_t flag : {g.hasTool, g.hasSword, g.hasShield, g.hasTorch})
        if (!isFlag(flag)) return false;
    for (size_t k = Island; k <= Crypt; ++k)
        if (!within(g.levelSize[k], 50, 1000)) return false;
    const int32_t largest = mapExtentForSize(1000);
    if (!within(g.mapMaxX, 2, largest) || !within(g.mapMaxY, 2, largest)) return false;
    // Every item stands on a cell of its own, and none is got twice.
    const int32_t cells = (g.mapMaxX + 1) * (g.mapMaxY + 1);
    const std::pair<int32_t, int32_t> tallies[] = {
        {g.doubloonsFound, g.doubloonsPlaced}, {g.foesBeaten, g.foesPlaced}, {g.pilesFound, g.pilesPlaced}};
    for (auto [found, placed] : tallies)
        if (!within(placed, 0, cells) || !within(found, 0, placed)) return false;
    return true;
}

bool cellsInRange(const SavedLevel& s) {
    // Every stored cell is a flag: no byte has a bit above the lowest. The
    // block is or-ed together eight bytes at a time, without a branch.
    const size_t bytes = 3 * static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows);
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, s.cells + i, 8);
        bits |= word;
    }
    for (; i < bytes; ++i) bits |= s.cells[i];
    if ((bits & ~uint64_t{0x0101010101010101}) != 0) return false;
    // The carving never reaches the border.
    const int32_t lastX = s.columns - 1, lastY = s.rows - 1;
    for (int32_t y = 0; y <= lastY; ++y)
        if (s.floorAt(0, y) != 0 || s.floorAt(lastX, y) != 0) return false;
    for (int32_t x = 1; x < lastX; ++x)
        if (s.floorAt(x, 0) != 0 || s.floorAt(x, lastY) != 0) return false;
    const GameState& g = s.state;
    return s.onFloor(g.startX, g.startY) && s.onFloor(g.exitX, g.exitY);
}

bool entityInRange(const SavedLevel& s, const Entity& e) {
    if (!within(e.kind, 0, EntityKindCount - 1) || e.kind == WallSlot || e.kind == TorchIconSlot) return false;
    if (!s.inside(e.x, e.y)) return false;
    if (!isFlag(e.blocking) || !isFlag(e.hidden) || !isFlag(e.marked)) return false;
    if (!within(e.layer, 0, maxLayer) || !within(e.opacity, 0, maxOpacity)) return false;
    if (!within(e.lifetime, 0, maxSteps) || !within(e.bornStep, 0, maxSteps + 1)) return false;
    // The Player stands on carved floor, and the turn looks one cell each way.
    return e.kind != Player || s.floorAt(e.x, e.y) == 1;
}

// The reader fails on the first sign that the file cannot hold a level the
// game made: nothing of it reaches the game state unless all of it fits.
bool readLevel(Reader& f, SavedLevel& s) {
    GameState& g = s.state;
    Stored stored{g, s.score};
    for (const GameField& field : gameFields) {
        if (field.encoding == Line)
            g.playerName = f.line();
        else
            field.set(stored, f.value(field.encoding));
    }
    if (f.ended || !fieldsInRange(g, s.score)) return false;

    s.columns = g.mapMaxX + 1;
    s.rows = g.mapMaxY + 1;
    const int64_t cells = static_cast<int64_t>(s.columns) * s.rows;
    if (f.left() < 3 * cells + 4) return false;
    s.cells = reinterpret_cast<const unsigned char*>(f.bytes.data() + f.at);
    f.at += static_cast<size_t>(3 * cells);
    if (!cellsInRange(s)) return false;

    s.entityCount = f.int32();
    if (s.entityCount < 0 || f.left() / entityRecordBytes < s.entityCount) return false;
    s.records = reinterpret_cast<const unsigned char*>(f.bytes.data() + f.at);

    int players = 0;
    for (int32_t i = 0; i < s.entityCount; ++i) {
        const Entity e = decodeRecord(s.records + static_cast<size_t>(i) * entityRecordBytes);
        if (!entityInRange(s, e)) return false;
        players += e.kind == Player;
    }
    return players == 1;
}

// The level's grids and list take the checked level. The grids keep their
// storage when it is big enough and list nodes are reused, so that reading a
// level over one of the same size allocates no grid and no node.
void placeLevel(const SavedLevel& s) {
    for (Grid* g : {&floorGrid, &wallGrid, &seenGrid}) g->allocate(s.columns, s.rows);
    // Every byte is 0 or 1 by now, so each is its cell's value as it stands.
    const unsigned char* cell = s.cells;
    for (int32_t x = 0; x < s.columns; ++x) {
        int32_t *floor = floorGrid[x], *wall = wallGrid[x], *seen = seenGrid[x];
        for (int32_t y = 0; y < s.rows; ++y, cell += 3) {
            floor[y] = cell[0];
            wall[y] = cell[1];
            seen[y] = cell[2];
        }
    }
    auto node = entities.begin();
    for (int32_t i = 0; i < s.entityCount; ++i) {
        const Entity e = decodeRecord(s.records + static_cast<size_t>(i) * entityRecordBytes);
        if (node != entities.end())
            *node++ = e;
        else
            entities.push_back(e);
    }
    entities.erase(node, entities.end());
}

} // namespace

bool writeSaveFile(const std::string& name) {
    Writer w;
    const int64_t cells = static_cast<int64_t>(std::max(game.mapMaxX + 1, 0)) * std::max(game.mapMaxY + 1, 0);
    w.bytes.reserve(static_cast<size_t>(160 + game.playerName.size() + 3 * cells +
                                        entityRecordBytes * static_cast<int64_t>(entities.size())));
    int32_t score = currentRecord ? currentRecord->score : 0;
    const Stored stored{game, score};
    for (const GameField& field : gameFields) {
        if (field.encoding == Line)
            w.line(game.playerName);
        else
            w.value(field.encoding, field.get(stored));
    }
    // The cell block, the bulk of the file, is written in place, straight
    // from the grids' columns when they cover the map (as they do in play).
    size_t at = w.bytes.size();
    w.bytes.resize(at + static_cast<size_t>(3 * cells));
    auto covers = [](const Grid& g) { return g.columns() > game.mapMaxX && g.rows() > game.mapMaxY; };
    if (covers(floorGrid) && covers(wallGrid) && covers(seenGrid)) {
        char* cell = w.bytes.data() + at;
        for (int32_t x = 0; x <= game.mapMaxX; ++x) {
            const int32_t *floor = floorGrid[x], *wall = wallGrid[x], *seen = seenGrid[x];
            for (int32_t y = 0; y <= game.mapMaxY; ++y, cell += 3) {
                cell[0] = static_cast<char>(floor[y]);
                cell[1] = static_cast<char>(wall[y]);
                cell[2] = static_cast<char>(seen[y]);
            }
        }
    } else {
        for (int32_t x = 0; x <= game.mapMaxX; ++x)
            for (int32_t y = 0; y <= game.mapMaxY; ++y) {
                w.bytes[at++] = static_cast<char>(cellOf(floorGrid, x, y));
                w.bytes[at++] = static_cast<char>(cellOf(wallGrid, x, y));
                w.bytes[at++] = static_cast<char>(cellOf(seenGrid, x, y));
            }
    }
    w.int32(static_cast<int32_t>(entities.size()));
    at = w.bytes.size();
    w.bytes.resize(at + entityRecordBytes * entities.size());
    for (const Entity& e : entities) {
        encodeRecord(e, reinterpret_cast<unsigned char*>(w.bytes.data() + at));
        at += entityRecordBytes;
    }

    // One write into the new file; closeFile still syncs it and renames it
    // over the old one only when every byte got there.
    FileHandle f = openFileForReplace(name);
    if (!f) return false;
    if (std::fwrite(w.bytes.data(), 1, w.bytes.size(), f.f) != w.bytes.size()) {
        f.writeError = errno;
        f.failed = true;
    }
    return closeFile(f);
}

bool readSaveFile(const std::string& name) {
    // Read-only: a write-protected save still loads, and reading never creates one.
    std::vector<uint8_t> bytes;
    if (!filesAvailable() || !readRegularFile(name, bytes, maxSaveBytes) || bytes.empty()) return false;
    Reader reader{{reinterpret_cast<const char*>(bytes.data()), bytes.size()}};
    SavedLevel s;
    s.state = game;
    if (!readLevel(reader, s)) return false;

    game = s.state;
    game.player = nullptr; // found again when the level is entered
    if (currentRecord) currentRecord->score = s.score;
    placeLevel(s);
    return true;
}

} // namespace sw
