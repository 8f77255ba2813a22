// Whole games played by a bot on the headless platform and recorded, for the
// golden replays in the tests. A game is one or more program runs in one
// folder; each run leaves an exact recording. The bot reads the game's state
// to choose its input, so a rule change can make a seed stop showing what its
// game is meant to show: recordGame then says what is missing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sw::golden {

// One step of a name entry: the characters are typed one a frame, a key is
// pressed for a frame and released.
struct NameStep {
    std::string type;
    int key = 0;
};

struct Run {
    // What to do at each showing of the mode choice, in order: Casual,
    // Survival, or closeWindow.
    std::vector<int> menu;
    // The steps of each name entry, in order; Return is pressed after the last.
    std::vector<std::vector<NameStep>> names;
    int completeLevels = 0; // levels played for their Doubloons; later ones hunt Foes
    int suspendAtStep = 0;  // Escape once this many steps into the first level
    int closeOnLevel = 0;   // the close box once this level is entered
};

constexpr int closeWindow = -1;

// What a run showed, counted from the sounds it made.
struct Tally {
    int digs = 0, unlocks = 0, fights = 0, foesBeaten = 0, feasts = 0, completions = 0, gameOvers = 0;
    int nameEntries = 0;
    bool casualSaved = false, survivalSaved = false; // save files left at the end
    // The name the run's game was played under is on its mode's ladder, and
    // the score it has there (0 when it is not).
    bool onLadder = false;
    int32_t ladderScore = 0;
    // Right below a claimed entry of the same score, which stays above it.
    bool belowItsTie = false;
    int frames = 0;
    int32_t clockMs = 0;
    bool ended = false; // the program ended, not the bot's patience
};

struct Game {
    const char* name;
    uint64_t seed; // run k is seeded with seed + k
    std::vector<Run> runs;
    // Luck of fights in the records file the first run starts with (none: no file).
    int startLuck = -1;
    // Puts a claimed entry of exactly the score the game ends with on the
    // Casual ladder of the start records: a game is played once to learn the
    // score, then again from those records (only the best score shown
    // differs, and the bot does not read it).
    bool tieOnLadder = false;
    // "" when the runs showed what the game is for, else what is missing.
    std::string (*check)(const std::vector<Tally>&);
};

const std::vector<Game>& goldenGames();

// Plays the game's runs in folder (emptied first, assets from runDir linked
// in), leaving folder/../NAME-K.rec for run K (1-based). False with why.
bool recordGame(const Game& g, const std::string& folder, const std::string& runDir,
                std::vector<std::string>& recordings, std::vector<Tally>& tallies, std::string& why);

} // namespace sw::golden
