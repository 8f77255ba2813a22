// The score ladders, the lifetime tallies and the luck of fights, and the
// records file that keeps them; the ladder screen draws them.
#include "records/ladder.h"

#include "levels/world_model.h"
#include "records/files.h"

#include <algorithm>
#include <array>

namespace sw {

namespace {

constexpr std::array<int32_t, 20> defaultLadderScores{50000, 40000, 30000, 20000, 19000, 18000, 17000,
                                                      16000, 15000, 14000, 13000, 12000, 11000, 10000,
                                                      7500,  5000,  2500,  1000,  500,   250};
constexpr int32_t lastTallyIndex = static_cast<int32_t>(std::tuple_size_v<decltype(GameState::lifetimeTally)>) - 1;
constexpr int32_t lastRank = 20;

// The file's third field says how many tallies follow. Only ours are kept; the
// rest are read past so that the ladder entries behind them are still found,
// and the end of the file stops the skipping whatever the field claims.
void readTallies(FileHandle& f) {
    const int32_t last = readInt32(f);
    for (int64_t j = 0; j <= last; ++j) {
        const int32_t v = readInt32(f);
        if (j <= lastTallyIndex)
            game.lifetimeTally[static_cast<size_t>(j)] = v;
        else if (std::feof(f.f))
            break;
    }
}

void renumber() {
    for (uint8_t mode = 0; mode <= 1; ++mode) {
        int32_t rank = 0;
        for (LadderEntry& e : ladder)
            if (e.mode == mode) e.rank = ++rank;
    }
}

} // namespace

void buildFreshLadder() {
    ladder.clear();
    ladder.push_back(LadderEntry{0, game.playerName, 0, 0});
    for (uint8_t mode = 0; mode <= 1; ++mode)
        for (int32_t rank = 1; rank <= lastRank; ++rank)
            ladder.push_back(LadderEntry{mode, namePlaceholder, defaultLadderScores[rank - 1], rank});
    currentRecord = &ladder.front();
}

void loadRecords() {
    buildFreshLadder();
    const int64_t size = fileSize(recordsFileName);
    if (size > 0) {
        FileHandle f = openFile(recordsFileName);
        if (f) {
            game.luckReserve[0] = readInt32(f);
            game.luckReserve[1] = readInt32(f);
            readTallies(f);
            for (LadderEntry& e : ladder) {
                if (e.rank < 1) continue;
                e.name = readLine(f);
                e.score = readInt32(f);
            }
            closeFile(f);
        }
    }
    if (size == -1) {
        game.luckReserve = {101, 101};
        saveRecords();
    }
}

void saveRecords() {
    FileHandle f = openFileForReplace(recordsFileName);
    if (!f) return;
    writeInt32(f, game.luckReserve[0]);
    writeInt32(f, game.luckReserve[1]);
    writeInt32(f, lastTallyIndex);
    for (int32_t tally : game.lifetimeTally) writeInt32(f, tally);
    for (const LadderEntry& e : ladder) {
        if (e.rank <= 0) continue;
        writeLine(f, e.name);
        writeInt32(f, e.score);
    }
    closeFile(f);
}

void insertLadderEntry() {
    auto current = std::find_if(ladder.begin(), ladder.end(), [](const LadderEntry& e) { return &e == currentRecord; });
    if (current != ladder.end()) {
        const int32_t score = current->score;
        auto beaten = std::find_if(ladder.begin(), ladder.end(), [&](const LadderEntry& e) {
            return e.mode == game.playMode && e.rank > 0 && e.score < score;
        });
        if (beaten != ladder.end()) {
            if (beaten->name == namePlaceholder) {
                // An unclaimed entry is taken over where it stands.
                beaten->name = game.playerName;
                beaten->score = score;
            } else {
                // A claimed one moves down with everything below it.
                current->mode = static_cast<uint8_t>(game.playMode);
                ladder.splice(beaten, ladder, current);
                auto dropped = std::find_if(ladder.begin(), ladder.end(), [](const LadderEntry& e) {
                    return e.mode == game.playMode && e.rank == lastRank;
                });
                if (dropped != ladder.end()) ladder.erase(dropped);
                renumber();
                ladder.push_front(LadderEntry{});
                currentRecord = &ladder.front();
            }
        }
    }
    saveRecords();
}

int32_t bestClaimedScore(int32_t mode) {
    for (const LadderEntry& e : ladder)
        if (e.mode == mode && e.rank > 0 && e.name != namePlaceholder) return e.score;
    return 0;
}

} // namespace sw
