// The modules and the one-way rule between them. Each folder's README states
// the same rule in words; this test holds the tree to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One row of the rule table. A file belongs to the module when its path starts with one of the
// prefixes, and mayInclude is matched by name against the module of the included header. The table
// rows, the scan of the sources and the two checks on the resulting edges meet in moduleOf, which
// turns a path into its row.
struct Module {
    std::string name;
    std::vector<std::string> prefixes; // source paths, relative to the tree
    std::set<std::string> mayInclude;  // besides itself
};

// Most specific prefixes first: a file belongs to the first module that names it.
const std::vector<Module>& modules() {
    // Order matters where prefixes overlap: "records/files.h" also starts with "records/", so
    // files must stand before records, and likewise model before levels and score before play. The
    // dot at the end of "play/score." takes in both the header and the source but not a name such
    // as play/scoreboard.h.
    static const std::vector<Module> table{
        {"files", {"records/files."}, {}},
        {"platform", {"platform/"}, {}},
        {"model", {"levels/world_model.", "levels/catalogue."}, {"platform"}},
        {"presentation", {"presentation/"}, {"model", "platform"}},
        {"dialogs", {"dialogs/"}, {"presentation", "model", "platform"}},
        {"score", {"play/score."}, {"presentation", "model"}},
        {"levels", {"levels/"}, {"score", "dialogs", "presentation", "model", "platform"}},
        {"records", {"records/"}, {"levels", "dialogs", "presentation", "model", "files", "platform"}},
        {"play", {"play/"}, {"records", "levels", "score", "dialogs", "presentation", "model", "platform"}},
        {"shell",
         {"shell/"},
         {"play", "records", "levels", "score", "dialogs", "presentation", "model", "files", "platform"}},
    };
    return table;
}

// Returns a pointer into the static table, so it stays valid and callers can compare two results
// to see whether the modules are the same. Null means that no prefix fits.
const Module* moduleOf(const std::string& path) {
    for (const Module& m : modules())
        for (const std::string& prefix : m.prefixes)
            if (path.rfind(prefix, 0) == 0) return &m;
    return nullptr;
}

struct Include {
    std::string from, to; // tree-relative paths
    int line = 0;
};

// Reads the text line by line without running the preprocessor, so an include inside a disabled
// #if counts too. The quoted path is kept as written and not resolved against the including
// folder, so a bare "frame.h" would match no module. A file that cannot be opened gives an empty
// list.
std::vector<Include> includesIn(const fs::path& root, const std::string& rel) {
    std::vector<Include> found;
    std::ifstream in(root / rel);
    // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (std::regex_search(line, m, quoted)) found.push_back({rel, m[1].str(), n});
    }
    return found;
}

// Paths come back relative to root and with forward slashes, the form the prefixes use. A missing
// folder makes the directory iterator throw.
std::vector<std::string> gameSources(const fs::path& root) {
    std::vector<std::string> files;
    for (const char* folder : {"shell", "dialogs", "levels", "play", "presentation", "records", "platform"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    return files;
}

// Edges of the module graph that the rules do not allow, as readable lines.
std::vector<std::string> violations(const std::vector<Include>& includes) {
    std::vector<std::string> bad;
    for (const Include& inc : includes) {
        const Module* from = moduleOf(inc.from);
        const Module* to = moduleOf(inc.to);
        // A source without a module is passed over here, since EveryGameFileBelongsToAModule
        // reports it.
        if (!from) continue;
        if (!to) {
            bad.push_back(inc.from + ":" + std::to_string(inc.line) + " includes " + inc.to +
                          ", which belongs to no module");
            continue;
        }
        // Includes inside one module are always allowed. For records/ladder.cpp including
        // play/turn.h, the records row does not list play, so a line is added.
        if (from != to && !from->mayInclude.count(to->name))
            bad.push_back(inc.from + ":" + std::to_string(inc.line) + " (" + from->name + ") includes " + inc.to +
                          " (" + to->name + ")");
    }
    return bad;
}

// A cycle in a graph of names, or "" when there is none.
std::string findCycleIn(std::map<std::string, std::set<std::string>> edges) {
    std::map<std::string, int> state; // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& n) {
        state[n] = 1;
        path.push_back(n);
        for (const std::string& next : edges[n]) {
            if (state[next] == 1) {
                for (const std::string& p : path) cycle += p + " -> ";
                cycle += next;
                return true;
            }
            if (state[next] == 0 && visit(next)) return true;
        }
        path.pop_back();
        state[n] = 2;
        return false;
    };
    // visit may add target-only names to edges; std::map keeps the walk valid.
    for (const auto& entry : edges)
        if (state[entry.first] == 0 && visit(entry.first)) return cycle;
    return "";
}

// A cycle among the module edges actually present, or "" when there is none.
std::string findCycle(const std::vector<Include>& includes) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& inc : includes) {
        const Module* from = moduleOf(inc.from);
        const Module* to = moduleOf(inc.to);
        if (from && to && from != to) edges[from->name].insert(to->name);
    }
    return findCycleIn(edges);
}

// A header and its .cpp are one unit: "play/turn".
std::string unitOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

// A cycle of units inside one module (turn.cpp includes pickup.h while
// pickup.cpp includes turn.h), or "" when there is none.
std::string findFileCycle(const std::vector<Include>& includes) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& inc : includes) {
        const Module* from = moduleOf(inc.from);
        if (from && from == moduleOf(inc.to) && unitOf(inc.from) != unitOf(inc.to))
            edges[unitOf(inc.from)].insert(unitOf(inc.to));
    }
    return findCycleIn(edges);
}

TEST(IncludeRules, EveryGameFileBelongsToAModule) {
    const fs::path root = SW_SOURCE_DIR;
    for (const std::string& file : gameSources(root)) EXPECT_NE(moduleOf(file), nullptr) << file;
}

TEST(IncludeRules, TheTreeKeepsTheOneWayRule) {
    const fs::path root = SW_SOURCE_DIR;
    std::vector<Include> all;
    for (const std::string& file : gameSources(root)) {
        auto found = includesIn(root, file);
        all.insert(all.end(), found.begin(), found.end());
    }
    ASSERT_GT(all.size(), 50u) << "the scan found hardly any includes; is SW_SOURCE_DIR right?";
    for (const std::string& line : violations(all)) ADD_FAILURE() << line;
    EXPECT_EQ(findCycle(all), "");
    EXPECT_EQ(findFileCycle(all), "");
}

TEST(IncludeRules, OnlyThePlatformSeesSdl) {
    const fs::path root = SW_SOURCE_DIR;
    static const std::regex sdl(R"(^\s*#\s*include\s*[<"]SDL)");
    for (const std::string& file : gameSources(root)) {
        if (file.rfind("platform/", 0) == 0) continue;
        std::ifstream in(root / file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) EXPECT_FALSE(std::regex_search(line, sdl)) << file << ":" << n;
    }
}

// The checker itself: an upward include and both kinds of cycle are caught.
TEST(IncludeRules, TheCheckerCatchesUpwardEdgesAndCycles) {
    std::vector<Include> upward{{"presentation/frame.cpp", "shell/startup.h", 3}};
    ASSERT_EQ(violations(upward).size(), 1u);
    EXPECT_NE(violations(upward)[0].find("(presentation) includes shell/startup.h (shell)"), std::string::npos);

    std::vector<Include> loop{{"dialogs/modal.cpp", "records/suspend.h", 1},
                              {"records/suspend.cpp", "dialogs/modal.h", 1}};
    EXPECT_NE(findCycle(loop), "");
    EXPECT_EQ(findCycle({{"records/suspend.cpp", "dialogs/modal.h", 1}}), "");

    std::vector<Include> files{{"play/turn.cpp", "play/pickup.h", 1}, {"play/pickup.cpp", "play/turn.h", 1}};
    EXPECT_EQ(findCycle(files), "") << "one module is no module cycle";
    EXPECT_NE(findFileCycle(files), "");
    EXPECT_EQ(findFileCycle({{"play/turn.cpp", "play/turn.h", 1}, {"play/turn.cpp", "play/pickup.h", 1}}), "");

    std::vector<Include> stray{{"play/turn.cpp", "nowhere/thing.h", 1}};
    EXPECT_EQ(violations(stray).size(), 1u);
}

} // namespace
