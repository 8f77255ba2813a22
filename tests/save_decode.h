// Decodes a save file from its raw bytes, independently of the game's reader,
// so the writer's layout is checked byte by byte.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sw::test {

// Makes a folder the working folder for the life of the object, so that code
// opening the game's fixed, relative file names works inside it.
class WorkingFolder {
public:
    // old_ is taken before the switch. A dir that cannot be entered throws out of the constructor,
    // so the destructor never runs and the folder stays as it was.
    explicit WorkingFolder(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingFolder() { std::filesystem::current_path(old_); }
    // A copy would switch the folder back a second time when destroyed.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path old_;
};

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Members stand in file order. The three flags and layer take one byte each and the rest four, so
// a record is 3 + 12 + 1 + 16 = 32 bytes in the file.
struct SavedEntity {
    int32_t blocking, hidden, marked, kind, x, y, layer, opacity, angle, lifetime, bornStep;
};

struct SavedCell {
    int32_t floor, wall, seen;
};

struct SavedGame {
    int32_t steps = 0;
    std::string name;
    int32_t score = 0, lives = 0, levelNumber = 0, levelKind = 0, energy = 0;
    int32_t hasTool = 0, hasSword = 0, hasShield = 0, hasTorch = 0;
    int32_t doubloonsFound = 0, doubloonsPlaced = 0, foesBeaten = 0, foesPlaced = 0, pilesFound = 0, pilesPlaced = 0;
    std::array<int32_t, 4> levelSize{};
    int32_t startX = 0, startY = 0, exitX = 0, exitY = 0, mapMaxX = 0, mapMaxY = 0;
    std::vector<SavedCell> cells; // x outer, y inner
    std::vector<SavedEntity> entities;
    bool complete = false; // every field present and nothing left over

    // With mapMaxY 8 a column holds 9 cells, so cell(2, 3) is cells[21]. Nothing is range-checked
    // here: x and y must lie within the extents.
    const SavedCell& cell(int32_t x, int32_t y) const { return cells[static_cast<size_t>(x * (mapMaxY + 1) + y)]; }
};

// Reads strictly front to back, so the order of the calls is the layout. Damaged input gives a
// partly filled result, and complete tells the caller whether to use it.
inline SavedGame decodeSave(const std::vector<uint8_t>& b) {
    SavedGame s;
    size_t at = 0;
    bool ok = true;
    // Sign-extends, so a stored 0xFF comes out as -1. Past the end it gives 0 and clears ok, which
    // nothing sets again.
    auto byte = [&]() -> int32_t {
        if (at >= b.size()) return ok = false, 0;
        return static_cast<int8_t>(b[at++]);
    };
    auto int32 = [&]() -> int32_t {
        if (at + 4 > b.size()) return ok = false, 0;
        // Little-endian. The top byte is made unsigned before the shift, since it can reach the
        // sign bit of an int.
        uint32_t u = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
        at += 4;
        return static_cast<int32_t>(u);
    };
    s.steps = int32();
    while (at < b.size() && b[at] != '\r') s.name.push_back(static_cast<char>(b[at++]));
    if (at + 2 > b.size() || b[at] != '\r' || b[at + 1] != '\n') return s;
    at += 2;
    s.score = int32();
    s.lives = byte();
    s.levelNumber = int32();
    s.levelKind = byte();
    s.energy = int32();
    s.hasTool = byte();
    s.hasSword = byte();
    s.hasShield = byte();
    s.hasTorch = byte();
    s.doubloonsFound = int32();
    s.doubloonsPlaced = int32();
    s.foesBeaten = int32();
    s.foesPlaced = int32();
    s.pilesFound = int32();
    s.pilesPlaced = int32();
    for (auto& v : s.levelSize) v = int32();
    s.startX = int32();
    s.startY = int32();
    s.exitX = int32();
    s.exitY = int32();
    s.mapMaxX = int32();
    s.mapMaxY = int32();
    // The cap keeps the cell count well inside int32_t: 2001 * 2001 is 4004001.
    if (!ok || s.mapMaxX < 0 || s.mapMaxY < 0 || s.mapMaxX > 2000 || s.mapMaxY > 2000) return s;
    for (int32_t i = 0; i < (s.mapMaxX + 1) * (s.mapMaxY + 1); ++i) {
        SavedCell c;
        c.floor = byte();
        c.wall = byte();
        c.seen = byte();
        s.cells.push_back(c);
    }
    int32_t n = int32();
    // Testing ok ends the loop at the first record that runs short, however large the count claims
    // to be.
    for (int32_t i = 0; ok && i < n; ++i) {
        SavedEntity e;
        e.blocking = byte();
        e.hidden = byte();
        e.marked = byte();
        e.kind = int32();
        e.x = int32();
        e.y = int32();
        e.layer = byte();
        e.opacity = int32();
        e.angle = int32();
        e.lifetime = int32();
        e.bornStep = int32();
        s.entities.push_back(e);
    }
    s.complete = ok && at == b.size();
    return s;
}

} // namespace sw::test
