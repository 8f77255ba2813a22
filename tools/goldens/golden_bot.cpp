#include "tools/goldens/golden_bot.h"

#include "dialogs/modal.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"
#include "platform/recording_platform.h"
#include "records/ladder.h"
#include "shell/startup.h"
#include "tests/support/run_folder.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <set>

namespace sw::golden {

namespace fs = std::filesystem;

namespace {

// Thrown to leave runProgram() from deep inside: ProgramEnd for a regular shutdown, GaveUp when
// the bot runs out of frames. playRuns catches both.
struct ProgramEnd {};
struct GaveUp {};

class EndingPlatform : public HeadlessPlatform {
public:
    // The base class has to finish first, because the throw means this call does not return to the
    // program.
    void shutdown() override {
        HeadlessPlatform::shutdown();
        throw ProgramEnd{};
    }
};

// Far more than any of the games needs: a bot that gets here is stuck.
constexpr int patienceFrames = 12000;

// Entry d must be the key that moves by dirX[d], dirY[d], since stepToward uses one index for all
// three.
constexpr int arrowKeys[4] = {KeyUp, KeyLeft, KeyRight, KeyDown};

bool surfaceLevel() { return game.levelKind == Island || game.levelKind == Forest; }
bool atExit(int x, int y) { return x == game.exitX && y == game.exitY; }

// Tells whether the bot may plan a step onto a cell. A blocked cell counts as open when a Foe
// stands there, or a Barrier the bot has the tool for and is willing to spend it on.
bool enterable(int x, int y) {
    // The bounds test has to come first, as it guards the grid reads after it.
    if (!blockGrid.inside(x, y) || floorGrid[x][y] == 0) return false;
    if (blockGrid[x][y] == 0) return true;
    for (const Entity& e : entities) {
        if (e.x != x || e.y != y) continue;
        if (e.kind == Foe) return true;
        // Below ground a key opens one door: it is kept for the exit.
        if (e.kind == Barrier) return game.hasTool != 0 && (surfaceLevel() || atExit(x, y));
    }
    // Blocked by something that is neither a Foe nor a Barrier, so the walk must go round it.
    return false;
}

// Numbers the cells column by column: with 7 rows, cell (2, 3) is 2 * 7 + 3 = 17.
size_t cell(int x, int y, int rows) {
    return static_cast<size_t>(x) * static_cast<size_t>(rows) + static_cast<size_t>(y);
}

// The arrow of the first step of a shortest walk to an entity the goal
// wants, or 0 when none can be reached. Foes and barriers on the way are
// fought or opened.
int stepToward(const std::function<bool(const Entity&)>& goal) {
    const int cols = blockGrid.columns(), rows = blockGrid.rows();
    // Holds -1 for a cell not reached yet, 4 for the start, and otherwise the direction 0 to 3 of
    // the first step that led there. It serves as both the visited mark and the answer, so no path
    // has to be traced back.
    std::vector<int> first(static_cast<size_t>(cols) * static_cast<size_t>(rows), -1);
    std::vector<char> wanted(first.size(), 0);
    bool any = false;
    for (const Entity& e : entities)
        if (e.kind != Player && goal(e) && blockGrid.inside(e.x, e.y)) {
            wanted[cell(e.x, e.y, rows)] = 1;
            any = true;
        }
    if (!any) return 0;
    std::deque<std::pair<int, int>> open{{game.player->x, game.player->y}};
    // Marking the start also means that a wanted entity on the Player's own cell is not found:
    // there is no step to take toward it.
    first[cell(game.player->x, game.player->y, rows)] = 4;
    while (!open.empty()) {
        auto [x, y] = open.front();
        open.pop_front();
        const int from = first[cell(x, y, rows)];
        for (int d = 0; d < 4; ++d) {
            const int nx = x + dirX[static_cast<size_t>(d)], ny = y + dirY[static_cast<size_t>(d)];
            if (!enterable(nx, ny)) continue;
            const size_t i = cell(nx, ny, rows);
            if (first[i] != -1) continue;
            // A neighbour of the start takes its own direction and cells further on inherit it.
            // Going right (2) and then up keeps 2, so the answer is KeyRight.
            first[i] = from == 4 ? d : from;
            // Cells are discovered in order of distance, so the first wanted one is a nearest one
            // and the search can stop.
            if (wanted[i]) return arrowKeys[first[i]];
            open.emplace_back(nx, ny);
        }
    }
    return 0;
}

std::function<bool(const Entity&)> ofKind(int kind) {
    return [kind](const Entity& e) { return e.kind == kind; };
}

// Tries the goals in order and heads for the first that can be reached, so the order of the pushes
// is the bot's priority. While hunting it wants Foes before all else; otherwise it gathers things
// first. The exit is left for last in both cases.
int chooseArrow(bool hunting) {
    std::vector<std::function<bool(const Entity&)>> goals;
    if (hunting) {
        goals.push_back(ofKind(Foe));
        if (!game.hasTool) goals.push_back(ofKind(Tool)); // for a locked exit
    } else {
        if (!game.hasTool) goals.push_back(ofKind(Tool));
        goals.push_back(ofKind(Feast));
        goals.push_back(ofKind(Doubloon));
        goals.push_back(ofKind(TreasurePile));
        if (game.hasTool && surfaceLevel())
            goals.push_back([](const Entity& e) { return e.kind == Barrier && !atExit(e.x, e.y); });
    }
    // A result of 0 means that no such entity exists or none can be reached, and the next goal
    // gets its turn.
    for (const auto& goal : goals)
        if (int key = stepToward(goal)) return key;
    // The exit is found through an entity lying on its cell. With none there, or no way to it, the
    // result is 0 and no key is pressed.
    return stepToward([](const Entity& e) { return atExit(e.x, e.y); });
}

// The middle of where the button was drawn in the frame just presented.
bool findButton(const HeadlessPlatform& hp, int id, int& x, int& y) {
    // An id outside the table counts as not found. x and y are left alone whenever the result is
    // false.
    if (id < 0 || id >= static_cast<int>(buttonSprites.size())) return false;
    const auto& images = buttonSprites[static_cast<size_t>(id)];
    // Either of the button's two images will do. Sprite 0 is ruled out so that a zero in the table
    // cannot match a draw.
    for (const DrawCall& d : hp.draws)
        if ((d.op == DrawOp::Keyed || d.op == DrawOp::Opaque) && d.target == 0 && d.sprite != 0 &&
            (d.sprite == images[0] || d.sprite == images[1])) {
            x = d.x + d.w / 2, y = d.y + d.h / 2;
            return true;
        }
    return false;
}

// Recognises the name entry by what is on screen: playerName ends in a dot and that same text was
// drawn in font35. The test for an empty name must precede back(), which is undefined on an empty
// string.
bool nameEntryShown(const HeadlessPlatform& hp) {
    if (game.playerName.empty() || game.playerName.back() != '.') return false;
    for (const DrawCall& d : hp.draws)
        if (d.op == DrawOp::Text && d.font == font35 && d.text == game.playerName) return true;
    return false;
}

// The per-flip script of one run.
class Driver {
public:
    // Keeps references only, so the platform and the run must outlive the driver.
    Driver(EndingPlatform& hp, const Run& run) : hp_(hp), run_(run) {}

    // Does one frame's worth of work. Buttons come before the name entry and the name entry before
    // play, since a level may still exist behind them.
    void onFlip() {
        // Has to read the sound log before clearLogs() empties it at the end.
        count();
        if (++tally.frames > patienceFrames) throw GaveUp{};
        if (!buttons.empty())
            answerButtons();
        else if (nameEntryShown(hp_))
            typeName();
        else if (game.player != nullptr)
            play();
        // The flag holds while the buttons stay up, which limits the bot to one answer per menu or
        // notice.
        if (buttons.empty()) choiceTaken_ = false;
        if (!buttons.empty()) inName_ = false;
        // Without this the next flip would count the same sounds again and could find buttons that
        // are no longer drawn.
        hp_.clearLogs();
    }

    Tally tally;

private:
    void count() {
        for (const SoundCall& s : hp_.sounds) {
            // Only the start of a sound counts as an event. A game over is the exception, told by
            // its looped sound.
            const bool starts = s.op == SoundOp::Play || s.op == SoundOp::Voice;
            if (starts && s.sound == sfx.dig) ++tally.digs;
            if (starts && s.sound == sfx.unlock) ++tally.unlocks;
            if (starts && s.sound == sfx.brawl) ++tally.fights;
            if (starts && s.sound == sfx.crunch) ++tally.foesBeaten;
            if (starts && s.sound == sfx.fanfare) ++tally.completions;
            if (s.op == SoundOp::Looped && s.sound == sfx.sadLoop) ++tally.gameOvers;
        }
        // Other food gulps too: a Feast is counted as one that was under the
        // Player and is gone.
        bool feastUnder = false;
        if (game.player != nullptr)
            for (const Entity& e : entities)
                feastUnder = feastUnder || (e.kind == Feast && e.x == game.player->x && e.y == game.player->y);
        // Counts the change from true to false, so a Feast that lies there for many frames is
        // counted once.
        if (feastWasUnder_ && !feastUnder) ++tally.feasts;
        feastWasUnder_ = feastUnder;
        // Overwritten at each flip, so the value of the last flip remains; recordGame compares it
        // with its time limit.
        tally.clockMs = hp_.clock();
    }

    void releaseAll() {
        // Does not go through release(), which would erase from the set this loop is walking.
        for (int k : held_) hp_.releaseKey(k);
        held_.clear();
    }
    void press(int k) {
        hp_.pressKey(k);
        held_.insert(k);
    }
    void release(int k) {
        hp_.releaseKey(k);
        held_.erase(k);
    }

    void click(int id) {
        int x = 0, y = 0;
        // When the button is not drawn in this frame, choiceTaken_ stays false and the next flip
        // tries again.
        if (!findButton(hp_, id, x, y)) return;
        hp_.setMouse(x, y);
        hp_.pushEvent(WindowEvent::LeftButtonReleased);
        choiceTaken_ = true;
    }

    void answerButtons() {
        // Keys still down from play must not stay held under a menu.
        releaseAll();
        if (choiceTaken_) return;  // the pressed button is held for a moment
        // A notice does not advance menuShown_, so scripts list real menus only.
        if (buttons.size() == 1) { // the notice
            click(buttons.front().id);
            return;
        }
        // Once the script runs out, further menus are answered by closing the window.
        const int choice = menuShown_ < run_.menu.size() ? run_.menu[menuShown_] : closeWindow;
        if (choice == closeWindow) {
            hp_.pushEvent(WindowEvent::CloseWindow);
            choiceTaken_ = true;
        } else {
            click(choice);
        }
        // Moves on only when the answer was really given, and starts the name script for this
        // choice from its beginning.
        if (choiceTaken_) {
            ++menuShown_;
            nameStep_ = 0, typed_ = 0;
        }
    }

    void typeName() {
        if (!held_.empty()) { // a key pressed last frame goes up now
            releaseAll();
            return;
        }
        // inName_ stays set until buttons appear again, so one entry counts once however many
        // frames it takes.
        if (!inName_) ++tally.nameEntries;
        inName_ = true;
        // The names go with the menu choices: the first choice uses names[0]. Before any menu was
        // answered the subtraction wraps to a huge value, and the size test below returns.
        const size_t entry = menuShown_ - 1;
        if (entry >= run_.names.size()) return;
        const std::vector<NameStep>& steps = run_.names[entry];
        if (nameStep_ >= steps.size()) {
            press(KeyReturn);
            return;
        }
        // One character goes in per flip, then the step's key in a flip of its own. "Anne" with
        // key 0 takes four flips, and the fifth presses Return because no steps are left.
        const NameStep& s = steps[nameStep_];
        if (typed_ < s.type.size()) {
            hp_.typeText(s.type.substr(typed_++, 1));
            // Stays on this step while characters remain or its key is still to come.
            if (typed_ < s.type.size() || s.key != 0) return;
        } else if (s.key != 0) {
            press(s.key);
        }
        ++nameStep_, typed_ = 0;
    }

    void play() {
        // Return taps answer every message that waits for a key.
        if (held_.count(KeyReturn))
            release(KeyReturn);
        else
            press(KeyReturn);
        // 0 turns this off. closed_ keeps the event from being sent again at each later flip.
        if (run_.closeOnLevel != 0 && game.levelNumber >= run_.closeOnLevel && !closed_) {
            hp_.pushEvent(WindowEvent::CloseWindow);
            closed_ = true;
        }
        // The step count stays past the mark, so suspended_ is what limits this to one Escape. 0
        // turns it off.
        if (run_.suspendAtStep != 0 && !suspended_ && game.steps >= run_.suspendAtStep) {
            press(KeyEscape);
            suspended_ = true;
            return;
        }
        // An arrow is down for one flip and up at the next, so each step is a new press and the
        // way is chosen anew from the current state of the level.
        if (arrow_ != 0) {
            release(arrow_);
            arrow_ = 0;
            return;
        }
        if (game.player->hidden) return; // in a fight or on the exit
        // With completeLevels 2 the bot plays levels 1 and 2 for their goods and starts hunting on
        // level 3.
        const bool hunting = game.levelNumber > run_.completeLevels;
        arrow_ = chooseArrow(hunting);
        if (arrow_ != 0) press(arrow_);
    }

    EndingPlatform& hp_;
    const Run& run_;
    std::set<int> held_;
    int arrow_ = 0;
    // menuShown_ counts answered menus, nameStep_ is the place in the current name script and
    // typed_ the characters already sent of that step.
    size_t menuShown_ = 0, nameStep_ = 0, typed_ = 0;
    bool choiceTaken_ = false, inName_ = false, suspended_ = false, closed_ = false, feastWasUnder_ = false;
};

// The state that passes from one run to the next, as names relative to the working folder. The
// recorder is given the same list.
const char* const gameFiles[] = {"highscores.dat", "casualSaveGame.sav", "survivalSaveGame.sav"};

constexpr const char* tieName = "Flint";

// Builds the records from a reset world with the given luck. A tieScore above 0 also enters
// tieName in the Casual ladder; otherwise the fresh records are saved as they are.
void writeStartRecords(int luck, int32_t tieScore) {
    resetWorld();
    buildFreshLadder();
    game.luckReserve = {luck, luck};
    if (tieScore > 0) {
        // insertLadderEntry() takes no arguments, so mode, name and score must be in the globals
        // before the call.
        game.playMode = Casual;
        game.playerName = tieName;
        currentRecord->score = tieScore;
        insertLadderEntry(); // saves
    } else {
        saveRecords();
    }
}

// Looks for the Player's first entry in the ladder of the mode just played. It relies on playMode
// and playerName as the run left them, so it must be called before anything resets the world.
void lookAtLadder(Tally& t) {
    const LadderEntry* above = nullptr;
    for (const LadderEntry& e : ladder) {
        if (e.rank < 1 || e.mode != game.playMode) continue;
        if (e.name == game.playerName && !t.onLadder) {
            t.onLadder = true;
            t.ladderScore = e.score;
            // True only when the entry directly above in the same mode is the planted one with an
            // equal score: Flint 500 followed by Anne 500.
            t.belowItsTie = above != nullptr && above->name == tieName && above->score == e.score;
        }
        above = &e;
    }
}

bool playRuns(const Game& g, const std::string& folder, std::vector<std::string>& recordings,
              std::vector<Tally>& tallies, std::string& why);

} // namespace

bool recordGame(const Game& g, const std::string& folder, const std::string& runDir,
                std::vector<std::string>& recordings, std::vector<Tally>& tallies, std::string& why) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    support::linkRunAssets(runDir, folder);
    const fs::path home = fs::current_path();
    fs::current_path(folder, ec);
    if (ec) {
        why = "cannot work in " + folder;
        return false;
    }
    bool ok = true;
    if (g.startLuck >= 0) writeStartRecords(g.startLuck, 0);
    if (g.tieOnLadder) {
        ok = playRuns(g, folder, recordings, tallies, why);
        if (ok) {
            for (const char* name : gameFiles) fs::remove(name, ec);
            writeStartRecords(g.startLuck, tallies.back().ladderScore);
        }
    }
    ok = ok && playRuns(g, folder, recordings, tallies, why);
    fs::current_path(home);
    if (!ok) return false;
    for (size_t k = 0; k < tallies.size(); ++k)
        if (tallies[k].clockMs >= 60000) {
            why = "run " + std::to_string(k + 1) + " took " + std::to_string(tallies[k].clockMs) + " ms of game time";
            return false;
        }
    why = g.check(tallies);
    return why.empty();
}

namespace {

// Yields nothing when ok holds, or the complaint followed by "; ", so that a check can add up all
// its failures into one message.
std::string need(bool ok, const char* what) { return ok ? "" : std::string(what) + "; "; }

// Lost fights have no sound count of their own: 3 fights with 2 Foes beaten mean that one was
// lost.
std::string casualCheck(const std::vector<Tally>& t) {
    const Tally& r = t.at(0);
    return need(r.ended, "the program did not end") + need(!r.casualSaved, "a save left behind") +
           need(r.digs > 0, "no dig") + need(r.unlocks > 0, "no unlock") + need(r.foesBeaten > 0, "no fight won") +
           need(r.fights > r.foesBeaten, "no fight lost") + need(r.feasts > 0, "no Feast") +
           need(r.completions >= 2, "fewer than two levels completed") + need(r.gameOvers == 1, "no game over") +
           need(r.onLadder, "not on the ladder") + need(r.belowItsTie, "not right below the entry it ties with");
}

// Reads two tallies: the first run must leave a save, and the second must use it up and complete
// its level.
std::string suspendCheck(const std::vector<Tally>& t) {
    return need(t.at(0).ended && t.at(1).ended, "a run did not end") + need(t.at(0).casualSaved, "nothing suspended") +
           need(!t.at(1).casualSaved, "the save outlived its resume") +
           need(t.at(1).nameEntries == 0, "the resume asked for a name") +
           need(t.at(0).gameOvers == 0 && t.at(1).gameOvers == 0, "a game ended") +
           need(t.at(1).completions > 0, "the resumed level was not completed");
}

std::string survivalCheck(const std::vector<Tally>& t) {
    return need(t.at(0).ended, "the program did not end") + need(t.at(0).fights > t.at(0).foesBeaten, "no fight lost") +
           need(t.at(0).gameOvers == 1, "no game over") + need(t.at(0).onLadder, "not on the ladder");
}

std::string nameCheck(const std::vector<Tally>& t) {
    return need(t.at(0).ended, "the program did not end") + need(t.at(0).nameEntries == 2, "not two name entries");
}

} // namespace

const std::vector<Game>& goldenGames() {
    // A Game lists name, first seed, runs, starting luck, whether it needs the tie, and its check.
    // A Run lists menu choices, name scripts, levels to complete, the step to suspend at and the
    // level to close on.
    static const std::vector<Game> games{
        // Two levels completed (an Island dug, a Cellar unlocked), then Foes
        // hunted on the third and its exit taken too early. Luck of fights
        // starts low so that one is lost.
        {"casual", 1824, {Run{{Casual, closeWindow}, {{{"Anne", 0}}}, 2, 0, 0}}, 20, true, casualCheck},
        // Escape a few steps in, the window closed at the menu; the second
        // run resumes without a name and completes the level.
        {"suspend",
         100,
         {Run{{Casual, closeWindow}, {{{"Kidd", 0}}}, 1, 12, 0}, Run{{Casual, closeWindow}, {}, 1, 0, 2}},
         -1,
         false,
         suspendCheck},
        // Two levels meant, with the single life: a lost fight ends it first.
        {"survival", 200, {Run{{Survival, closeWindow}, {{{"Read", 0}}}, 2, 0, 0}}, 30, false, survivalCheck},
        // A name cut back, the entry left with Escape, then a second name
        // typed up to the longest a name may be, one more character refused,
        // one taken back, one that names may not hold refused; the window
        // closed on the first level.
        {"name-entry",
         300,
         {Run{{Casual, Survival, closeWindow},
              {{{"Bonny", 0}, {"", KeyBackspace}, {"", KeyBackspace}, {"", KeyEscape}},
               {{"Calico Jack Rackhamm", 0}, {"x", 0}, {"", KeyBackspace}, {"#", 0}}},
              0,
              0,
              1}},
         -1,
         false,
         nameCheck},
    };
    return games;
}

} // namespace sw::golden

namespace sw::golden {
namespace {

// Each run in the working folder, recorded beside it.
bool playRuns(const Game& g, const std::string& folder, std::vector<std::string>& recordings,
              std::vector<Tally>& tallies, std::string& why) {
    recordings.clear();
    tallies.clear();
    bool ok = true;
    // The files are not reset between runs, which is what lets a second run resume the save of the
    // first.
    for (size_t k = 0; k < g.runs.size() && ok; ++k) {
        // The recording goes into the parent of the working folder: for the folder out/work, the
        // first run of "casual" gives out/casual-1.rec.
        const std::string path = (fs::path(folder).parent_path() / g.name).string() + "-" + std::to_string(k + 1) +
                                 ".rec";
        // hp and driver are declared outside the recorder's block because the recorder forwards to
        // hp and each flip calls the driver, so both must outlive it.
        EndingPlatform hp;
        Driver driver(hp, g.runs[k]);
        hp.onFlip = [&driver](int) { driver.onFlip(); };
        // Each run has its own seed, 100 and 101 for "suspend". The recorder and seedRandom() must
        // be given the same one.
        const uint64_t seed = g.seed + k;
        {
            RecordingPlatform rec(hp, path, seed, {std::begin(gameFiles), std::end(gameFiles)});
            if (!rec.ok()) {
                why = "cannot write " + path;
                ok = false;
                break;
            }
            setPlatform(&rec);
            seedRandom(seed);
            try {
                // If the program returned without calling shutdown, ended would stay false and the
                // check would report it.
                runProgram();
            } catch (const ProgramEnd&) {
                driver.tally.ended = true;
            } catch (const GaveUp&) {
                why = "run " + std::to_string(k + 1) + " still going after " + std::to_string(patienceFrames) +
                      " frames (level " + std::to_string(game.levelNumber) + ")";
                // Stops the loop after this run, but its tally and recording path are still added
                // below.
                ok = false;
            }
        }
        // hp ends with this turn of the loop, so the global pointer must be dropped first.
        setPlatform(nullptr);
        lookAtLadder(driver.tally);
        driver.tally.casualSaved = fs::exists("casualSaveGame.sav");
        driver.tally.survivalSaved = fs::exists("survivalSaveGame.sav");
        recordings.push_back(path);
        tallies.push_back(driver.tally);
    }
    return ok;
}

} // namespace
} // namespace sw::golden
