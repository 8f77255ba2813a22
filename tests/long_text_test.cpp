// A text far wider than anything it is drawn into (a records file may name a
// player with 131 KB) costs only what can show, and shows the same pixels.
#include "platform/sdl_platform.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace sw::test {
namespace {

constexpr Rgb paper{240, 230, 200}, ink{0, 0, 180};

std::vector<Rgb> pixelsOf(SdlPlatform& sdl, Sprite s, int w, int h) {
    std::vector<Rgb> all;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c;
            sdl.readPixel(s, x, y, c);
            all.push_back(c);
        }
    return all;
}

TEST(LongTextTest, OnlyWhatCanShowIsRenderedAndThePixelsAreTheSame) {
    std::string name;
    while (name.size() < 131 * 1024) name += "Captain Bartholomew \xC3\x9F";
    // Short enough to be rendered whole, and still far past every right edge.
    const std::string shown = name.substr(0, 500);

    struct Case {
        const char* what;
        bool builtInFont;
        bool toScreen; // the screen records a frame's draws and rasterises them at the flip
    };
    const Case cases[] = {
        {"a sprite, TrueType", false, false},
        {"the screen, TrueType", false, true},
        {"a sprite, the built-in font", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SdlOptions options;
        options.paceFlips = false;
        if (c.builtInFont) {
            const std::string dir = scratchDir("no_fonts");
            options.fontRoot = dir + "/root";
            options.fontconfigFile = dir + "/fonts.conf";
            std::ofstream(options.fontconfigFile)
                << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir << "/none</dir><cachedir>" << dir
                << "/cache</cachedir></fontconfig>\n";
        }
        auto sdl = std::make_unique<SdlPlatform>(options);
        ASSERT_TRUE(sdl->startKeyboard() && sdl->startSprites());
        ASSERT_TRUE(sdl->openWindow(1024, 768, "Saltwhistles v2.0"));
        const Font font = sdl->createFont(35, false);
        ASSERT_EQ(sdl->fontSource(font) == SdlPlatform::FontSource::BuiltIn, c.builtInFont);

        const int w = c.toScreen ? 1024 : 700, h = 60;
        const Sprite target = c.toScreen ? 0 : sdl->createSprite(w, h);
        auto draw = [&](const std::string& text) {
            sdl->setTarget(target);
            if (c.toScreen) sdl->clearScreen(paper);
            if (!c.toScreen) sdl->fillRect(0, 0, w, h, paper);
            sdl->drawText(font, 85, 5, text, ink);
            if (c.toScreen) sdl->flip();
            return pixelsOf(*sdl, target, w, h);
        };
        const std::vector<Rgb> wanted = draw(shown);
        const size_t before = sdl->textCacheBytes();
        const std::vector<Rgb> got = draw(name);
        EXPECT_TRUE(got == wanted) << "the pixels differ";
        EXPECT_GT(sdl->textWidth(font, name), 1'000'000) << "measured whole";
        EXPECT_LT(sdl->textCacheBytes() - before, size_t{1} << 20) << "the whole text was rendered";
    }
}

} // namespace
} // namespace sw::test
