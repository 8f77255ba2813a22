// artc: turns a pixel-art text file into an 80 x 80 PNG.
//
//   artc PALETTE ART OUT.png           the game's sprite, keyed
//   artc PALETTE ART OUT.png SIZE      a SIZE x SIZE desktop icon: the key
//                                      made transparent, each output pixel
//                                      the area average of the art under it
//
// The palette file maps one character to one colour ("k 20 16 24"); every
// sprite of the game shares it, so the whole pack keeps one set of colours.
// '.' is the transparent key: pure black, or pure white for a file that says
// "key white". No other character may map to the key colour, so a figure can
// never punch an accidental hole in itself.
//
// An art file holds directives and then, after "rows", 20 rows of 20
// characters, each drawn as a 4 x 4 block. "opaque" forbids the key anywhere.
// "noise C seed=N cell=N jitter=F : a b c" makes C a procedural character:
// each art pixel marked C takes one of a, b, c from a smooth value noise that
// wraps at the tile's edge, so a floor repeats across cells without seams.
#include "platform/png_io.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int artSide = 20;
constexpr int scale = 4;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Noise {
    uint32_t seed = 1;
    int cell = 5;
    double jitter = 0.0;
    std::vector<char> keys;
};

[[noreturn]] void fail(const std::string& where, const std::string& why) {
    std::fprintf(stderr, "artc: %s: %s\n", where.c_str(), why.c_str());
    std::exit(1);
}

std::string stripComment(const std::string& line) {
    auto hash = line.find('#');
    std::string s = hash == std::string::npos ? line : line.substr(0, hash);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

std::map<char, Rgb> readPalette(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    std::map<char, Rgb> palette;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string s = stripComment(line);
        if (s.empty()) continue;
        std::istringstream fields(s);
        std::string key;
        Rgb c;
        if (!(fields >> key >> c.r >> c.g >> c.b) || key.size() != 1)
            fail(path + ":" + std::to_string(lineNo), "expected: KEY R G B");
        if (key[0] == '.') fail(path + ":" + std::to_string(lineNo), "'.' is the transparent key");
        if (palette.count(key[0])) fail(path + ":" + std::to_string(lineNo), "key used twice");
        palette[key[0]] = c;
    }
    return palette;
}

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double unit(uint32_t h) { return (h & 0xFFFFFF) / double(0x1000000); }

// Smooth value noise on a lattice that wraps at the tile edge, plus white
// jitter per art pixel; both tile because the lattice period divides the side.
double noiseAt(const Noise& n, int x, int y) {
    int period = artSide / n.cell;
    double fx = double(x) / n.cell, fy = double(y) / n.cell;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    double tx = fx - x0, ty = fy - y0;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto lattice = [&](int lx, int ly) {
        return unit(hash(uint32_t((lx % period + period) % period), uint32_t((ly % period + period) % period), n.seed));
    };
    double top = lattice(x0, y0) * (1 - tx) + lattice(x0 + 1, y0) * tx;
    double bottom = lattice(x0, y0 + 1) * (1 - tx) + lattice(x0 + 1, y0 + 1) * tx;
    double smooth = top * (1 - ty) + bottom * ty;
    double white = unit(hash(uint32_t(x), uint32_t(y), n.seed + 7919));
    return smooth * (1 - n.jitter) + white * n.jitter;
}

// Resamples the tile to size x size by area, key pixels counting as fully
// transparent; colours are averaged by coverage so edges do not darken.
sw::Image iconOf(const sw::Image& tile, Rgb key, int size) {
    sw::Image icon;
    icon.width = icon.height = size;
    icon.rgba.assign(size_t(size) * size * 4, 0);
    const double step = double(tile.width) / size;
    for (int oy = 0; oy < size; ++oy) {
        for (int ox = 0; ox < size; ++ox) {
            double sum[3] = {0, 0, 0}, covered = 0, area = 0;
            const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
            for (int y = int(y0); y < int(std::ceil(y1)) && y < tile.height; ++y) {
                const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
                for (int x = int(x0); x < int(std::ceil(x1)) && x < tile.width; ++x) {
                    const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, double(x)));
                    const uint8_t* px = &tile.rgba[(size_t(y) * tile.width + size_t(x)) * 4];
                    area += w;
                    if (px[0] == key.r && px[1] == key.g && px[2] == key.b) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += w * px[c];
                    covered += w;
                }
            }
            uint8_t* out = &icon.rgba[(size_t(oy) * size + size_t(ox)) * 4];
            if (covered > 0)
                for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::lround(sum[c] / covered));
            out[3] = uint8_t(std::lround(255.0 * covered / area));
        }
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: artc PALETTE ART OUT.png [SIZE]\n");
        return 2;
    }
    const int iconSize = argc == 5 ? std::atoi(argv[4]) : 0;
    if (argc == 5 && (iconSize < 1 || iconSize > 1024)) fail(argv[4], "SIZE is 1..1024");
    const std::string artPath = argv[2];
    std::map<char, Rgb> palette = readPalette(argv[1]);

    std::ifstream in(artPath);
    if (!in) fail(artPath, "cannot open");
    bool opaque = false;
    Rgb key{0, 0, 0};
    std::map<char, Noise> noises;
    std::vector<std::string> rows;
    bool inRows = false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string where = artPath + ":" + std::to_string(lineNo);
        if (inRows) {
            std::string s = stripComment(line);
            if (s.empty()) continue;
            if (int(s.size()) != artSide) fail(where, "a row must be 20 characters");
            rows.push_back(s);
            continue;
        }
        std::string s = stripComment(line);
        if (s.empty()) continue;
        std::istringstream fields(s);
        std::string word;
        fields >> word;
        if (word == "rows") {
            inRows = true;
        } else if (word == "opaque") {
            opaque = true;
        } else if (word == "key") {
            std::string colour;
            fields >> colour;
            if (colour == "white")
                key = {255, 255, 255};
            else if (colour != "black")
                fail(where, "key is black or white");
        } else if (word == "noise") {
            std::string ch;
            fields >> ch;
            if (ch.size() != 1 || palette.count(ch[0]) || ch[0] == '.') fail(where, "noise needs a fresh character");
            Noise n;
            std::string tok;
            while (fields >> tok && tok != ":") {
                auto eq = tok.find('=');
                if (eq == std::string::npos) fail(where, "expected NAME=VALUE");
                std::string name = tok.substr(0, eq), value = tok.substr(eq + 1);
                if (name == "seed")
                    n.seed = uint32_t(std::stoul(value));
                else if (name == "cell")
                    n.cell = std::stoi(value);
                else if (name == "jitter")
                    n.jitter = std::stod(value);
                else
                    fail(where, "unknown noise setting " + name);
            }
            if (n.cell <= 0 || artSide % n.cell != 0) fail(where, "cell must divide 20");
            while (fields >> tok) {
                if (tok.size() != 1 || !palette.count(tok[0])) fail(where, "noise colours must be palette keys");
                n.keys.push_back(tok[0]);
            }
            if (n.keys.empty()) fail(where, "noise needs colours");
            noises[ch[0]] = n;
        } else {
            fail(where, "unknown directive " + word);
        }
    }
    if (int(rows.size()) != artSide) fail(artPath, "needs exactly 20 rows");

    for (const auto& [ch, c] : palette) {
        if (c.r == key.r && c.g == key.g && c.b == key.b)
            fail(artPath, std::string("palette key '") + ch + "' has the transparent colour");
    }

    sw::Image image;
    image.width = artSide * scale;
    image.height = artSide * scale;
    image.rgba.assign(size_t(image.width) * image.height * 4, 255);
    for (int y = 0; y < artSide; ++y) {
        for (int x = 0; x < artSide; ++x) {
            char ch = rows[size_t(y)][size_t(x)];
            Rgb c = key;
            if (ch == '.') {
                if (opaque) fail(artPath, "an opaque tile has a transparent pixel");
            } else if (auto n = noises.find(ch); n != noises.end()) {
                double v = noiseAt(n->second, x, y);
                size_t i = std::min(n->second.keys.size() - 1, size_t(v * double(n->second.keys.size())));
                c = palette[n->second.keys[i]];
            } else if (auto p = palette.find(ch); p != palette.end()) {
                c = p->second;
            } else {
                fail(artPath, std::string("row ") + std::to_string(y + 1) + ": unknown character '" + ch + "'");
            }
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    uint8_t* px = &image.rgba[(size_t(y * scale + dy) * image.width + size_t(x * scale + dx)) * 4];
                    px[0] = uint8_t(c.r);
                    px[1] = uint8_t(c.g);
                    px[2] = uint8_t(c.b);
                }
            }
        }
    }
    if (iconSize > 0) image = iconOf(image, key, iconSize);
    if (!sw::encodePng(argv[3], image)) fail(argv[3], "cannot write");
    return 0;
}
