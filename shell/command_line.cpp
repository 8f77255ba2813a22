#include "shell/command_line.h"

namespace sw {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            c.action = CommandLine::Action::Help;
            return c; // asking for help wins over anything else on the line
        }
        if (a == "--version") {
            c.action = CommandLine::Action::Version;
        } else if (a == "--fullscreen") {
            c.fullscreenOverride = 1;
        } else if (a == "--windowed") {
            c.fullscreenOverride = 0;
        } else if (c.action != CommandLine::Action::Bad) {
            c.action = CommandLine::Action::Bad;
            c.bad = a;
        }
    }
    return c;
}

std::string usageText() {
    return "Usage: saltwhistles [--fullscreen | --windowed]\n"
           "       saltwhistles --help | --version\n"
           "\n"
           "A turn-based pirate treasure hunt.\n"
           "\n"
           "Options:\n"
           "  --fullscreen   play on the whole screen this time\n"
           "  --windowed     play in a window this time\n"
           "  -h, --help     show this text and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Keys:\n"
           "  arrows, W A S D, keypad 8 4 6 2, h j k l   walk one step per key release\n"
           "  Space (held)   show the ladder of best scores\n"
           "  Escape         leave the game; it is saved and resumed next time\n"
           "  M              sound on or off (remembered)\n"
           "  Return/Space   go on after a message\n"
           "  In the menus: click a button, or move with Left/Right or Tab and\n"
           "  press Return or Space. Escape at the mode choice quits.\n"
           "  A gamepad works too: stick or d-pad walk, A is Return, B is Escape,\n"
           "  Y or Back shows the ladder.\n"
           "The exit lies under a dig site or a door: find the level's tool.\n"
           "\n"
           "Records and saved games live in $XDG_DATA_HOME/saltwhistles\n"
           "(~/.local/share/saltwhistles) for an installed game, otherwise in\n"
           "the folder the game was started in.\n";
}

std::string versionText() { return "saltwhistles 2.0\n"; }

} // namespace sw
