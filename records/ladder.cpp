// The score ladders, the lifetime tallies and the luck of fights, and the
// records file that keeps them; the ladder screen draws them.
#include "records/ladder.h"

#include "levels/world_model.h"
#include "records/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace sw {

namespace {

constexpr std::array<int32_t, 20> defaultLadderScores{50000, 40000, 30000, 20000, 19000, 18000, 17000,
                                                      16000, 15000, 14000, 13000, 12000, 11000, 10000,
                                                      7500,  5000,  2500,  1000,  500,   250};
constexpr int32_t lastTallyIndex = static_cast<int32_t>(std::tuple_size_v<decltype(GameState::lifetimeTally)>) - 1;
constexpr int32_t lastRank = 20;

// What a records file holds, or this run last read or wrote: the 40 entries
// in file order, Casual ranks 1 to 20 then Survival.
struct RecordsImage {
    std::array<int32_t, 2> luck{};
    std::array<int32_t, 4> tallies{};
    std::array<std::pair<std::string, int32_t>, size_t{2} * lastRank> entries{};
    bool operator==(const RecordsImage&) const = default;
};

// A game over this run entered into a ladder, so it can be entered again into
// a file another program changed meanwhile.
struct Placed {
    uint8_t mode;
    std::string name;
    int32_t score;
};

// The image this run last read or wrote (none: nothing yet), and what it has
// changed since: its luck and tallies stand in GameState, its placements here.
std::optional<RecordsImage> lastSynced;
// Every image this run read or wrote: a file holding one of them carries no
// one else's changes, whatever happened to it since.
std::set<size_t> ownImages;
std::vector<Placed> placedSinceSync;

// The file's third field says how many tallies follow. Only ours are kept; the
// rest are read past so that the ladder entries behind them are still found,
// and the end of the file stops the skipping whatever the field claims.
void readTallies(FileHandle& f, RecordsImage& image) {
    const int32_t last = readInt32(f);
    for (int64_t j = 0; j <= last; ++j) {
        const int32_t v = readInt32(f);
        if (j <= lastTallyIndex)
            image.tallies[static_cast<size_t>(j)] = v;
        else if (std::feof(f.f))
            break;
    }
}

RecordsImage readImage(FileHandle& f) {
    RecordsImage image;
    image.luck[0] = readInt32(f);
    image.luck[1] = readInt32(f);
    readTallies(f, image);
    for (auto& [name, score] : image.entries) {
        name = readLine(f, longestStoredName);
        score = readInt32(f);
    }
    return image;
}

size_t hashOf(const RecordsImage& image) {
    std::string all(reinterpret_cast<const char*>(image.luck.data()), sizeof image.luck);
    all.append(reinterpret_cast<const char*>(image.tallies.data()), sizeof image.tallies);
    for (const auto& [name, score] : image.entries) {
        all += name;
        all.push_back('\n');
        all.append(reinterpret_cast<const char*>(&score), sizeof score);
    }
    return std::hash<std::string>{}(all);
}

RecordsImage imageOfMemory() {
    RecordsImage image;
    image.luck = game.luckReserve;
    image.tallies = game.lifetimeTally;
    size_t i = 0;
    for (const LadderEntry& e : ladder)
        if (e.rank > 0 && i < image.entries.size()) image.entries[i++] = {e.name, e.score};
    return image;
}

// The ranked entries of the ladder in memory take the image's names and scores.
void adoptEntries(const RecordsImage& image) {
    size_t i = 0;
    for (LadderEntry& e : ladder)
        if (e.rank > 0 && i < image.entries.size()) std::tie(e.name, e.score) = image.entries[i++];
}

void renumber(std::list<LadderEntry>& entries) {
    for (uint8_t mode = 0; mode <= 1; ++mode) {
        int32_t rank = 0;
        for (LadderEntry& e : entries)
            if (e.mode == mode) e.rank = ++rank;
    }
}

// The rule of insertLadderEntry, for a list that holds only ranked entries.
void place(std::list<LadderEntry>& entries, const Placed& p) {
    auto beaten = std::find_if(entries.begin(), entries.end(),
                               [&](const LadderEntry& e) { return e.mode == p.mode && e.score < p.score; });
    if (beaten == entries.end()) return;
    if (beaten->name == namePlaceholder) {
        beaten->name = p.name;
        beaten->score = p.score;
        return;
    }
    entries.insert(beaten, LadderEntry{p.mode, p.name, p.score, 0});
    auto dropped = std::find_if(entries.begin(), entries.end(),
                                [&](const LadderEntry& e) { return e.mode == p.mode && e.rank == lastRank; });
    if (dropped != entries.end()) entries.erase(dropped);
    renumber(entries);
}

// This run's changes since it last synced, applied to what the file holds
// now: its placements entered anew, its tallies added, its luck.
RecordsImage merged(const RecordsImage& now, const RecordsImage& base) {
    RecordsImage out = now;
    out.luck = game.luckReserve;
    for (size_t i = 0; i < out.tallies.size(); ++i) {
        const uint32_t added = static_cast<uint32_t>(game.lifetimeTally[i]) - static_cast<uint32_t>(base.tallies[i]);
        out.tallies[i] = static_cast<int32_t>(static_cast<uint32_t>(now.tallies[i]) + added);
    }
    std::list<LadderEntry> entries;
    for (size_t i = 0; i < now.entries.size(); ++i)
        entries.push_back(LadderEntry{static_cast<uint8_t>(i / lastRank), now.entries[i].first, now.entries[i].second,
                                      static_cast<int32_t>(i % lastRank) + 1});
    for (const Placed& p : placedSinceSync) place(entries, p);
    size_t i = 0;
    for (const LadderEntry& e : entries)
        if (i < out.entries.size()) out.entries[i++] = {e.name, e.score};
    return out;
}

bool writeImage(const RecordsImage& image) {
    FileHandle f = openFileForReplace(recordsFileName, true);
    if (!f) return false;
    writeInt32(f, image.luck[0]);
    writeInt32(f, image.luck[1]);
    writeInt32(f, lastTallyIndex);
    for (int32_t tally : image.tallies) writeInt32(f, tally);
    for (const auto& [name, score] : image.entries) {
        writeLine(f, name);
        writeInt32(f, score);
    }
    return closeFile(f);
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
    lastSynced.reset();
    ownImages.clear();
    placedSinceSync.clear();
    const int64_t size = fileSize(recordsFileName);
    if (size > 0) {
        FileHandle f = openFile(recordsFileName);
        if (f) {
            const RecordsImage image = readImage(f);
            game.luckReserve = image.luck;
            game.lifetimeTally = image.tallies;
            adoptEntries(image);
            lastSynced = image;
            ownImages.insert(hashOf(image));
            closeFile(f);
        } else {
            // Nothing is read, and the file is never replaced (see openFileForReplace).
            reportFileTrouble(recordsFileName, std::string("cannot be saved: ") + std::strerror(errno));
        }
    }
    if (size == 0) lastSynced = RecordsImage{};
    if (size == -1) {
        game.luckReserve = {101, 101};
        lastSynced = imageOfMemory(); // a file that appears later is another program's
        saveRecords();
    }
}

void saveRecords() {
    // Another program (a tool, a run that could not take the lock) may have
    // changed the file since this run read or wrote it: what it wrote is
    // kept, and this run's own changes go on top. Otherwise the file is
    // written from memory.
    RecordsImage image = imageOfMemory();
    if (lastSynced) {
        FileHandle now = openFileForReading(recordsFileName);
        if (now && fileSize(now) > 0) {
            const RecordsImage onDisk = readImage(now);
            if (onDisk != *lastSynced && !ownImages.contains(hashOf(onDisk))) image = merged(onDisk, *lastSynced);
        }
    }
    if (!writeImage(image)) return;
    game.luckReserve = image.luck;
    game.lifetimeTally = image.tallies;
    adoptEntries(image);
    lastSynced = image;
    ownImages.insert(hashOf(image));
    placedSinceSync.clear();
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
                placedSinceSync.push_back({static_cast<uint8_t>(game.playMode), game.playerName, score});
            } else {
                placedSinceSync.push_back({static_cast<uint8_t>(game.playMode), current->name, score});
                // A claimed one moves down with everything below it.
                current->mode = static_cast<uint8_t>(game.playMode);
                ladder.splice(beaten, ladder, current);
                auto dropped = std::find_if(ladder.begin(), ladder.end(), [](const LadderEntry& e) {
                    return e.mode == game.playMode && e.rank == lastRank;
                });
                if (dropped != ladder.end()) ladder.erase(dropped);
                renumber(ladder);
                ladder.push_front(LadderEntry{});
                currentRecord = &ladder.front();
            }
        }
    }
    saveRecords();
}

int32_t bestClaimedScore(int32_t mode) {
    // The first claimed entry is also the highest, because the list keeps scores in falling order.
    for (const LadderEntry& e : ladder)
        if (e.mode == mode && e.rank > 0 && e.name != namePlaceholder) return e.score;
    return 0;
}

} // namespace sw
