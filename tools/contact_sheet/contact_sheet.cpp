// contact_sheet: one PNG that shows the art as a player sees it.
//
//   contact_sheet GRAPHICS_DIR OUT.png
//
// Every sprite is keyed the way the game keys it (pure black left out, pure
// white for the fog), drawn over each of the four floors, with the tilts,
// offsets and opacities the game uses; then a small scene per level kind with
// the fog rings, and the side-panel icons at their panel positions. Labels
// use a built-in 3 x 5 pixel font so the tool needs nothing but libpng.
#include "platform/pixels.h"
#include "platform/png_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using sw::Image;
namespace pix = sw::pixels;

// Says which colour draw() leaves out of a sprite. None copies each pixel as it is, which is what
// the floors need.
enum class Key { None, Black, White };

// The game's own pipeline draws here, so the sheet shows the keying, the
// opacity blend and the rotated sampling exactly as a frame does.
void draw(pix::Buffer& canvas, const pix::Buffer& image, int x, int y, Key key = Key::Black, int opacity = 255,
          int angle = 0) {
    // A buffer without pixels draws nothing, so the rest of the sheet is still made.
    if (image.px.empty()) return;
    // None also ends up with 0 here, but the flag passed below is then false, so black is not left
    // out.
    const uint32_t keyColour = key == Key::White ? 0xFFFFFFu : 0u;
    pix::rotated(canvas, image, x, y, angle, key != Key::None, keyColour, opacity);
}

// 3 x 5 glyphs: five rows of three cells, top row first.
const std::map<char, std::string>& glyphs() {
    // Each string is five groups of three cells with one blank between groups, 19 characters in
    // all. text() relies on that exact spacing. The space has no entry.
    static const std::map<char, std::string> g = {
        {'a', "... ##. .## #.# ###"}, {'b', "#.. #.. ##. #.# ##."}, {'c', "... ... .## #.. .##"},
        {'d', "..# ..# .## #.# .##"}, {'e', "... .#. ### #.. .##"}, {'f', "..# .#. ### .#. .#."},
        {'g', "... .## #.# .## ##."}, {'h', "#.. #.. ##. #.# #.#"}, {'i', ".#. ... ##. .#. ###"},
        {'j', "..# ... ..# #.# .#."}, {'k', "#.. #.# ##. ##. #.#"}, {'l', "##. .#. .#. .#. ###"},
        {'m', "... ... ### ### #.#"}, {'n', "... ... ##. #.# #.#"}, {'o', "... ... .#. #.# .#."},
        {'p', "... ##. #.# ##. #.."}, {'q', "... .## #.# .## ..#"}, {'r', "... ... #.# ##. #.."},
        {'s', ".## #.. .#. ..# ##."}, {'t', ".#. ### .#. .#. ..#"}, {'u', "... ... #.# #.# .##"},
        {'v', "... ... #.# #.# .#."}, {'w', "... ... #.# ### ###"}, {'x', "... ... #.# .#. #.#"},
        {'y', "... #.# #.# .#. #.."}, {'z', "... ### .#. #.. ###"}, {'A', ".#. #.# ### #.# #.#"},
        {'B', "##. #.# ##. #.# ##."}, {'C', ".## #.. #.. #.. .##"}, {'D', "##. #.# #.# #.# ##."},
        {'E', "### #.. ##. #.. ###"}, {'F', "### #.. ##. #.. #.."}, {'G', ".## #.. #.# #.# .##"},
        {'H', "#.# #.# ### #.# #.#"}, {'I', "### .#. .#. .#. ###"}, {'J', "..# ..# ..# #.# .#."},
        {'K', "#.# #.# ##. #.# #.#"}, {'L', "#.. #.. #.. #.. ###"}, {'M', "#.# ### ### #.# #.#"},
        {'N', "##. #.# #.# #.# #.#"}, {'O', ".#. #.# #.# #.# .#."}, {'P', "##. #.# ##. #.. #.."},
        {'Q', ".#. #.# #.# ##. .##"}, {'R', "##. #.# ##. #.# #.#"}, {'S', ".## #.. .#. ..# ##."},
        {'T', "### .#. .#. .#. .#."}, {'U', "#.# #.# #.# #.# ###"}, {'V', "#.# #.# #.# #.# .#."},
        {'W', "#.# #.# ### ### #.#"}, {'X', "#.# #.# .#. #.# #.#"}, {'Y', "#.# #.# .#. .#. .#."},
        {'Z', "### ..# .#. #.. ###"}, {'0', "### #.# #.# #.# ###"}, {'1', ".#. ##. .#. .#. ###"},
        {'2', "##. ..# .#. #.. ###"}, {'3', "##. ..# .#. ..# ##."}, {'4', "#.# #.# ### ..# ..#"},
        {'5', "### #.. ##. ..# ##."}, {'6', ".## #.. ### #.# ###"}, {'7', "### ..# .#. .#. .#."},
        {'8', "### #.# ### #.# ###"}, {'9', "### #.# ### ..# ##."}, {'.', "... ... ... ... .#."},
        {'+', "... .#. ### .#. ..."}, {'-', "... ... ### ... ..."}, {'(', ".#. #.. #.. #.. .#."},
        {')', ".#. ..# ..# ..# .#."}, {':', "... .#. ... .#. ..."},
    };
    return g;
}

// Writes s with its top left corner at x, y. A character without a glyph, such as a space, draws
// nothing but still moves the pen on. There is no wrapping: at scale 2 a character takes 8 px, so
// a label of up to 12 characters stays within a 96 px cell.
void text(pix::Buffer& canvas, int x, int y, const std::string& s, int scale = 2) {
    const uint32_t ink = pix::pack(sw::Rgb{240, 236, 220});
    for (char ch : s) {
        auto it = glyphs().find(ch);
        if (it != glyphs().end()) {
            const std::string& rows = it->second; // "### #.# ..." with a blank between rows
            for (int i = 0; i < 15; ++i) {
                // Four characters per row skip the blank between groups. For i = 7 the row is 2
                // and the column 1, so index 2 * 4 + 1 = 9 is read, the middle cell of the third
                // row.
                if (rows[static_cast<size_t>(i / 3) * 4 + static_cast<size_t>(i % 3)] != '#') continue;
                pix::fill(canvas, x + (i % 3) * scale, y + (i / 3) * scale, scale, scale, ink);
            }
        }
        x += 4 * scale;
    }
}

// One labelled cell of the sheet. The files are drawn in order on the same spot, so later ones
// cover earlier ones.
struct Shot {
    std::string label;
    std::vector<std::string> files;
    // Applies to a lone file, or to the last of several; the ones beneath are drawn at 255.
    int opacity = 255;
    // A tilt to the other side is written as its full-circle value: the label -10 goes with 350.
    int angle = 0;
    // Added to both x and y.
    int offset = 0;
    Key key = Key::Black;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: contact_sheet GRAPHICS_DIR OUT.png\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::map<std::string, pix::Buffer> art;
    // Loads a sprite at its first use and keeps it. A failed decode is kept too, so a missing file
    // is reported once however often it is drawn. The returned references stay valid as more
    // sprites load, because a std::map does not move its elements.
    auto get = [&](const std::string& name) -> const pix::Buffer& {
        auto it = art.find(name);
        if (it == art.end()) {
            const Image image = sw::decodePng(dir + "/" + name + ".png");
            if (image.empty()) std::fprintf(stderr, "contact_sheet: missing %s.png\n", name.c_str());
            it = art.emplace(name, pix::fromImage(image)).first;
        }
        return it->second;
    };

    // The index f stands for the same level kind in floors and walls here and in barrier and tool
    // further down, so the four lists must keep one order.
    const char* floors[4] = {"sand", "ground", "cellarFloor", "cryptFloor"};
    const char* walls[4] = {"palm", "tree", "cellarWall", "cryptWall"};
    // The values after the files are opacity, angle and offset, in that order.
    std::vector<Shot> shots = {
        {"0", {"0"}},
        {"+hasSword", {"0", "hasSword"}},
        {"+hasShield", {"0", "hasShield"}},
        {"+both", {"0", "hasSword", "hasShield"}},
        {"dead", {"dead"}},
        {"starved", {"starved"}},
        {"5", {"5"}},
        {"6", {"6"}},
        {"7", {"7"}},
        {"7 -10 +5", {"7"}, 255, 350, 5},
        {"7 +10 -5", {"7"}, 255, 10, -5},
        {"8", {"8"}},
        {"9", {"9"}},
        {"10", {"10"}},
        {"11", {"11"}},
        {"12", {"12"}},
        {"13", {"13"}},
        {"14", {"14"}},
        {"15", {"15"}},
        {"16 op65", {"16"}, 65, 0},
        {"16op85 r120", {"16"}, 85, 120},
        {"17", {"17"}},
        {"18", {"18"}},
        {"grave", {"grave"}},
        {"hole", {"hole"}},
        {"holeSand", {"holeSand"}},
        {"shovel", {"shovel"}},
        {"key", {"key"}},
        {"door", {"door"}},
        {"open", {"open"}},
        {"palm", {"palm"}},
        {"tree", {"tree"}},
        {"cellarWall", {"cellarWall"}},
        {"cryptWall", {"cryptWall"}},
        {"fight r200", {"fight"}, 255, 200},
        {"fow op90", {"0", "fow"}, 90},
        {"fow op200", {"0", "fow"}, 200},
        {"damage op50", {"0", "damage"}, 50},
        {"hunger op50", {"0", "hunger"}, 50},
    };

    const int cellW = 96, cellH = 96, cols = 14, pad = 8;
    // Rounds up with the bare floor counted in: 39 shots make 40 cells, and (39 + 14) / 14 gives 3
    // rows.
    const int rowsPerFloor = int((shots.size() + cols) / cols); // +1 for the bare floor
    const int headerH = 20;
    const int sectionH = headerH + rowsPerFloor * cellH;
    const int sceneSide = 5 * 80;
    // The scenes stand two by two, each 400 px square with a 16 px gap, so this comes to 20 + 2 *
    // 416 = 852.
    const int scenesH = headerH + 2 * (sceneSide + 16);
    const int width = pad * 2 + cols * cellW;
    const int height = pad + 4 * sectionH + scenesH;
    pix::Buffer sheet;
    sheet.allocate(width, height, pix::pack(sw::Rgb{48, 48, 48}));

    int y0 = pad;
    for (int f = 0; f < 4; ++f) {
        text(sheet, pad, y0 + 4, std::string("on ") + floors[f]);
        // Runs one past the number of shots because cell 0 is the bare floor; cell i shows shots[i
        // - 1].
        for (size_t i = 0; i <= shots.size(); ++i) {
            int cx = pad + int(i % cols) * cellW, cy = y0 + headerH + int(i / cols) * cellH;
            draw(sheet, get(floors[f]), cx, cy, Key::None);
            if (i == 0) {
                text(sheet, cx, cy + 82, floors[f]);
                continue;
            }
            const Shot& s = shots[i - 1];
            for (size_t k = 0; k < s.files.size(); ++k) {
                // Only the last of several files takes a reduced opacity: in "fow op90" the "0"
                // stays solid and "fow" is blended at 90.
                bool overlay = k + 1 == s.files.size() && s.files.size() > 1 && s.opacity != 255;
                // The key goes by file and not by shot, since "fow" leaves out white while the "0"
                // under it leaves out black.
                Key key = s.files[k] == "fow" ? Key::White : Key::Black;
                // The condition groups as (overlay or a single file), and only then is the shot's
                // opacity chosen over 255.
                draw(sheet, get(s.files[k]), cx + s.offset, cy + s.offset, key,
                     overlay || s.files.size() == 1 ? s.opacity : 255, s.angle);
            }
            text(sheet, cx, cy + 82, s.label);
        }
        y0 += sectionH;
    }

    // A scene per kind: floor everywhere, a wall border with a gap, a few
    // things lying about, the captain in the middle and the fog rings over it
    // all, opacity by distance as the map view has it.
    text(sheet, pad, y0 + 4, "scenes with fog rings 50 90 140");
    // Indexed by ring, which runs from 0 to 2 in a 5 x 5 scene. A larger scene needs more entries.
    const int fogByRing[3] = {50, 90, 140};
    const char* barrier[4] = {"grave", "grave", "door", "door"};
    const char* tool[4] = {"shovel", "shovel", "key", "key"};
    for (int f = 0; f < 4; ++f) {
        // Kinds 0 and 1 fill the upper row, 2 and 3 the lower one.
        int sx = pad + (f % 2) * (sceneSide + 16);
        int sy = y0 + headerH + (f / 2) * (sceneSide + 16);
        for (int gx = 0; gx < 5; ++gx) {
            for (int gy = 0; gy < 5; ++gy) {
                int px = sx + gx * 80, py = sy + gy * 80;
                draw(sheet, get(floors[f]), px, py, Key::None);
                // The whole top row and the left column, with the gap at gy 2: five walls and
                // three more.
                bool wall = gy == 0 || (gx == 0 && gy != 2);
                if (wall) draw(sheet, get(walls[f]), px, py);
            }
        }
        // Drawn before "0" on the same cell, so that the captain lies over it.
        draw(sheet, get("16"), sx + 2 * 80, sy + 2 * 80, Key::Black, 75, 40);
        draw(sheet, get(barrier[f]), sx + 4 * 80, sy + 1 * 80);
        draw(sheet, get(tool[f]), sx + 1 * 80, sy + 3 * 80);
        draw(sheet, get("9"), sx + 3 * 80, sy + 3 * 80);
        draw(sheet, get("7"), sx + 3 * 80 + 5, sy + 1 * 80 - 5, Key::Black, 255, 10);
        draw(sheet, get("0"), sx + 2 * 80, sy + 2 * 80);
        draw(sheet, get("hasSword"), sx + 2 * 80, sy + 2 * 80);
        draw(sheet, get("14"), sx + 4 * 80, sy + 4 * 80);
        // The fog goes on in a pass of its own after everything else, or later sprites would cover
        // it.
        for (int gx = 0; gx < 5; ++gx) {
            for (int gy = 0; gy < 5; ++gy) {
                // The larger of the two distances gives square rings: the centre has 50, the eight
                // cells around it 90 and the sixteen outer ones 140.
                int ring = std::max(std::abs(gx - 2), std::abs(gy - 2));
                draw(sheet, get("fow"), sx + gx * 80, sy + gy * 80, Key::White, fogByRing[ring]);
            }
        }
    }

    // The side panel's icons at their panel positions: seven hearts stepping
    // 35 px right and 5 down, the tool and the lit torch, the doubloon.
    int px = pad + 2 * (sceneSide + 16) + 16, py = y0 + headerH - 150;
    text(sheet, px, y0 + 4, "panel icons (panel x 0..303)");
    // py lies 150 px above the lower edge of the header, so panel positions can be used unchanged:
    // panel y 150 is the top of this black area.
    pix::fill(sheet, px, py + 150, 304, 330, 0);
    for (int i = 0; i < 7; ++i) draw(sheet, get("8"), px + 35 * i, py + 150 + 5 * i);
    draw(sheet, get("shovel"), px + 20, py + 275);
    draw(sheet, get("11"), px + 100, py + 275);
    draw(sheet, get("9"), px + 50, py + 400);
    text(sheet, px + 130, py + 420, "x 12", 3);
    int kx = px;
    // The second panel goes below the first: 330 px of panel and a 20 px gap.
    py += 350;
    pix::fill(sheet, kx, py + 150, 304, 330, 0);
    for (int i = 0; i < 3; ++i) draw(sheet, get("8"), kx + 35 * i, py + 150 + 5 * i);
    draw(sheet, get("key"), kx + 20, py + 275);
    draw(sheet, get("9"), kx + 50, py + 400);
    text(sheet, kx + 130, py + 420, "x 0", 3);

    const Image out = pix::toImage(sheet);
    // A failed write gives status 1 and wrong arguments give 2. Missing sprites are only reported
    // on stderr and still end with 0.
    if (!sw::encodePng(argv[2], out)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
