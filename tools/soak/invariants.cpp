/*
 * Compares the running game's state with rules that must hold between frames and reports each
 * broken one as a line of text. checkInvariants goes from cheap range checks to the score, the
 * records file and then the map, where each check makes the next one's indexing valid, so a
 * failure there can end the call early. The watch carries the last score, its record and the
 * records file's identity from one call to the next, so the same one must be passed throughout a
 * run. decodeRecords reads the file's bytes without touching game state.
 */
#include "tools/soak/invariants.h"

#include "levels/world_model.h"
#include "records/ladder.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace sw {
namespace {

constexpr size_t ladderEntries = 40, tallies = 4;

// Little-endian: the bytes 2C 01 00 00 give 300. Going through uint8_t keeps a byte of 0x80 or
// more from spreading its sign over the higher bits. The caller makes sure that four bytes are
// there.
int32_t int32At(const std::string& b, size_t at) {
    uint32_t u = 0;
    for (size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return static_cast<int32_t>(u);
}

// Checks the records file when it has changed since the last frame: it must
// read whole and say what the ladder in memory says.
void checkRecordsFile(InvariantWatch& watch, const std::function<void(const std::string&)>& fault) {
    struct stat st {};
    // No file is fine until one has been seen; after that its absence is a fault.
    if (stat(recordsFileName, &st) != 0) {
        if (watch.recordsSeen) fault("the records file is gone");
        return;
    }
    const int64_t modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Inode, size and time together tell a new file from the old one, even when a replacement has
    // the same length.
    if (watch.recordsSeen && watch.recordsInode == st.st_ino &&
        watch.recordsSize == static_cast<uint64_t>(st.st_size) && watch.recordsModifiedNs == modified)
        return;
    // Noted before the file is parsed, so a bad file is reported once and not again at every call.
    // Two writes between calls count as one.
    watch.recordsSeen = true;
    ++watch.recordsWrites;
    watch.recordsInode = st.st_ino;
    watch.recordsSize = static_cast<uint64_t>(st.st_size);
    watch.recordsModifiedNs = modified;

    std::ifstream in(recordsFileName, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<RecordsEntry> entries;
    std::string why;
    if (!decodeRecords(bytes, entries, why)) {
        fault("the records file does not parse: " + why);
        return;
    }
    // k counts only ranked ladder entries, since unranked ones are skipped and take no place in
    // the comparison. The first difference ends it, as one shifted entry would make the following
    // ones differ too.
    size_t k = 0;
    for (const LadderEntry& e : ladder) {
        if (e.rank <= 0) continue;
        if (k < entries.size() && (entries[k].name != e.name || entries[k].score != e.score)) {
            fault("the records file's entry " + std::to_string(k + 1) + " is \"" + entries[k].name + "\" " +
                  std::to_string(entries[k].score) + ", the ladder's \"" + e.name + "\" " + std::to_string(e.score));
            return;
        }
        ++k;
    }
}

bool anyOffset() {
    for (const Entity& e : entities)
        if (e.offsetX != 0 || e.offsetY != 0) return true;
    return false;
}

} // namespace

// The layout is a 12-byte head, four 4-byte tallies up to byte 28, then 40 entries, each a name,
// CR LF and a 4-byte score. On false, entries may hold those read before the fault.
bool decodeRecords(const std::string& b, std::vector<RecordsEntry>& entries, std::string& why) {
    entries.clear();
    size_t at = 0;
    // at never passes the end of b, so the unsigned subtraction cannot wrap.
    auto need = [&](size_t n, const char* what) {
        if (b.size() - at >= n) return true;
        why = std::string("it ends inside ") + what + " at byte " + std::to_string(at);
        return false;
    };
    if (!need(12, "the luck and the tally count")) return false;
    const int32_t lastTally = int32At(b, 8);
    // The file stores the index of the last tally, so four tallies are written as 3.
    if (lastTally != static_cast<int32_t>(tallies) - 1) {
        why = "the tally count says " + std::to_string(lastTally);
        return false;
    }
    at = 12;
    for (size_t k = 0; k < tallies; ++k, at += 4) {
        if (!need(4, "the tallies")) return false;
        if (int32At(b, at) < 0) {
            why = "tally " + std::to_string(k) + " is " + std::to_string(int32At(b, at));
            return false;
        }
    }
    for (size_t k = 0; k < ladderEntries; ++k) {
        // The search starts at the name, past the previous score, so a score whose bytes happen to
        // be 0D 0A is not taken for a line end.
        const size_t end = b.find("\r\n", at);
        if (end == std::string::npos) {
            why = "entry " + std::to_string(k + 1) + " has no end of line";
            return false;
        }
        RecordsEntry e{b.substr(at, end - at), 0};
        // Bytes from 0x80 up pass, because the comparison is unsigned; a lone CR or LF inside a
        // name does not.
        for (char c : e.name)
            if (static_cast<uint8_t>(c) < 0x20) {
                why = "entry " + std::to_string(k + 1) + " has a control character in its name";
                return false;
            }
        at = end + 2;
        if (!need(4, "a score")) return false;
        e.score = int32At(b, at);
        at += 4;
        // Each mode's twenty are best first.
        if (k % 20 != 0 && e.score > entries.back().score) {
            // Entry 21 (k = 20) opens the second mode's list and is not held against entry 20.
            // Equal scores are allowed.
            why = "entry " + std::to_string(k + 1) + " scores above the one before it";
            return false;
        }
        entries.push_back(std::move(e));
    }
    if (at != b.size()) {
        why = std::to_string(b.size() - at) + " bytes after the last entry";
        return false;
    }
    return true;
}

void checkInvariants(InvariantWatch& watch, std::vector<std::string>& faults) {
    auto fault = [&](const std::string& what) { faults.push_back(what); };
    if (game.lives < 0 || game.lives > 7) fault("lives " + std::to_string(game.lives) + " outside 0..7");
    if (!(game.energy >= 0 && game.energy <= 250)) fault("energy " + std::to_string(game.energy) + " outside 0..250");

    if (currentRecord) {
        // A new game starts its record at 0: the only time the score goes down.
        bool newGame = currentRecord != watch.lastRecord || (currentRecord->score == 0 && game.levelNumber <= 1);
        // On the same record, 120 followed by 80 is a fault, while 120 followed by 0 on level 1 is
        // a new game. Another record starts a new baseline.
        if (!newGame && currentRecord->score < watch.lastScore)
            fault("score fell from " + std::to_string(watch.lastScore) + " to " + std::to_string(currentRecord->score));
        watch.lastScore = currentRecord->score;
        watch.lastRecord = currentRecord;
    }

    checkRecordsFile(watch, fault);

    if (!game.player) return; // no level entered yet: nothing on a map to check
    // mapMaxX and mapMaxY are the highest indexes, so 49 means 50 cells. The loops below index the
    // grids by these sizes, hence the return on a mismatch.
    const int32_t cols = game.mapMaxX + 1, rows = game.mapMaxY + 1;
    for (const Grid* g : {&floorGrid, &wallGrid, &blockGrid, &seenGrid})
        if (g->columns() != cols || g->rows() != rows) {
            fault("a grid is " + std::to_string(g->columns()) + " x " + std::to_string(g->rows()) + ", the map " +
                  std::to_string(cols) + " x " + std::to_string(rows));
            return;
        }
    bool playerListed = false;
    for (const Entity& e : entities) {
        if (!floorGrid.inside(e.x, e.y)) {
            fault("an entity of kind " + std::to_string(e.kind) + " at " + std::to_string(e.x) + "," +
                  std::to_string(e.y) + " outside the map");
            return;
        }
        // Compares addresses only, so game.player is not read through until it is known to point
        // into the list.
        playerListed = playerListed || &e == game.player;
    }
    if (!playerListed) {
        fault("the player is not in the entity list");
        return;
    }
    const Entity& p = *game.player;
    if (floorGrid[p.x][p.y] == 0)
        fault("the player stands on a wall at " + std::to_string(p.x) + "," + std::to_string(p.y));

    // While a fight animates, the Player is drawn away from its cell; the
    // grid is rebuilt when it settles. An arrival's words are shown before
    // the grid is built, and the Player is marked once it is done.
    if (anyOffset() || p.marked == 0) return;
    // Rebuilds the blocking from its sources: a cell is blocked when it has no floor or a blocking
    // entity stands on it. Only zero against nonzero is compared, and the first wrong cell ends
    // the check, so a stale grid gives one fault instead of hundreds.
    Grid expected;
    expected.allocate(cols, rows);
    for (int32_t x = 0; x < cols; ++x)
        for (int32_t y = 0; y < rows; ++y) expected[x][y] = floorGrid[x][y] == 0;
    for (const Entity& e : entities)
        if (e.blocking != 0) expected[e.x][e.y] = 1;
    for (int32_t x = 0; x < cols; ++x)
        for (int32_t y = 0; y < rows; ++y)
            if ((blockGrid[x][y] != 0) != (expected[x][y] != 0)) {
                fault("blockGrid at " + std::to_string(x) + "," + std::to_string(y) + " is " +
                      std::to_string(blockGrid[x][y]) + ", the cell and its entities say " +
                      std::to_string(expected[x][y]));
                return;
            }
}

} // namespace sw
