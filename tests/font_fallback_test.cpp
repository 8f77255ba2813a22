// Text on a machine without the game's font or the packaged families: the
// fonts come from fontconfig, or with no font at all from the pixel font
// built into the game, and every box still shows its text.
#include "dialogs/message_box.h"
#include "dialogs/text_blocks.h"
#include "levels/catalogue.h"
#include "levels/world_model.h"
#include "platform/sdl_platform.h"
#include "shell/assets.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sw::test {
namespace {

constexpr Rgb fill{240, 230, 200}, frame{200, 0, 0}, ink{0, 0, 180};

// A fontconfig configuration whose only font folder is empty.
std::string emptyFontconfig(const std::string& dir) {
    std::string conf = dir + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << dir << "/none</dir>\n  <cachedir>" << dir
                        << "/cache</cachedir>\n</fontconfig>\n";
    return conf;
}

class FontFallback : public ::testing::Test {
protected:
    void start(bool systemFonts) {
        const std::string dir = scratchDir("font_fallback");
        SdlOptions options;
        options.paceFlips = false;
        options.fontRoot = dir + "/root"; // no packaged family under it
        if (!systemFonts) options.fontconfigFile = emptyFontconfig(dir);
        sdl = std::make_unique<SdlPlatform>(options);
        setPlatform(sdl.get());
        resetWorld();
        ASSERT_TRUE(sdl->startKeyboard() && sdl->startSprites());
        ASSERT_TRUE(sdl->openWindow(1024, 768, windowTitle));
        createFonts(); // the font file is not in the test's working folder either
        fonts = {font18, font20, font22, font30, font30Bold, font35};
    }
    void TearDown() override {
        if (sdl) sdl->shutdown();
        setPlatform(nullptr);
    }
    int inkPixels(Sprite s) {
        int n = 0;
        Rgb c;
        for (int y = 0; y < sdl->spriteHeight(s); ++y)
            for (int x = 0; x < sdl->spriteWidth(s); ++x)
                if (sdl->readPixel(s, x, y, c) && c == ink) ++n;
        return n;
    }

    std::unique_ptr<SdlPlatform> sdl;
    std::vector<Font> fonts;
};

TEST_F(FontFallback, WithNoFontAtAllEveryBoxShowsItsText) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    for (Font f : fonts) {
        ASSERT_NE(f, 0);
        EXPECT_EQ(sdl->fontSource(f), SdlPlatform::FontSource::BuiltIn);
    }
    // Bigger sizes draw bigger, bold draws wider, as the layouts expect.
    EXPECT_LT(sdl->textWidth(font18, "Doubloons"), sdl->textWidth(font35, "Doubloons"));
    EXPECT_LT(sdl->textHeight(font18, "Doubloons"), sdl->textHeight(font35, "Doubloons"));
    EXPECT_LT(sdl->textWidth(font30, "Got it!"), sdl->textWidth(font30Bold, "Got it!"));

    for (int b = 0; b < textBlockCount; ++b) {
        for (Font f : fonts) {
            SCOPED_TRACE("block " + std::to_string(b) + ", font " + std::to_string(f));
            loadTextBlock(static_cast<TextBlock>(b));
            bool anyText = false;
            for (int i = 1; i <= messageLineCount; ++i) {
                if (messageLines[i].empty()) continue;
                anyText = true;
                EXPECT_GT(sdl->textWidth(f, messageLines[i]), 0) << messageLines[i];
                EXPECT_GT(sdl->textHeight(f, messageLines[i]), 0) << messageLines[i];
            }
            layoutMessageBox(f, fill, frame, ink);
            ASSERT_NE(boxSprite, 0);
            if (anyText) {
                EXPECT_GT(inkPixels(boxSprite), 0);
            }
            sdl->freeSprite(boxSprite);
            boxSprite = 0;
        }
    }
}

TEST_F(FontFallback, EveryPrintableCharacterHasItsOwnGlyph) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    std::set<std::vector<bool>> seen;
    for (char c = '!'; c <= '~'; ++c) {
        const std::string text(1, c);
        const int w = sdl->textWidth(font20, text), h = sdl->textHeight(font20, text);
        Sprite s = sdl->createSprite(w, h);
        ASSERT_TRUE(sdl->setTarget(s));
        sdl->drawText(font20, 0, 0, text, ink);
        sdl->setTarget(0);
        std::vector<bool> bits;
        Rgb px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bits.push_back(sdl->readPixel(s, x, y, px) && px == ink);
        EXPECT_TRUE(seen.insert(bits).second) << "'" << c << "' looks like an earlier character";
    }
    // A character outside ASCII still takes room, so a name never vanishes.
    EXPECT_EQ(sdl->textWidth(font20, "\xC3\xA9"), sdl->textWidth(font20, "?"));
}

TEST_F(FontFallback, WithoutThePackagedFamiliesASystemFontIsUsed) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    for (Font f : fonts) EXPECT_EQ(sdl->fontSource(f), SdlPlatform::FontSource::Fontconfig) << f;
    loadTextBlock(TextBlock::noticeText);
    layoutMessageBox(font22, fill, frame, ink);
    ASSERT_NE(boxSprite, 0);
    EXPECT_GT(inkPixels(boxSprite), 0);
}

} // namespace
} // namespace sw::test
