// The game in a browser tab. The assets come packed with the page under
// /assets; the records and saves live in /data, which the browser keeps.
#include "dialogs/modal.h"
#include "levels/world_model.h"
#include "platform/web_platform.h"
#include "records/ladder.h"
#include "shell/startup.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

std::unique_ptr<sw::WebPlatform> runtime;

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

} // namespace

// A closed tab or a reload: what the close box does short of ending the
// program, since the page is going anyway. No suspend save is written. Before
// the first frame the records may not have been read yet, and writing them
// then would replace the player's with fresh ones.
extern "C" void swPageHide() {
    if (runtime && runtime->framesShown() > 0) sw::saveRecords();
}

// What scripts and the browser test read of the game: where it stands, and
// which of its files the data folder holds.
extern "C" const char* swDescribe() {
    static std::string text;
    const sw::GameState& g = sw::game;
    text = "{\"mode\":" + std::to_string(g.playMode) + ",\"name\":" + quoted(g.playerName) +
           ",\"level\":" + std::to_string(g.levelNumber) + ",\"steps\":" + std::to_string(g.steps) +
           ",\"buttons\":" + std::to_string(sw::buttons.size());
    if (g.player)
        text += ",\"x\":" + std::to_string(g.player->x) + ",\"y\":" + std::to_string(g.player->y) +
                ",\"exitX\":" + std::to_string(g.exitX) + ",\"exitY\":" + std::to_string(g.exitY);
    if (sw::currentRecord) text += ",\"score\":" + std::to_string(sw::currentRecord->score);
    text += ",\"files\":[";
    bool first = true;
    for (const char* f : {"highscores.dat", "casualSaveGame.sav", "survivalSaveGame.sav"}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(f, ec)) continue;
        text += (first ? "" : ",") + quoted(f);
        first = false;
    }
    return (text += "]}").c_str();
}

int main() {
    runtime = sw::makeWebPlatform();
    sw::setPlatform(runtime.get());
    // Without the browser's store the game still runs; its records last as long as the tab.
    if (!sw::webMountDataFolder("/data")) std::fprintf(stderr, "saltwhistles: the browser keeps no records here\n");
    std::error_code ec;
    std::filesystem::create_directories("/data", ec);
    std::filesystem::current_path("/data", ec);
    sw::webReportState("running");
    sw::runProgram();
}
