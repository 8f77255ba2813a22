// The generated asset pack, read back the way the game reads it.
#include "platform/png_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string runDir = SW_RUN_DIR;

// How a sprite is shown decides what it must look like.
enum class Role {
    Floor,  // drawn opaque: may use any colour but the key
    Figure, // keyed, with a transparent margin round the whole figure
    Wall,   // keyed overlay that may fill the cell, corners left open
    Wash,   // keyed overlay covering the whole cell (hurt, hunger)
    Fog,    // keyed white
};

// The name is the bare file stem: "tree" stands for tree.png in the run folder and tree.art among
// the sources.
struct SpriteCase {
    const char* name;
    Role role;
};

// Three tests walk this table: the role checks, the folder listing and the rebuild. A new sprite
// therefore needs a row here, its .art source and a higher count in the folder test.
const SpriteCase sprites[] = {
    {"ground", Role::Floor},    {"cellarFloor", Role::Floor}, {"cryptFloor", Role::Floor}, {"sand", Role::Floor},
    {"0", Role::Figure},        {"5", Role::Figure},          {"6", Role::Figure},         {"7", Role::Figure},
    {"8", Role::Figure},        {"9", Role::Figure},          {"10", Role::Figure},        {"11", Role::Figure},
    {"12", Role::Figure},       {"13", Role::Figure},         {"14", Role::Figure},        {"15", Role::Figure},
    {"16", Role::Figure},       {"17", Role::Figure},         {"18", Role::Figure},        {"grave", Role::Figure},
    {"hole", Role::Figure},     {"holeSand", Role::Figure},   {"key", Role::Figure},       {"shovel", Role::Figure},
    {"open", Role::Figure},     {"door", Role::Figure},       {"tree", Role::Wall},        {"palm", Role::Wall},
    {"cellarWall", Role::Wall}, {"cryptWall", Role::Wall},    {"hasSword", Role::Figure},  {"hasShield", Role::Figure},
    {"fight", Role::Figure},    {"fow", Role::Fog},           {"dead", Role::Figure},      {"starved", Role::Figure},
    {"damage", Role::Wash},     {"hunger", Role::Wash},
};

// Effects and loops are kept apart because they have different length limits and different recipe
// extensions, .sfx and .song.
const char* const effects[] = {"unlock", "empty", "close", "crunch", "bite",     "shovel",  "rustle", "score",
                               "bonus",  "loot",  "gulp",  "brawl",  "coin",     "sword",   "wear",   "key",
                               "oneUp",  "steps", "door",  "hurt",   "gameOver", "fanfare", "rip",    "shatter",
                               "woosh",  "torch", "nom",   "grab",   "dig"};
const char* const loops[] = {"dungeonLoop", "ahoiLoop", "mysteryLoop", "sadLoop"};

constexpr int tile = 80;
// With a tile of 80 this makes columns and rows 0 to 3 and 76 to 79 the border that a Figure must
// leave black.
constexpr int margin = 4; // one art pixel

struct Pixel {
    uint8_t r, g, b, a;
    bool black() const { return r == 0 && g == 0 && b == 0; }
    bool white() const { return r == 255 && g == 255 && b == 255; }
};

// Pixels lie row by row, four bytes each: in an 80 wide image (3, 1) starts at byte (80 + 3) * 4 =
// 332. The range is not checked, so callers must keep x and y inside the image.
Pixel at(const sw::Image& img, int x, int y) {
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

sw::Image sprite(const std::string& name) { return sw::decodePng(runDir + "/GRAPHICS/" + name + ".png"); }

// The opaque pixels of a sprite keyed black, as (x, y) pairs.
std::vector<std::pair<int, int>> figure(const sw::Image& img) {
    // Only exact 0,0,0 counts as transparent; a pixel of 1,0,0 already belongs to the figure.
    // Alpha is not looked at. An all-black image gives an empty list.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (!at(img, x, y).black()) out.emplace_back(x, y);
    return out;
}

// Both corners are inclusive. The start values are inside out, so the first pixel sets all four;
// with no pixels x1 stays at -1, below x0.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

Box bounds(const std::vector<std::pair<int, int>>& pixels) {
    Box b;
    for (auto [x, y] : pixels) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
    }
    return b;
}

struct Mean {
    double r = 0, g = 0, b = 0;
};

// Averages every pixel, key-coloured ones included. That suits the floors and washes it is used
// on, as their roles allow no black pixel that would pull the mean down.
Mean mean(const sw::Image& img) {
    Mean m;
    size_t n = size_t(img.width) * img.height;
    for (size_t i = 0; i < n; ++i) {
        m.r += img.rgba[i * 4];
        m.g += img.rgba[i * 4 + 1];
        m.b += img.rgba[i * 4 + 2];
    }
    m.r /= double(n);
    m.g /= double(n);
    m.b /= double(n);
    return m;
}

TEST(AssetsTest, EverySpriteDecodesAtTileSizeAndKeysAsItsRoleNeeds) {
    for (const SpriteCase& c : sprites) {
        SCOPED_TRACE(c.name);
        sw::Image img = sprite(c.name);
        // These two stop the test on a wrong size, because the loops below run to 79 in both
        // directions and would read outside a smaller image.
        ASSERT_EQ(img.width, tile);
        ASSERT_EQ(img.height, tile);
        int black = 0, white = 0, translucent = 0;
        bool borderClear = true;
        for (int y = 0; y < tile; ++y) {
            for (int x = 0; x < tile; ++x) {
                Pixel p = at(img, x, y);
                // Each bool adds 0 or 1, so the three sums are pixel counts out of 6400.
                black += p.black();
                white += p.white();
                translucent += p.a != 255;
                bool border = x < margin || y < margin || x >= tile - margin || y >= tile - margin;
                if (border && !p.black()) borderClear = false;
            }
        }
        // The renderer keys by colour; partial alpha would fade pixels twice.
        EXPECT_EQ(translucent, 0);
        const int all = tile * tile;
        switch (c.role) {
        case Role::Floor: EXPECT_EQ(black, 0) << "a floor shows through its own holes"; break;
        case Role::Figure:
            EXPECT_GT(all - black, 0) << "no figure";
            EXPECT_TRUE(borderClear) << "the figure touches the tile edge";
            break;
        case Role::Wall:
            // More than 1600 of the 6400 pixels must be drawn.
            EXPECT_GT(all - black, all / 4) << "a wall too slight to block the eye";
            for (auto [x, y] : {std::pair{0, 0}, {tile - 1, 0}, {0, tile - 1}, {tile - 1, tile - 1}})
                EXPECT_TRUE(at(img, x, y).black()) << "corner " << x << "," << y << " not transparent";
            break;
        case Role::Wash: EXPECT_EQ(black, 0) << "the wash has holes"; break;
        case Role::Fog: {
            // Fog is keyed on white, so here white is the transparent colour and at least one
            // pixel must differ from it. Each of the others must have a channel sum below 180:
            // 60,60,59 passes and 60,60,60 does not.
            EXPECT_LT(white, all) << "the fog is all transparent";
            for (int y = 0; y < tile; ++y) {
                for (int x = 0; x < tile; ++x) {
                    Pixel p = at(img, x, y);
                    if (p.white()) continue;
                    // A veil, not a picture: near-white would read as a hole
                    // that failed to key.
                    EXPECT_LT(p.r + p.g + p.b, 3 * 60) << "at " << x << "," << y;
                }
            }
            break;
        }
        }
    }
}

// Rotation as the renderer does it: clockwise about the tile centre.
bool staysInTile(const std::vector<std::pair<int, int>>& pixels, double degrees, int dx, int dy) {
    // With y pointing down, this matrix turns clockwise: at 90 degrees a point 40 to the right of
    // the centre, (40, 0), goes to (0, 40), straight below it.
    const double rad = degrees * 3.14159265358979323846 / 180.0, c = std::cos(rad), s = std::sin(rad);
    for (auto [x, y] : pixels) {
        // Tests the four corners of each pixel, not its centre. The turned pixel is a convex
        // square, so it lies inside the tile exactly when its corners do.
        for (double cx : {x + 0.0, x + 1.0}) {
            for (double cy : {y + 0.0, y + 1.0}) {
                double px = cx - tile / 2.0, py = cy - tile / 2.0;
                // The offset is added after the turn, so it shifts along the screen axes whatever
                // the angle.
                double rx = px * c - py * s + tile / 2.0 + dx, ry = px * s + py * c + tile / 2.0 + dy;
                // Touching the edge is allowed. At 0 degrees with dx 5, a pixel at x 74 ends at 74
                // + 1 + 5 = 80 and passes, while x 75 fails.
                if (rx < 0 || ry < 0 || rx > tile || ry > tile) return false;
            }
        }
    }
    // An empty list also arrives here, which is why the callers first assert that the figure has
    // pixels.
    return true;
}

// The foe is tried at three angles with nine offsets each, the freely turning sprites at 24 angles
// without an offset.
TEST(AssetsTest, TurnedSpritesStayInsideTheirTile) {
    auto foe = figure(sprite("7"));
    ASSERT_FALSE(foe.empty());
    for (double angle : {0.0, 350.0, 10.0})
        for (int dx : {-5, 0, 5})
            for (int dy : {-5, 0, 5})
                EXPECT_TRUE(staysInTile(foe, angle, dx, dy))
                    << "foe at " << angle << " deg, offset " << dx << "," << dy;
    // Splats and the fight cloud turn to any angle.
    for (const char* name : {"16", "fight"}) {
        auto pixels = figure(sprite(name));
        ASSERT_FALSE(pixels.empty()) << name;
        for (int angle = 0; angle < 360; angle += 15)
            EXPECT_TRUE(staysInTile(pixels, angle, 0, 0)) << name << " at " << angle << " deg";
    }
}

TEST(AssetsTest, PanelIconsKeepClearOfTheirNeighbours) {
    // Hearts step 35 px along the panel, so one heart is at most 35 px wide.
    Box heart = bounds(figure(sprite("8")));
    // The box is inclusive, hence the + 1: columns 20 to 54 make a width of 35, the widest that
    // passes.
    EXPECT_LE(heart.x1 - heart.x0 + 1, 35);
    // The tool sits at panel x 20 and the torch at 100.
    Box torch = bounds(figure(sprite("11")));
    for (const char* tool : {"shovel", "key"}) {
        Box b = bounds(figure(sprite(tool)));
        // Adding the panel position turns sprite columns into panel columns. A tool whose last
        // column is 70 ends at 90, so the torch's first drawn column must lie beyond that.
        EXPECT_LT(20 + b.x1, 100 + torch.x0) << tool << " runs into the torch";
    }
    // The doubloon at x 50 sits left of its count at x 130.
    Box coin = bounds(figure(sprite("9")));
    EXPECT_LT(50 + coin.x1, 130);
}

TEST(AssetsTest, EquipmentOverlaysSitOnTheCaptain) {
    sw::Image captain = sprite("0");
    for (const char* name : {"hasSword", "hasShield"}) {
        SCOPED_TRACE(name);
        sw::Image overlay = sprite(name);
        auto pixels = figure(overlay);
        ASSERT_FALSE(pixels.empty());
        // Held, not floating: much of it lies on or right beside his figure.
        auto besideCaptain = [&](int x, int y) {
            // Looks at the pixel and its eight neighbours. The clamps keep the search inside the
            // tile, since at() does not check its range.
            for (int ny = std::max(0, y - 1); ny <= std::min(tile - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(tile - 1, x + 1); ++nx)
                    if (!at(captain, nx, ny).black()) return true;
            return false;
        };
        int touching = 0;
        for (auto [x, y] : pixels) touching += besideCaptain(x, y);
        // The division rounds down: an overlay of 205 pixels needs more than 20 touching ones, so
        // 21.
        EXPECT_GT(touching, int(pixels.size()) / 10);
    }
}

TEST(AssetsTest, TheFourKindsAndTheTwoWashesAreDistinct) {
    Mean sand = mean(sprite("sand")), ground = mean(sprite("ground"));
    Mean cellar = mean(sprite("cellarFloor")), crypt = mean(sprite("cryptFloor"));
    // The sum of three channel means runs from 0 to 765, so the margin of 150 below is an average
    // of 50 per channel.
    auto light = [](Mean m) { return m.r + m.g + m.b; };
    EXPECT_GT(light(sand), light(ground) + 150) << "sunny sand";
    EXPECT_GT(light(sand), light(cellar) + 150);
    EXPECT_GT(ground.g, ground.r) << "green forest";
    EXPECT_GT(ground.g, ground.b);
    // Grey is judged by red and blue lying close together, in either direction.
    EXPECT_LT(std::fabs(cellar.r - cellar.b), 20) << "grey cellar";
    EXPECT_GT(crypt.b, crypt.r + 20) << "cold crypt";

    Mean hurt = mean(sprite("damage")), hunger = mean(sprite("hunger"));
    // Dominance is checked as a ratio, which holds for a dark wash as well as a bright one.
    EXPECT_GT(hurt.r, 2 * hurt.g) << "red wash";
    EXPECT_GT(hurt.r, 2 * hurt.b);
    EXPECT_GT(hunger.g, hunger.r) << "yellow-green wash";
    EXPECT_GT(hunger.g, 2 * hunger.b);
}

// ok stays false until a 16-bit data chunk has been read after a PCM format chunk, so a default
// Wav means an unreadable file.
struct Wav {
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples; // interleaved
    bool ok = false;
};

// Each byte is widened before its shift, as a high byte of 128 or more shifted by 24 would not fit
// a signed int. The caller makes sure that four bytes exist from i on.
uint32_t le32(const std::vector<uint8_t>& d, size_t i) {
    return uint32_t(d[i]) | uint32_t(d[i + 1]) << 8 | uint32_t(d[i + 2]) << 16 | uint32_t(d[i + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t i) { return uint16_t(d[i] | d[i + 1] << 8); }

// Walks the RIFF chunks from byte 12 and skips the ones it does not know. A missing file reads as
// no bytes at all and fails the length check, so it comes back with ok false.
Wav readWav(const std::string& path) {
    Wav w;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || std::string(d.begin(), d.begin() + 4) != "RIFF" ||
        std::string(d.begin() + 8, d.begin() + 12) != "WAVE")
        return w;
    bool haveFormat = false;
    // Goes on only while a whole 8-byte chunk header, id and size, is left.
    for (size_t i = 12; i + 8 <= d.size();) {
        std::string id(d.begin() + long(i), d.begin() + long(i) + 4);
        size_t size = le32(d, i + 4);
        // A chunk that claims more bytes than the file has ends the walk before its contents are
        // touched.
        if (i + 8 + size > d.size()) return w;
        // The fields read below end at byte i + 23, which is the last of the 16 bytes required
        // here.
        if (id == "fmt " && size >= 16) {
            if (le16(d, i + 8) != 1) return w; // PCM only
            w.channels = le16(d, i + 10);
            w.rate = int(le32(d, i + 12));
            w.bits = le16(d, i + 22);
            haveFormat = true;
        } else if (id == "data" && haveFormat && w.bits == 16) {
            // The conversion to int16_t restores the sign, so bytes FF FF become -1. An odd byte
            // at the end of the chunk is left out.
            for (size_t k = 0; k + 1 < size; k += 2) w.samples.push_back(int16_t(le16(d, i + 8 + k)));
            w.ok = true;
        }
        // RIFF pads chunks to an even length without counting the pad byte in the size: a chunk of
        // 5 bytes moves i on by 8 + 5 + 1 = 14.
        i += 8 + size + (size & 1);
    }
    return w;
}

// The loudest sample allowed: -1 dBFS.
const int peakLimit = int(32767 * std::pow(10.0, -1.0 / 20.0));

// An ASSERT in here leaves only this function, not the test that called it, so callers run on
// after a failure.
void checkCommon(const Wav& w, double minSeconds, double maxSeconds) {
    ASSERT_TRUE(w.ok) << "not a 16-bit PCM WAV";
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bits, 16);
    ASSERT_TRUE(w.channels == 1 || w.channels == 2);
    // Samples are interleaved, so 88200 of them in stereo at 44100 Hz make one second.
    double seconds = double(w.samples.size()) / w.channels / w.rate;
    EXPECT_GE(seconds, minSeconds);
    EXPECT_LE(seconds, maxSeconds);
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit an int16_t.
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
    // The limit works out at 29203; the lower bound below is 3276, a tenth of full scale.
    EXPECT_LE(peak, peakLimit) << "louder than -1 dBFS";
    EXPECT_GT(peak, 32767 / 10) << "next to silent";
}

TEST(AssetsTest, EffectsAreTrimmedAndStartAndEndWithoutAClick) {
    for (const char* name : effects) {
        SCOPED_TRACE(name);
        Wav w = readWav(runDir + "/SOUNDS/" + name + ".wav");
        checkCommon(w, 0.03, 3.0);
        // Needed because the test continues after a failed checkCommon, and front() and back()
        // must not be called on an empty list.
        if (w.samples.empty()) continue;
        const size_t frames = w.samples.size() / size_t(w.channels);
        // 328 is about a hundredth of full scale. A sound that begins or ends further from zero
        // makes an audible jump.
        EXPECT_LE(std::abs(int(w.samples.front())), 328) << "starts with a click";
        EXPECT_LE(std::abs(int(w.samples.back())), 328) << "ends with a click";
        // Trimmed: sound within the first and the last 30 ms.
        const size_t window = std::min(frames, size_t(44100 * 0.03)) * size_t(w.channels);
        // About a thousandth of full scale, so faint noise does not pass as sound. The window is
        // capped at the length of the effect, which keeps a very short one from running past its
        // samples.
        auto loud = [](int16_t s) { return std::abs(int(s)) > 33; };
        EXPECT_TRUE(std::any_of(w.samples.begin(), w.samples.begin() + long(window), loud)) << "silence at the start";
        EXPECT_TRUE(std::any_of(w.samples.end() - long(window), w.samples.end(), loud)) << "silence at the end";
    }
}

TEST(AssetsTest, LoopsJoinTheirEndToTheirStartSmoothly) {
    for (const char* name : loops) {
        SCOPED_TRACE(name);
        Wav w = readWav(runDir + "/SOUNDS/" + name + ".wav");
        checkCommon(w, 20.0, 60.0);
        const size_t ch = size_t(w.channels), n = w.samples.size() / ch;
        ASSERT_GT(n, 1000u);
        // Each channel is checked by itself, since neighbouring samples in stereo belong to
        // different channels.
        for (size_t c = 0; c < ch; ++c) {
            auto s = [&](size_t frame) { return int(w.samples[frame * ch + c]); };
            int around = 0;
            // Finds the largest step between neighbouring frames among the first 65 and the last
            // 65. The jump from the last frame back to the first may be no larger, so the seam is
            // measured against the music around it.
            for (size_t k = 0; k < 64; ++k) {
                around = std::max(around, std::abs(s(k + 1) - s(k)));
                around = std::max(around, std::abs(s(n - 1 - k) - s(n - 2 - k)));
            }
            EXPECT_LE(std::abs(s(0) - s(n - 1)), around) << "the seam jumps";
            // Silence at the seam would be a gap in the music.
            int level = 0;
            // 4410 frames are a tenth of a second at 44100 Hz, taken on both sides of the seam.
            for (size_t k = 0; k < 4410; ++k) level = std::max({level, std::abs(s(k)), std::abs(s(n - 1 - k))});
            EXPECT_GT(level, 328) << "a gap at the seam";
        }
    }
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    // A missing folder gives an empty set, so the comparison fails with a readable difference;
    // directory_iterator would throw.
    if (!fs::is_directory(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(AssetsTest, TheRunFolderHoldsExactlyTheGamesFiles) {
    std::set<std::string> graphics, sounds;
    for (const SpriteCase& c : sprites) graphics.insert(std::string(c.name) + ".png");
    for (const char* e : effects) sounds.insert(std::string(e) + ".wav");
    for (const char* l : loops) sounds.insert(std::string(l) + ".wav");
    // The sets drop duplicates, so a name listed twice shows up here as a count that is too low.
    EXPECT_EQ(graphics.size(), 38u);
    EXPECT_EQ(sounds.size(), 33u);
    // Comparing whole sets reports a stray file as well as a missing one.
    EXPECT_EQ(filesIn(fs::path(runDir) / "GRAPHICS"), graphics);
    EXPECT_EQ(filesIn(fs::path(runDir) / "SOUNDS"), sounds);
    EXPECT_FALSE(fs::exists(fs::path(runDir) / "Treamd.ttf"));
}

// Gives an empty string when the file cannot be opened.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// std::system passes the command to a shell, and the quotes keep a path with spaces together as
// one argument.
std::string quote(const std::string& path) { return "'" + path + "'"; }

// Making the pack again from the same sources must give the same bytes.
TEST(AssetsTest, RebuildingFromTheSourcesGivesTheSameBytes) {
    const fs::path src = fs::path(SW_SOURCE_DIR) / "assets", bin = SW_BINARY_DIR;
    const fs::path out = bin / "scratch" / "assets_rebuild";
    // Clears earlier output first, so that a file left from a previous run cannot stand in for one
    // the tools did not write.
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string artc = (bin / "tools" / "artc" / "artc").string();
    const std::string synth = (bin / "tools" / "synth" / "synth").string();
    ASSERT_TRUE(fs::exists(artc) && fs::exists(synth));
    for (const SpriteCase& c : sprites) {
        fs::path made = out / (std::string(c.name) + ".png");
        // artc takes the palette, the drawing and the output path, in that order.
        std::string cmd = quote(artc) + " " + quote((src / "art" / "palette.txt").string()) + " " +
                          quote((src / "art" / (std::string(c.name) + ".art")).string()) + " " + quote(made.string());
        // A failed tool stops the test at once, with the command shown, before its output is
        // compared.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        EXPECT_EQ(readAll(made), readAll(fs::path(runDir) / "GRAPHICS" / made.filename())) << c.name;
    }
    // Both kinds of sound go through the same tool and differ only in the extension of their
    // recipe.
    std::vector<std::pair<std::string, std::string>> recipes;
    for (const char* e : effects) recipes.emplace_back(e, ".sfx");
    for (const char* l : loops) recipes.emplace_back(l, ".song");
    for (const auto& [name, ext] : recipes) {
        fs::path made = out / (name + ".wav");
        std::string cmd = quote(synth) + " " + quote((src / "sound" / (name + ext)).string()) + " " +
                          quote(made.string());
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        EXPECT_EQ(readAll(made), readAll(fs::path(runDir) / "SOUNDS" / made.filename())) << name;
    }
}

} // namespace
