// saltwhistles-levelgen: makes levels as a new game does and writes each one
// in the save-file format.
//
//   saltwhistles-levelgen --seed S --mode casual|survival --levels N --out DIR
//       a new game's first N levels (N 1..10000), DIR/level-1.sav .. DIR/level-N.sav
//   saltwhistles-levelgen --seed S --mode M --kind island|forest|cellar|crypt
//                         --size n --level L --out FILE
//       one level of that kind, size (50..1000) and level number (1..10000)
//
// Optional: --name TEXT (the player name stored in the files; no control
// characters).
// Silent on success; a bad argument or an unusable path gives one line on
// stderr and exit code 2. A file is written beside its target and renamed
// over it, and only a writable regular file is ever replaced.
#include "levels/generate.h"
#include "levels/world_model.h"
#include "platform/headless_platform.h"
#include "platform/random.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace sw;

constexpr const char* toolName = "saltwhistles-levelgen";
// As far as a real game goes, and as far as the save reader accepts.
constexpr int32_t maxLevels = 10000;

[[noreturn]] void badArgument(const std::string& what) {
    std::fprintf(stderr, "%s: bad argument: %s\n", toolName, what.c_str());
    std::exit(2);
}

[[noreturn]] void refusedPath(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", toolName, path.c_str(), why.c_str());
    std::exit(2);
}

template <typename T>
std::optional<T> parseNumber(const std::string& text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// The state a new game starts from (program start, then the menu's reset).
void newGame(int32_t mode, const std::string& name) {
    resetWorld();
    game.playMode = mode;
    game.playerName = name;
    buildFreshLadder();
    clearLevel();
    game.levelSize = {0, 50, 50, 50, 50};
    game.lives = mode == Survival ? 1 : 3;
    game.levelNumber = 0;
    game.energy = 250;
    game.hasSword = 0;
    game.hasShield = 0;
    currentRecord->name = name;
    currentRecord->score = 0;
    currentRecord->mode = static_cast<uint8_t>(mode);
}

// The level goes to a new file beside the target, renamed over it at the end,
// so the target is never truncated in place, written through, or followed
// when it is a link; a file that is not writable is left alone.
void writeLevel(const std::string& path) {
    namespace fs = std::filesystem;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) refusedPath(path, "not a regular file");
        if ((st.st_mode & S_IWUSR) == 0) refusedPath(path, "write-protected");
    } else if (errno != ENOENT) {
        refusedPath(path, std::strerror(errno));
    }
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string hidden = "."; // appended: GCC 12 warns falsely on "." + ...
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string temporary = (folder / hidden).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) refusedPath(path, std::strerror(errno));
    // mkstemp makes the file private; a level gets the mode the game gives its saves.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool moded = ::fchmod(fd, 0644 & ~mask) == 0;
    ::close(fd);
    writeSaveFile(temporary);
    std::string why;
    if (!moded)
        why = "cannot set its mode";
    else if (fileSize(temporary) <= 0)
        why = "nothing could be written";
    else if (::rename(temporary.c_str(), path.c_str()) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        ::unlink(temporary.c_str());
        refusedPath(path, why);
    }
}

// A control character would end or split the name line of the file.
bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::map<std::string, bool> known{{"--seed", true}, {"--mode", true}, {"--levels", true}, {"--out", true},
                                            {"--kind", true}, {"--size", true}, {"--level", true},  {"--name", true}};
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string key = argv[i];
        if (!known.count(key)) badArgument(key);
        if (args.count(key)) badArgument(key + " (given twice)");
        if (i + 1 >= argc) badArgument(key + " (no value)");
        args[key] = argv[++i];
    }
    auto require = [&](const std::string& key) -> const std::string& {
        auto it = args.find(key);
        if (it == args.end()) badArgument(key + " (missing)");
        return it->second;
    };

    auto seed = parseNumber<uint64_t>(require("--seed"));
    if (!seed) badArgument("--seed " + args["--seed"]);

    const std::string& modeText = require("--mode");
    int32_t mode;
    if (modeText == "casual")
        mode = Casual;
    else if (modeText == "survival")
        mode = Survival;
    else
        badArgument("--mode " + modeText);

    const std::string out = require("--out");
    if (out.empty()) badArgument("--out (empty)");
    const std::string name = args.count("--name") ? args["--name"] : std::string();
    if (!printable(name)) badArgument("--name (holds a control character)");

    const bool series = args.count("--levels") != 0;
    const bool single = args.count("--kind") || args.count("--size") || args.count("--level");
    if (series && single)
        badArgument(args.count("--kind") ? "--kind (with --levels)" : "--levels (with --size/--level)");
    if (!series && !single) badArgument("--levels (missing)");

    int32_t count = 0, kind = 0, size = 0, levelNumber = 0;
    if (series) {
        auto n = parseNumber<int32_t>(args["--levels"]);
        if (!n || *n < 1 || *n > maxLevels) badArgument("--levels " + args["--levels"]);
        count = *n;
    } else {
        const std::map<std::string, int32_t> kinds{
            {"island", Island}, {"forest", Forest}, {"cellar", Cellar}, {"crypt", Crypt}};
        const std::string& kindText = require("--kind");
        auto k = kinds.find(kindText);
        if (k == kinds.end()) badArgument("--kind " + kindText);
        kind = k->second;
        // Sizes outside the game's range are not guaranteed room for every item.
        auto s = parseNumber<int32_t>(require("--size"));
        if (!s || *s < 50 || *s > 1000) badArgument("--size " + args["--size"]);
        size = *s;
        auto l = parseNumber<int32_t>(require("--level"));
        if (!l || *l < 1 || *l > maxLevels) badArgument("--level " + args["--level"]);
        levelNumber = *l;
    }

    HeadlessPlatform headless;
    setPlatform(&headless);
    seedRandom(*seed);
    newGame(mode, name);

    if (series) {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (!std::filesystem::is_directory(out)) refusedPath(out, "not a folder that can be made");
        for (int32_t k = 1; k <= count; ++k) {
            advanceLevel();
            generateLevel();
            writeLevel((std::filesystem::path(out) / ("level-" + std::to_string(k) + ".sav")).string());
        }
    } else {
        game.levelNumber = levelNumber;
        game.levelKind = kind;
        game.levelSize[kind] = size;
        chooseLevelParameters();
        generateLevel();
        writeLevel(out);
    }
    setPlatform(nullptr);
    return 0;
}
