// The SDL platform itself, on the offscreen driver: pixels are read back
// from the back buffer and from sprites.
#include "platform/png_io.h"
#include "platform/default_font.h"
#include "platform/sdl_platform.h"
#include "tests/test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace sw {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Rgb.
// The int{} conversions make the channels print as numbers even where their type would stream as a
// character.
static void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}
} // namespace sw

namespace sw::test {
namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb red{255, 0, 0};
constexpr Rgb grey{50, 60, 70};
constexpr Rgb blue{0, 0, 200};

// Compares channel by channel; the default tolerance of 1 absorbs the rounding of a blend.
bool near(Rgb a, Rgb b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Gives each test a fresh platform with an open window and a grey back buffer. Tests draw through
// sdl and read single pixels back with at(); a pixel that is still grey was not drawn on. The
// helpers that build sprites switch the drawing target and must switch it back to 0, the back
// buffer, or the test's next draws would land in the sprite.
class SdlPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdl = std::make_unique<SdlPlatform>(SdlOptions{false});
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on an
        // open window without checking for it.
        ASSERT_TRUE(sdl->startKeyboard());
        ASSERT_TRUE(sdl->startSprites());
        ASSERT_TRUE(sdl->openWindow(1024, 768, "Saltwhistles v2.0"));
        sdl->clearScreen(grey);
    }
    void TearDown() override { sdl.reset(); }

    Rgb at(int x, int y, Sprite s = 0) {
        // A failed read is reported by the EXPECT_TRUE and leaves 1, 2, 3 in the result.
        Rgb c{1, 2, 3};
        EXPECT_TRUE(sdl->readPixel(s, x, y, c)) << x << "," << y;
        return c;
    }
    // A sprite whose pixels are the given colours, left to right.
    Sprite strip(const std::vector<Rgb>& colours) {
        Sprite s = sdl->createSprite(static_cast<int>(colours.size()), 1);
        EXPECT_TRUE(sdl->setTarget(s));
        for (size_t i = 0; i < colours.size(); ++i) sdl->fillRect(static_cast<int>(i), 0, 1, 1, colours[i]);
        EXPECT_TRUE(sdl->setTarget(0));
        return s;
    }
    // Like strip(), but one colour over the whole area, for tests that need a sprite with some
    // height.
    Sprite solid(int w, int h, Rgb colour) {
        Sprite s = sdl->createSprite(w, h);
        sdl->setTarget(s);
        sdl->fillRect(0, 0, w, h, colour);
        sdl->setTarget(0);
        return s;
    }

    std::unique_ptr<SdlPlatform> sdl;
};

TEST_F(SdlPlatformTest, WindowIsTheFixedSizeWithItsTitle) {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl->window(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(SDL_GetWindowFlags(sdl->window()) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl->window()), "Saltwhistles v2.0");
    EXPECT_FALSE(sdl->openWindow(1024, 768, "again")); // one window only
}

TEST_F(SdlPlatformTest, CreatedSpritesAreBlackAndSized) {
    Sprite s = sdl->createSprite(7, 3);
    ASSERT_NE(s, 0);
    EXPECT_EQ(sdl->spriteWidth(s), 7);
    EXPECT_EQ(sdl->spriteHeight(s), 3);
    // Pixel (6, 2) is the last one of a 7 x 3 sprite, so reading it also shows that the full size
    // exists.
    EXPECT_EQ(at(6, 2, s), black);
    // A width or height of zero or less gives the empty handle 0.
    EXPECT_EQ(sdl->createSprite(0, 5), 0);
    EXPECT_EQ(sdl->createSprite(5, -1), 0);
}

TEST_F(SdlPlatformTest, KeyedDrawLeavesOutOnlyTheKeyColour) {
    struct Case {
        const char* name;
        bool keyWhite;
        Rgb expected[3]; // where the sprite is white, black, red
    };
    // Setting a key replaces the default one: with white as the key, black is drawn like any other
    // colour. Grey in the expected colours is the background showing through a pixel left out.
    const Case cases[] = {
        {"black by default", false, {white, grey, red}},
        {"white when set", true, {grey, black, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdl->clearScreen(grey);
        Sprite s = strip({white, black, red});
        if (c.keyWhite) sdl->setColourKey(s, white);
        sdl->drawKeyed(s, 10, 20);
        // The strip covers x 10 to 12, so 9 and 13 are the neighbours that must stay untouched.
        EXPECT_EQ(at(9, 20), grey);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(at(10 + i, 20), c.expected[i]) << i;
        EXPECT_EQ(at(13, 20), grey);
    }
}

TEST_F(SdlPlatformTest, OpaqueDisplayShowsTheKeyColour) {
    // The same strips as in the keyed test, but here neither the default key nor a chosen one may
    // leave a hole.
    for (bool keyWhite : {false, true}) {
        sdl->clearScreen(grey);
        Sprite s = strip({white, black, red});
        if (keyWhite) sdl->setColourKey(s, white);
        sdl->drawOpaque(s, 10, 20);
        EXPECT_EQ(at(10, 20), white);
        EXPECT_EQ(at(11, 20), black);
        EXPECT_EQ(at(12, 20), red);
    }
}

TEST_F(SdlPlatformTest, OpacityBlendsWithWhatIsBelow) {
    struct Case {
        int opacity;
        Rgb expected;
    };
    // The result is sprite * opacity / 255 plus background * (255 - opacity) / 255. At 64, red is
    // 200 * 64 / 255 = 50 and blue 200 * 191 / 255 = 150. Values above 255 count as 255, as the
    // row with 400 shows.
    const Case cases[] = {
        {0, {0, 0, 200}}, {64, {50, 0, 150}}, {128, {100, 0, 100}}, {255, {200, 0, 0}}, {400, {200, 0, 0}},
    };
    Sprite s = strip({Rgb{200, 0, 0}, black});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        sdl->clearScreen(blue);
        sdl->drawKeyed(s, 5, 5, c.opacity);
        EXPECT_TRUE(near(at(5, 5), c.expected)) << ::testing::PrintToString(at(5, 5));
        EXPECT_EQ(at(6, 5), blue); // the key stays out at any opacity
    }
}

TEST_F(SdlPlatformTest, DrawsAreClippedAtEveryEdge) {
    Sprite s = solid(30, 30, red);
    sdl->clearScreen(grey);
    // The first two positions cut the sprite at opposite corners: at (-15, -15) only its pixels up
    // to (14, 14) are on screen, at (1010, 750) those up to (1023, 767). The other two are wholly
    // outside.
    for (auto [x, y] : {std::pair{-15, -15}, {1010, 750}, {-100, 300}, {2000, 2000}}) {
        sdl->drawKeyed(s, x, y, 128);
        sdl->drawOpaque(s, x, y);
    }
    // Two rows starting at y = -5 end at -4, above the screen, so this blue must not appear at (0,
    // 0).
    sdl->fillRect(-5, -5, 2000, 2, blue);
    Sprite turned = solid(30, 30, blue);
    sdl->setRotation(turned, 45);
    // Positions near the limits of a 32-bit int: 2000000000 + 2000000000 does not fit into one,
    // and a right or bottom edge that wrapped round could bring the shape back on screen. Whatever
    // is drawn here is blue, so it would spoil the red and grey checks below.
    for (auto [x, y] : {std::pair{2000000000, 10}, {-2000000000, -2000000000}, {10, 2147483600}}) {
        sdl->drawKeyed(turned, x, y, 100);
        sdl->drawOpaque(turned, x, y);
        sdl->fillRect(x, y, 2000000000, 2000000000, blue);
        sdl->drawText(0, x, y, "far away", blue);
    }
    EXPECT_EQ(at(0, 0), red);
    EXPECT_EQ(at(14, 14), red);
    EXPECT_EQ(at(15, 15), grey);
    EXPECT_EQ(at(1023, 767), red);
    EXPECT_EQ(at(1009, 749), grey);
}

TEST_F(SdlPlatformTest, RotationTurnsClockwiseAboutTheCentre) {
    // A 41 x 11 bar, its centre at (120.5, 105.5) when drawn at (100, 100),
    // with a red marker at its right end and a keyed band at its left end.
    Sprite bar = solid(41, 11, blue);
    sdl->setTarget(bar);
    sdl->fillRect(37, 4, 3, 3, red);
    sdl->fillRect(0, 0, 3, 11, black);
    sdl->setTarget(0);

    struct Case {
        int degrees;
        int markerX, markerY; // the marker, 18 px right of the centre, turned
        int mirrorX, mirrorY; // where it would be turning the other way
        int leftX, leftY;     // inside the keyed band, turned
    };
    // At 10 degrees the marker moves to 120.5 + 18 cos 10 = 138.2 and 105.5 + 18 sin 10 = 108.6,
    // pixel (138, 108); y grows downwards, so a larger y on the right side means clockwise.
    // Turning the other way gives 105.5 - 3.1 = 102.4, the mirror row. -10 has to match 350, and
    // 370 has to match 10.
    const Case cases[] = {
        {10, 138, 108, 138, 102, 101, 102}, {350, 138, 102, 138, 108, 101, 108}, {-10, 138, 102, 138, 108, 101, 108},
        {90, 120, 123, 120, 87, 120, 86},   {370, 138, 108, 138, 102, 101, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        sdl->clearScreen(grey);
        // The angle is absolute: were it added to the previous one, the second row would end at 10
        // + 350, which is no turn at all.
        sdl->setRotation(bar, c.degrees);
        sdl->drawKeyed(bar, 100, 100);
        EXPECT_EQ(at(c.markerX, c.markerY), red);
        EXPECT_EQ(at(c.mirrorX, c.mirrorY), grey);
        EXPECT_EQ(at(c.leftX, c.leftY), grey) << "keyed pixels stay out when turned";
        EXPECT_EQ(at(120, 105), blue);
        EXPECT_EQ(at(100, 95), grey) << "nothing drawn outside the turned bar";
    }
    // The angle is kept for later displays, opaque ones included.
    sdl->clearScreen(grey);
    sdl->setRotation(bar, 10);
    sdl->drawOpaque(bar, 100, 100);
    EXPECT_EQ(at(138, 108), red);
    // The band that was left out of the keyed draws shows as black here, since an opaque draw
    // ignores the key.
    EXPECT_EQ(at(101, 102), black);
}

TEST_F(SdlPlatformTest, GrabbedRectangleHasItsBlackKeyedOut) {
    sdl->clearScreen(grey);
    sdl->fillRect(10, 10, 5, 5, black);
    sdl->fillRect(15, 10, 5, 5, red);
    Sprite g = sdl->grabScreen(10, 10, 10, 5);
    ASSERT_NE(g, 0);
    EXPECT_EQ(sdl->spriteWidth(g), 10);
    EXPECT_EQ(sdl->spriteHeight(g), 5);
    // The change of background proves that the black half is really left out: a copied background
    // would be grey or black, not blue.
    sdl->clearScreen(blue);
    sdl->drawKeyed(g, 100, 100);
    EXPECT_EQ(at(100, 100), blue);
    EXPECT_EQ(at(104, 104), blue);
    EXPECT_EQ(at(105, 100), red);
    EXPECT_EQ(at(109, 104), red);

    // Beyond the screen edge the grab is black.
    sdl->clearScreen(red);
    // Only columns 1020 to 1023 and rows 766 to 767 exist, so of the 8 x 4 grab just the 4 x 2
    // corner at its top left is red. (3, 1) is the last pixel inside; (4, 1) lies past the right
    // edge and (3, 2) below the bottom one.
    Sprite edge = sdl->grabScreen(1020, 766, 8, 4);
    EXPECT_EQ(at(3, 1, edge), red);
    EXPECT_EQ(at(4, 1, edge), black);
    EXPECT_EQ(at(3, 2, edge), black);
    EXPECT_EQ(sdl->grabScreen(0, 0, 0, 5), 0);
}

TEST_F(SdlPlatformTest, DrawingGoesToTheCurrentTarget) {
    Sprite s = sdl->createSprite(10, 10);
    ASSERT_TRUE(sdl->setTarget(s));
    // Despite its name, clearScreen fills the current target, here the sprite.
    sdl->clearScreen(blue);
    sdl->outlineRect(1, 1, 8, 8, red);
    ASSERT_TRUE(sdl->setTarget(0));
    // An 8 x 8 outline from (1, 1) runs along 1 and 8 and is one pixel thick, so (2, 2) and (7, 7)
    // inside it and (0, 0) and (9, 9) outside it keep the blue.
    for (auto [x, y] : {std::pair{1, 1}, {8, 1}, {1, 8}, {8, 8}, {4, 1}, {1, 5}})
        EXPECT_EQ(at(x, y, s), red) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 0}, {2, 2}, {9, 9}, {5, 5}, {7, 7}}) EXPECT_EQ(at(x, y, s), blue) << x << "," << y;
    EXPECT_EQ(at(1, 1), grey) << "the back buffer is untouched";

    // An unknown or freed target draws nowhere.
    sdl->freeSprite(s);
    // A refused setTarget does not fall back to the previous target, which was the back buffer:
    // the red fills and the text that follow must leave no trace there. Drawing resumes only after
    // setTarget(0).
    EXPECT_FALSE(sdl->setTarget(s));
    sdl->fillRect(0, 0, 1024, 768, red);
    EXPECT_FALSE(sdl->setTarget(12345));
    sdl->clearScreen(red);
    sdl->drawText(0, 0, 0, "Ahoy", red);
    ASSERT_TRUE(sdl->setTarget(0));
    EXPECT_EQ(at(5, 5), grey);
    EXPECT_EQ(sdl->spriteWidth(s), 0);
}

TEST_F(SdlPlatformTest, EmptyHandlesAndBadFilesDrawNothing) {
    std::string dir = scratchDir("sdl_bad_png");
    std::string corrupt = dir + "/corrupt.png";
    {
        std::ofstream f(corrupt, std::ios::binary);
        // A correct PNG signature followed by junk, so that a check of the signature alone would
        // let the file through.
        f << "\x89PNG\r\n\x1a\n" << std::string(100, '\x7f');
    }
    std::string truncated = dir + "/truncated.png";
    Image img;
    img.width = 64, img.height = 64;
    img.rgba.assign(64 * 64 * 4, 200);
    ASSERT_TRUE(encodePng(dir + "/good.png", img));
    {
        std::ifstream in(dir + "/good.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half of a good file: the beginning is intact and the data runs out later. The temporary
        // stream closes at the end of the statement, so the file is complete on disk before it is
        // loaded.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    Image wide;
    // This file is a valid PNG, as the successful encodePng shows; loadSprite turns it down for
    // its width of 4097.
    wide.width = 4097, wide.height = 1;
    wide.rgba.assign(4097 * 4, 255);
    ASSERT_TRUE(encodePng(dir + "/wide.png", wide));

    for (const std::string& path : {dir + "/missing.png", corrupt, truncated, dir + "/wide.png"}) {
        SCOPED_TRACE(path);
        Sprite s = sdl->loadSprite(path);
        EXPECT_EQ(s, 0);
        EXPECT_EQ(sdl->spriteWidth(s), 0);
        // Handle 0 means the back buffer to at() and setTarget, but to these calls it is no sprite
        // at all: they must do nothing, so that callers may use the result of a failed load
        // unchecked.
        sdl->drawKeyed(s, 0, 0);
        sdl->drawOpaque(s, 0, 0);
        sdl->setRotation(s, 45);
        sdl->setColourKey(s, white);
        sdl->freeSprite(s);
    }
    EXPECT_EQ(at(0, 0), grey);
    // The file from which the truncated one was cut loads, so that refusal is due to the missing
    // half.
    EXPECT_NE(sdl->loadSprite(dir + "/good.png"), 0);
}

// Writes a w x 1 PNG from already packed samples.
void writeRawPng(const std::string& path, int width, int colourType, int bitDepth, const std::vector<uint8_t>& row,
                 const std::vector<png_color>& palette = {}) {
    // A fatal assertion leaves only this helper, not the calling test; the caller then stops at
    // its own check of the loaded sprite.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), 1, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the header chunks.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST_F(SdlPlatformTest, PngColourTypesAndDepthsDecode) {
    const std::vector<png_color> palette{{10, 20, 30}, {200, 100, 50}};
    struct Case {
        const char* name;
        int colourType, bitDepth;
        std::vector<uint8_t> row;
        Rgb first, second;
    };
    // Rows hold samples as PNG packs them, first pixel in the high bits: 0x40 in 2-bit form is 01
    // 00 00 00, palette entries 1 and 0, and 0x80 in 1-bit form is white, then black. Samples of
    // 16 bits have their high byte first and come out as that byte, 0x1234 as 0x12. The pixel with
    // alpha 0 becomes black, the default key, so a keyed draw leaves it out.
    const Case cases[] = {
        {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {200, 100, 50}, {10, 20, 30}},
        {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, {0x40}, {200, 100, 50}, {10, 20, 30}},
        {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, {0x20, 0xF0}, {32, 32, 32}, {240, 240, 240}},
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, {0x80}, {255, 255, 255}, {0, 0, 0}},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}, {0x12, 0x12, 0x12}, {0xAB, 0xAB, 0xAB}},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0xFF, 0x80, 0xFF}, {64, 64, 64}, {128, 128, 128}},
        {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 251, 252}, {1, 2, 3}, {250, 251, 252}},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, {1, 9, 2, 9, 3, 9, 4, 0, 5, 0, 6, 0}, {1, 2, 3}, {4, 5, 6}},
        {"RGBA, fully transparent pixel taken as the key",
         PNG_COLOR_TYPE_RGBA,
         8,
         {7, 8, 9, 255, 99, 99, 99, 0},
         {7, 8, 9},
         {0, 0, 0}},
    };
    std::string dir = scratchDir("sdl_png_types");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + std::to_string(n++) + ".png";
        writeRawPng(path, 2, c.colourType, c.bitDepth, c.row,
                    c.colourType == PNG_COLOR_TYPE_PALETTE ? palette : std::vector<png_color>{});
        Sprite s = sdl->loadSprite(path);
        ASSERT_NE(s, 0);
        EXPECT_EQ(sdl->spriteWidth(s), 2);
        EXPECT_EQ(sdl->spriteHeight(s), 1);
        EXPECT_EQ(at(0, 0, s), c.first);
        EXPECT_EQ(at(1, 0, s), c.second);
    }
}

TEST_F(SdlPlatformTest, ScreenPngHoldsTheBackBuffer) {
    sdl->fillRect(3, 4, 1, 1, red);
    std::string path = scratchDir("sdl_screen_png") + "/screen.png";
    ASSERT_TRUE(sdl->saveScreenPng(path));
    Image img = decodePng(path);
    ASSERT_EQ(img.width, 1024);
    ASSERT_EQ(img.height, 768);
    // Four bytes per pixel, row by row: (3, 4) is pixel 4 * 1024 + 3 = 4099 and starts at byte
    // 16396. Swapped axes or a flipped image would find grey there.
    const uint8_t* p = &img.rgba[(4 * 1024 + 3) * 4];
    EXPECT_EQ((Rgb{p[0], p[1], p[2]}), red);
    EXPECT_EQ((Rgb{img.rgba[0], img.rgba[1], img.rgba[2]}), grey);
}

// ---------------------------------------------------------------- text

// Pixels of the w x h box at (x, y) that differ from the background.
int inkIn(SdlPlatform& sdl, int x, int y, int w, int h, Rgb background) {
    int ink = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            Rgb c;
            // A pixel that cannot be read counts as no ink, so the box may reach past the screen.
            if (sdl.readPixel(0, i, j, c) && !(c == background)) ++ink;
        }
    return ink;
}

TEST_F(SdlPlatformTest, FontsHaveTheirEmHeightAtTheDisplayDpi) {
    if (std::string(SDL_GetCurrentVideoDriver()) == "offscreen") {
        EXPECT_EQ(sdl->verticalDpi(), 96) << "the offscreen display has no DPI of its own";
    }
    const int dpi = sdl->verticalDpi();
    Font f18 = sdl->createFont(18, false);
    Font f35 = sdl->createFont(35, true);
    ASSERT_NE(f18, 0);
    ASSERT_NE(f35, 0);
    // Opened at an em of round(pt * dpi / 72) pixels: a line is that plus the
    // family's ascent and descent beyond the em, the same for any text.
    const int em18 = static_cast<int>(std::lround(18.0 * dpi / 72));
    const int em35 = static_cast<int>(std::lround(35.0 * dpi / 72));
    EXPECT_EQ(sdl->fontEm(f18), em18);
    EXPECT_EQ(sdl->fontEm(f35), em35);
    for (int size : {18, 35}) {
        Font f = size == 18 ? f18 : f35;
        int em = size == 18 ? em18 : em35;
        EXPECT_GE(sdl->textHeight(f, "x"), em);
        EXPECT_LE(sdl->textHeight(f, "x"), em * 3 / 2);
        EXPECT_EQ(sdl->textHeight(f, "x"), sdl->textHeight(f, "Ahoy, gulp!"));
    }
    // The stand-in family's line heights, which the layouts are sized by.
    if (dpi == 96 && std::filesystem::exists(defaultFontCandidates[0].regular)) {
        EXPECT_EQ(sdl->textHeight(f18, "x"), 28);
        EXPECT_EQ(sdl->textHeight(f35, "x"), 55);
    }
    // Font 0 is usable without createFont and measures real text, unlike sprite 0, which has no
    // size. Empty text is 0 by 0 in any of the three fonts, not one line high.
    for (Font f : {Font{0}, f18, f35}) {
        EXPECT_EQ(sdl->textWidth(f, ""), 0);
        EXPECT_EQ(sdl->textHeight(f, ""), 0);
        EXPECT_GT(sdl->textWidth(f, "Ahoy"), 0);
    }
    EXPECT_GT(sdl->textWidth(f18, "Ahoy Ahoy"), sdl->textWidth(f18, "Ahoy"));
}

TEST_F(SdlPlatformTest, BoldUsesAWiderFace) {
    Font normal = sdl->createFont(30, false);
    Font bold = sdl->createFont(30, true);
    const std::string text = "Dance the Hempen Jig";
    EXPECT_GT(sdl->textWidth(bold, text), sdl->textWidth(normal, text));
}

TEST_F(SdlPlatformTest, TextIsDrawnOnATransparentBackground) {
    Font f = sdl->createFont(22, true);
    for (Font font : {Font{0}, f}) {
        SCOPED_TRACE(font);
        sdl->clearScreen(grey);
        int w = sdl->textWidth(font, "Ahoy!"), h = sdl->textHeight(font, "Ahoy!");
        sdl->drawText(font, 100, 50, "Ahoy!", red);
        // The counted box is twice the line height, so glyph parts below the measured height are
        // included as well. The bounds are loose on purpose: more than a twentieth of the text's
        // area, but less than the whole of it, as a filled box would give.
        int ink = inkIn(*sdl, 100, 50, w, h * 2, grey);
        EXPECT_GT(ink, w * h / 20) << "the glyphs are drawn";
        EXPECT_LT(ink, w * h) << "the box around them is not";
        EXPECT_EQ(inkIn(*sdl, 0, 0, 1024, 50, grey), 0);
        // Two pixels of slack are left to the right of the measured width; the rest, up to x =
        // 1023, must be clean background.
        EXPECT_EQ(inkIn(*sdl, 100 + w + 2, 0, 1024 - w - 102, 768, grey), 0);
        EXPECT_EQ(inkIn(*sdl, 0, 0, 100, 768, grey), 0);
        // In the text colour where the glyphs are solid, blended at their edges.
        int nearRed = 0;
        for (int j = 50; j < 50 + 2 * h; ++j)
            for (int i = 100; i < 100 + w; ++i) nearRed += near(at(i, j), red, 24);
        EXPECT_GT(nearRed, 0);
    }
    // The same text again in another colour: the cached glyphs take the new colour.
    sdl->clearScreen(grey);
    // The same font and text as in the loop's second pass, on a cleared screen, so blue pixels can
    // only come from this draw. Exact equality is enough to ask for, since one solid glyph pixel
    // will do.
    sdl->drawText(f, 100, 50, "Ahoy!", blue);
    int blueInk = 0;
    for (int j = 50; j < 100; ++j)
        for (int i = 100; i < 200; ++i) blueInk += at(i, j) == blue;
    EXPECT_GT(blueInk, 0);
}

TEST_F(SdlPlatformTest, RegisteredFontReplacesTheDefault) {
    std::string dir = scratchDir("sdl_register_font");
    std::ofstream(dir + "/notafont.ttf") << "not a font at all";
    EXPECT_FALSE(sdl->registerFont(dir + "/missing.ttf"));
    EXPECT_FALSE(sdl->registerFont(dir + "/notafont.ttf"));
    // Created after the two refused files and before the accepted one, so it has the default
    // family. It keeps that family later on, as its unequal advances below show.
    Font before = sdl->createFont(20, false);
    ASSERT_TRUE(sdl->registerFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    Font mono = sdl->createFont(20, false);
    ASSERT_NE(mono, 0);
    // Monospaced: four more characters advance alike, unlike the default family.
    auto advance = [&](Font f, const std::string& c) {
        return sdl->textWidth(f, c + c + c + c + c + c + c + c) - sdl->textWidth(f, c + c + c + c);
    };
    EXPECT_EQ(advance(mono, "i"), advance(mono, "W"));
    EXPECT_LT(advance(before, "i"), advance(before, "W"));
    EXPECT_EQ(sdl->textHeight(mono, "i"), sdl->textHeight(before, "i"));

    // The registered file has no bold face of its own: bold is synthetic,
    // heavier strokes on the same advances.
    Font monoBold = sdl->createFont(20, true);
    EXPECT_EQ(advance(monoBold, "W"), advance(mono, "W"));
    // Clearing inside the lambda keeps the strokes of one font out of the count of the next.
    auto ink = [&](Font f) {
        sdl->clearScreen(grey);
        sdl->drawText(f, 10, 10, "Heavy", red);
        return inkIn(*sdl, 0, 0, 200, 60, grey);
    };
    // Bold must leave at least a tenth more ink; the equal advances above show that this does not
    // come from wider spacing.
    EXPECT_GT(ink(monoBold), ink(mono) * 11 / 10);
}

// ---------------------------------------------------------------- events

SDL_Event keyEvent(Uint32 type, SDL_Scancode sc, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event textEvent(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copying one byte less than the buffer holds leaves the last zero of the cleared event in
    // place, so the text stays terminated even when it is cut.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

SDL_Event mouseUp(Uint8 button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = button;
    return e;
}

TEST_F(SdlPlatformTest, WindowEventsAreClassified) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The close event carries the ID of the real window, as one from SDL would.
    close.window.windowID = SDL_GetWindowID(sdl->window());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;

    struct Case {
        const char* name;
        SDL_Event event;
        WindowEvent expected;
    };
    const Case cases[] = {
        {"quit (also SIGTERM)", quit, WindowEvent::CloseWindow},
        {"close box", close, WindowEvent::CloseWindow},
        {"left button up", mouseUp(SDL_BUTTON_LEFT), WindowEvent::LeftButtonReleased},
        {"right button up", mouseUp(SDL_BUTTON_RIGHT), WindowEvent::Other},
        {"mouse motion", motion, WindowEvent::Other},
    };
    // Opening the window can leave events of its own in the queue; they are drained first, or the
    // first case would read one of those instead of its own.
    while (sdl->nextEvent(0) != WindowEvent::None) {}
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SDL_PushEvent takes a pointer to a non-const event, hence the copy of the const case.
        SDL_Event e = c.event;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        EXPECT_EQ(sdl->nextEvent(16), c.expected);
        // The queue must be empty again: one pushed event is reported once.
        EXPECT_EQ(sdl->nextEvent(0), WindowEvent::None);
    }
}

// Typed text is the keys released between the previous poll and the last
// one, each once, as its key-down's text or else translated by layout and
// shift state; the number pad gives digits with or without Num Lock.
TEST_F(SdlPlatformTest, TypedTextComesFromReleasesBetweenPolls) {
    const Uint16 shift = KMOD_LSHIFT, caps = KMOD_CAPS, num = KMOD_NUM;
    auto repeat = [](SDL_Scancode sc) {
        SDL_Event e = keyEvent(SDL_KEYDOWN, sc);
        e.key.repeat = 1;
        return e;
    };
    std::vector<SDL_Event> heldLong{keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), textEvent("a")};
    for (int i = 0; i < 20; ++i) heldLong.push_back(repeat(SDL_SCANCODE_A)), heldLong.push_back(textEvent("a"));
    heldLong.push_back(keyEvent(SDL_KEYUP, SDL_SCANCODE_A));
    heldLong.push_back(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_B));
    heldLong.push_back(textEvent("b"));
    heldLong.push_back(keyEvent(SDL_KEYUP, SDL_SCANCODE_B));

    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::string typed;
    };
    const Case cases[] = {
        {"a held key with its repeats, then a tap", heldLong, "ab"},
        {"a key still down types nothing yet", {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_C), textEvent("c")}, ""},
        {"... and its release types it", {keyEvent(SDL_KEYUP, SDL_SCANCODE_C)}, "c"},
        {"the key-down's text, as the layout gave it",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON), textEvent("\xc3\xb6"),
          keyEvent(SDL_KEYUP, SDL_SCANCODE_SEMICOLON)},
         "\xc3\xb6"},
        {"text no key-down asked for is not typed", {textEvent("z")}, ""},
        {"without text: letters by shift and Caps Lock",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q), keyEvent(SDL_KEYUP, SDL_SCANCODE_Q, shift),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W), keyEvent(SDL_KEYUP, SDL_SCANCODE_W, caps),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_E), keyEvent(SDL_KEYUP, SDL_SCANCODE_E, shift | caps),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_R), keyEvent(SDL_KEYUP, SDL_SCANCODE_R),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_2), keyEvent(SDL_KEYUP, SDL_SCANCODE_2)},
         "QWer2"},
        {"number pad with Num Lock and its text, once",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_5, num), textEvent("5"), keyEvent(SDL_KEYUP, SDL_SCANCODE_KP_5, num)},
         "5"},
        {"number pad without Num Lock",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_7), keyEvent(SDL_KEYUP, SDL_SCANCODE_KP_7),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_0), keyEvent(SDL_KEYUP, SDL_SCANCODE_KP_0)},
         "70"},
        {"keys that type nothing",
         {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN), keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), keyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), keyEvent(SDL_KEYUP, SDL_SCANCODE_BACKSPACE),
          keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT), keyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT, shift)},
         ""},
    };
    while (sdl->nextEvent(0) != WindowEvent::None) {}
    sdl->pollKeyboard();
    sdl->typedText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 1);
        // Keys taken with a frame's event count at the next poll; they are
        // never the frame's event themselves.
        SDL_Event click = mouseUp(SDL_BUTTON_LEFT);
        SDL_PushEvent(&click);
        EXPECT_EQ(sdl->nextEvent(16), WindowEvent::LeftButtonReleased);
        EXPECT_EQ(sdl->typedText(), "") << "before the poll";
        sdl->pollKeyboard();
        EXPECT_EQ(sdl->typedText(), c.typed);
        EXPECT_EQ(sdl->typedText(), "") << "each release once";
    }

    // A release nobody asked for before the next poll is gone: a Space
    // released on the ladder never starts a name.
    SDL_Event space[] = {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE), textEvent(" "),
                         keyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE)};
    for (SDL_Event e : space) SDL_PushEvent(&e);
    sdl->pollKeyboard();
    sdl->pollKeyboard();
    EXPECT_EQ(sdl->typedText(), "");
    EXPECT_FALSE(sdl->keyHeld(KeyEscape));
    EXPECT_FALSE(sdl->keyHeld(999));
    EXPECT_FALSE(sdl->keyReleased(-3));
}

// A virtual pad, mapped the way SDL maps a virtual game controller:
// button n is SDL_GameControllerButton n, axis n is SDL_GameControllerAxis n.
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) stick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    bool ok() const { return stick_ != nullptr; }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(stick_, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(stick_, a, static_cast<Sint16>(value));
    }
    void unplug() {
        if (stick_) SDL_JoystickClose(stick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        stick_ = nullptr;
        index_ = -1;
    }

private:
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

// A pad plays as keys: held while down, released once through the latch,
// and never as the frame's window event.
TEST_F(SdlPlatformTest, APadIsReadAsTheKeysItStandsFor) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    struct Case {
        const char* name;
        std::function<void(bool)> hold;
        int key;
    };
    const Case cases[] = {
        {"d-pad up", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, d); }, KeyUp},
        {"d-pad left", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, d); }, KeyLeft},
        {"A is Return", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_A, d); }, KeyReturn},
        {"B is Escape", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_B, d); }, KeyEscape},
        {"Y is Space", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_Y, d); }, KeySpace},
        {"Back is Space", [&](bool d) { pad.button(SDL_CONTROLLER_BUTTON_BACK, d); }, KeySpace},
        {"stick right", [&](bool d) { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, d ? 30000 : 0); }, KeyRight},
        {"stick down", [&](bool d) { pad.axis(SDL_CONTROLLER_AXIS_LEFTY, d ? 30000 : 0); }, KeyDown},
        {"stick up", [&](bool d) { pad.axis(SDL_CONTROLLER_AXIS_LEFTY, d ? -30000 : 0); }, KeyUp},
    };
    while (sdl->nextEvent(0) != WindowEvent::None) {}
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdl->pollKeyboard();
        EXPECT_FALSE(sdl->keyReleased(c.key));
        c.hold(true);
        EXPECT_EQ(sdl->nextEvent(0), WindowEvent::None) << "a pad is no window event";
        sdl->pollKeyboard();
        EXPECT_TRUE(sdl->keyHeld(c.key));
        EXPECT_FALSE(sdl->keyReleased(c.key));
        c.hold(false);
        sdl->pollKeyboard();
        EXPECT_FALSE(sdl->keyHeld(c.key));
        EXPECT_TRUE(sdl->keyReleased(c.key));
        EXPECT_FALSE(sdl->keyReleased(c.key)) << "each release counts once";
    }

    // A stick only half-way over, or over mostly to one side, is one direction at most.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 12000);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -9000);
    sdl->pollKeyboard();
    for (int key : {KeyUp, KeyLeft, KeyRight, KeyDown}) EXPECT_FALSE(sdl->keyHeld(key)) << key;
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -25000);
    sdl->pollKeyboard();
    EXPECT_TRUE(sdl->keyHeld(KeyRight));
    EXPECT_FALSE(sdl->keyHeld(KeyUp));
    EXPECT_FALSE(sdl->keyReleased(KeyRight));

    // Pulled out while held: the key is up at the next poll.
    pad.unplug();
    sdl->pollKeyboard();
    EXPECT_FALSE(sdl->keyHeld(KeyRight));
    EXPECT_TRUE(sdl->keyReleased(KeyRight));

    // Plugged in while the game runs.
    VirtualPad late;
    ASSERT_TRUE(late.ok());
    late.button(SDL_CONTROLLER_BUTTON_A, true);
    sdl->pollKeyboard();
    EXPECT_TRUE(sdl->keyHeld(KeyReturn));
    EXPECT_TRUE(sdl->padInUse());
    late.button(SDL_CONTROLLER_BUTTON_A, false);

    // The name entry's picker: A and B mean nothing, Start and Back stand in.
    sdl->setPadPicker(true);
    struct Picker {
        SDL_GameControllerButton button;
        int key; // held while the button is down, or -1 for none of them
    };
    for (const Picker c :
         {Picker{SDL_CONTROLLER_BUTTON_A, -1}, Picker{SDL_CONTROLLER_BUTTON_B, -1},
          Picker{SDL_CONTROLLER_BUTTON_START, KeyReturn}, Picker{SDL_CONTROLLER_BUTTON_BACK, KeyEscape}}) {
        late.button(c.button, true);
        sdl->pollKeyboard();
        for (int key : {KeyReturn, KeyEscape, KeySpace})
            EXPECT_EQ(sdl->keyHeld(key), key == c.key) << c.button << " " << key;
        late.button(c.button, false);
    }
    sdl->setPadPicker(false);

    // A key pressed: the keyboard is in use again.
    SDL_Event key = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A);
    SDL_PushEvent(&key);
    sdl->pollKeyboard();
    EXPECT_FALSE(sdl->padInUse());
}

TEST_F(SdlPlatformTest, MouseOutsideTheWindowIsMinusOne) {
    // The start values are neither -1 nor 0, so the call has to write both of them.
    int x = 5, y = 5;
    sdl->mousePosition(x, y); // the offscreen window never has the pointer
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

TEST(SdlPlatformPacing, PacedFlipsDoNotOutrunTheRefreshRate) {
    SdlPlatform sdl;
    ASSERT_TRUE(sdl.openWindow(64, 64, "pacing"));
    // One flip before the clock starts, so that the measured ones already have a predecessor to
    // keep their distance from.
    sdl.flip();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) sdl.flip();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Ten flips are held to nine full intervals, since the first may come when part of its
    // interval has already passed. At 60 Hz that is 9 * 1000 / 60 = 150 ms.
    EXPECT_GE(ms, 9 * 1000.0 / sdl.refreshRate());
}

TEST(SdlPlatformClock, StartsAtZeroAndPauses) {
    SdlPlatform sdl;
    int32_t t0 = sdl.clock();
    // Allows one tick between construction and the first reading.
    EXPECT_LE(t0, 1);
    sdl.pause(30);
    EXPECT_GE(sdl.clock() - t0, 30);
}

// ---------------------------------------------------------------- sound

// A short 16-bit mono WAV of silence.
void writeWav(const std::string& path) {
    // 4410 samples at 44100 Hz last a tenth of a second and take 8820 bytes.
    const uint32_t samples = 4410, dataBytes = samples * 2;
    std::ofstream f(path, std::ios::binary);
    // Writes the value in the byte order of the host; WAV wants little-endian, so this relies on a
    // little-endian machine.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f << "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples.
    u32(36 + dataBytes);
    f << "WAVEfmt ";
    // The fmt chunk: 16 bytes long, PCM, one channel, sample rate, bytes per second, bytes per
    // frame, bits per sample.
    u32(16), u16(1), u16(1), u32(44100), u32(44100 * 2), u16(2), u16(16);
    f << "data";
    u32(dataBytes);
    f << std::string(dataBytes, '\0');
}

// Sets an environment variable for the lifetime of the object and then puts back what was there.
// In the tests it is declared before the SdlPlatform, so the driver is chosen before startSound
// and the variable is restored only after the platform is gone.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied, because setenv may invalidate the pointer that getenv returned.
        // had_ keeps an unset variable apart from one that was set but empty.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(SdlPlatformSound, WithoutAnAudioDeviceEverySoundIsSilent) {
    std::string wav = scratchDir("sdl_silent") + "/beep.wav";
    writeWav(wav);
    ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
    SdlPlatform sdl;
    EXPECT_FALSE(sdl.startSound());
    Sound s = sdl.loadSound(wav);
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(sdl.isLoaded(s));
    EXPECT_FALSE(sdl.isLoaded(1));
    // Handle 1 was never loaded. These calls have no result to check; the point is that they
    // return and do no harm.
    sdl.play(1), sdl.playVoice(1, 50), sdl.playLooped(1, 33), sdl.setVolume(1, 10), sdl.stop(1);
    sdl.freeAllSounds();
    EXPECT_EQ(sdl.channelVolume(1), -1);
}

TEST(SdlPlatformSound, VolumesAndChannelsOnTheDummyDevice) {
    std::string dir = scratchDir("sdl_sound");
    writeWav(dir + "/a.wav");
    writeWav(dir + "/b.wav");
    ScopedEnv env("SDL_AUDIODRIVER", "dummy");
    SdlPlatform sdl;
    ASSERT_TRUE(sdl.startSound());
    EXPECT_EQ(sdl.loadSound(dir + "/missing.wav"), 0);
    Sound a = sdl.loadSound(dir + "/a.wav");
    Sound b = sdl.loadSound(dir + "/b.wav");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(sdl.isLoaded(a));

    sdl.playLooped(a, 33);
    EXPECT_TRUE(sdl.channelPlaying(a));
    EXPECT_FALSE(sdl.channelPlaying(b));
    struct Case {
        int volume, mixer;
    };
    for (Case c : {Case{100, 128}, {75, 96}, {50, 64}, {33, 42}, {1, 1}, {0, 0}, {-5, 0}, {150, 128}}) {
        sdl.setVolume(a, c.volume);
        EXPECT_EQ(sdl.channelVolume(a), c.mixer) << c.volume;
    }
    sdl.setVolume(a, 20);
    sdl.playVoice(a, 75); // an extra voice leaves the sound's own channel alone
    EXPECT_EQ(sdl.channelVolume(a), 26);
    sdl.stop(a);
    EXPECT_FALSE(sdl.channelPlaying(a));
    sdl.play(a); // plain play is at the sound's own, full volume
    EXPECT_TRUE(sdl.channelPlaying(a));
    EXPECT_EQ(sdl.channelVolume(a), 128);

    // Muted, every sound still loads, starts and answers as heard.
    sdl.setMuted(true);
    EXPECT_TRUE(sdl.isLoaded(a));
    sdl.stop(a);
    sdl.playLooped(a, 50);
    EXPECT_TRUE(sdl.channelPlaying(a));
    EXPECT_EQ(sdl.channelVolume(a), 64);
    EXPECT_NE(sdl.loadSound(dir + "/b.wav"), 0);
    sdl.setMuted(false);

    sdl.freeAllSounds();
    EXPECT_FALSE(sdl.isLoaded(a));
    EXPECT_FALSE(sdl.isLoaded(b));
    Sound c = sdl.loadSound(dir + "/a.wav");
    EXPECT_NE(c, a) << "handles are not reused";
    EXPECT_TRUE(sdl.isLoaded(c));
}

} // namespace
} // namespace sw::test
