// Every text the game shows, stored as the catalogue's bytes, and the decoder
// that loads one block into messageLines.
#include "dialogs/text_blocks.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace sw {

// Starts with one entry so that line numbers from 1 serve directly as indices, even before the
// first load.
std::vector<std::string> messageLines{std::string{}};
int32_t messageLineCount = 0;

namespace {

// The texts as written; the stored form is made from them at compile time.
// An empty line is one its caller fills. One line of text per line of source.
// clang-format off
constexpr std::string_view noticeTextLines[] = {
    "              Attention!",
    "The game will autosave your progress once",
    "you're done playing.",
    "So remember to always finish your current",
    "session by pressing the ESCAPE-Key",
    "and returning to the Main Menu, before",
    "attempting to close the game.",
    "Otherwise your progress will be lost!",
    " ",
    " ",
    " ",
    " ",
};
constexpr std::string_view gotItLabelLines[] = {
    "Got it!",
};
constexpr std::string_view casualLabelLines[] = {
    "Jolly Roger",
};
constexpr std::string_view survivalLabelLines[] = {
    "Dance the Hempen Jig",
};
// A line holding one space is not empty(), so layoutMessageBox draws it and lets it set
// lastHeight, unlike a line of no characters.
constexpr std::string_view namePromptTextLines[] = {
    "   Aye brave Buccaneer,   ",
    "    what be yer Name?     ",
    " ",
};
constexpr std::string_view menuTextLines[] = {
    "                Avast ye!               ",
    "         Choose yer Adventure:          ",
    " ",
    " ",
    " ",
    " ",
};
constexpr std::string_view introTextLines[] = {
    "",
    "Guided by Stars (and a mysterious Map), you've",
    "finally found your way to this beautiful and",
    "equally dangerous place, seasoned Seadogs call",
    "'Treasure Cove Island.'",
    "There's riches beyond measure to be found here,",
    "if one manages to survive the countless threats,",
    "and withhold starvation down in the Crypts.",
    "Mind your crew, though, they're a bunch of nasty",
    "Cutthroats, who'd rather be sailing the seas,",
    "than remain stranded on this desolated place.",
    "'Saltwhistle', they're calling you behind your",
    "back, 'Son of a Biscuit Eater', and worse.",
    "But you're determined to set out on an adventure,",
    "and, at the end of the day, as long as you're",
    "able to pay your crew some hard-earned Doubloons,",
    "you should be fine.",
    "Now all hands hoay, and give 'em no quarter!",
};
constexpr std::string_view islandExitTextLines[] = {
    "Under the sands you come across a",
    "hidden entrance. Stairs are leading",
    "down into the dark.",
    "",
    "",
    "",
    "Now brace yourself for the descend,",
    "there's grand booty awaiting!",
};
constexpr std::string_view forestExitTextLines[] = {
    "On a hidden clearing you hit upon",
    "remains of an ancient civilization.",
    "As you search around the ruins,",
    "you find an entrance. The air",
    "rising from below is dank and moldy.",
    "",
    "",
    "",
    "Now brace yourself for the descend,",
    "there's grand booty awaiting!",
};
constexpr std::string_view dungeonExitTextLines[] = {
    "Shiver me timbers, you've reached the",
    "end of the dungeon!",
    "",
    "",
    "",
    "You unlock the door, eager to learn",
    "what's behind; light and fresh air,",
    "or more stairs and darkness ...",
};
constexpr std::string_view failedTextLines[] = {
    "Blimey!",
    "You hornswaggled your way to the other",
    "end of the of the island, but only gathered",
    "",
    "This will be the end of your sweet trade,",
    "as your crew, a bunch of rotten, ungrateful",
    "Scullywags, ain't likely to bear any longer",
    "with your fruitless undertakings.",
    "You'll be walking the plank soon enough!",
};
constexpr std::string_view needShovelTextLines[] = {
    "The ground is loose and",
    "crumbles under your fingers.",
    "Go find a Shovel.",
};
constexpr std::string_view needKeyTextLines[] = {
    "This Door is locked and can't",
    "be openend without a Key.",
};
constexpr std::string_view diedTextLines[] = {
    "You Died!",
    "",
    "Death is but another kind of journey,",
    "and you're about to meet your maker in",
    "Fiddler's Green.",
};
constexpr std::string_view swashbucklerTextLines[] = {
    "Swashbuckler-Bonus",
    "",
};
constexpr std::string_view completionTextLines[] = {
    "Completion-Bonus",
    "",
};
constexpr std::string_view finalScoreTextLines[] = {
    "Your Final Score:",
    "",
};
constexpr std::string_view gameOverBonusTextLines[] = {
    "Game-Over Bonus",
    "",
};
// The last line ends in a space because arrive() appends the place, giving "Finally you arrive in
// a creepy Cellar." It does so by index 4, so adding or moving lines here means changing that
// index.
constexpr std::string_view tunnelTextLines[] = {
    "As you make your way through a tight",
    "and winding tunnel, you have to let go",
    "of your equipment to not get stuck.",
    "Finally you arrive in a ",
};
constexpr std::string_view forestArrivalTextLines[] = {
    "After leaving the vaults behind,",
    "soon you find yourself in an eerie,",
    "overgrown Forest.",
    "As you hack and slash your way",
    "through the thick underbrush, some",
    "of your equipment becomes damaged",
    "and you have to leave it behind.",
    "Finally you hit upon a narrow path.",
};
// The order must match TextBlock, whose value is the position here: gotItLabel is 1, the second
// entry. The assertion below checks the count, not the order.
constexpr std::span<const std::string_view> blockLines[] = {
    noticeTextLines,
    gotItLabelLines,
    casualLabelLines,
    survivalLabelLines,
    namePromptTextLines,
    menuTextLines,
    introTextLines,
    islandExitTextLines,
    forestExitTextLines,
    dungeonExitTextLines,
    failedTextLines,
    needShovelTextLines,
    needKeyTextLines,
    diedTextLines,
    swashbucklerTextLines,
    completionTextLines,
    finalScoreTextLines,
    gameOverBonusTextLines,
    tunnelTextLines,
    forestArrivalTextLines,
};
// clang-format on
static_assert(std::size(blockLines) == textBlockCount);

// Reads one code point of UTF-8 at s[i], advancing i. Malformed bytes become
// U+FFFD so the encoder cannot run past a line.
constexpr char32_t nextCodePoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    // The lead byte tells how many continuation bytes follow: 0xC3 asks for one, 0xE2 for two.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A continuation byte with no lead before it; it alone is consumed.
    if (b >= 0x80 && extra == 0) return 0xFFFD;
    char32_t cp = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    for (; extra > 0; --extra) {
        // The byte that breaks the sequence is not consumed, so the next call starts with it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Counts with the same decoder the encoder uses, so malformed input gets the same length in both.
// Code points above 0xFFFF take two units.
constexpr size_t utf16Units(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) n += nextCodePoint(s, i) > 0xFFFF ? 2 : 1;
    return n;
}

// Gives the exact array length, and so must mirror what encodeCatalogue writes. The block "Got
// it!" takes 1 count byte plus 2 * (7 + 1), 17 bytes in all.
constexpr size_t catalogueSize() {
    size_t n = 0;
    for (auto block : blockLines) {
        n += 1;
        for (auto line : block) n += 2 * (utf16Units(line) + 1);
    }
    return n;
}

// Runs at compile time, so a write past the computed size fails the build. Writing too little
// would go unnoticed and leave zeros at the end.
constexpr auto encodeCatalogue() {
    std::array<uint8_t, catalogueSize()> out{};
    size_t at = 0;
    // Low byte first: 0x2026 is stored as 26 20.
    auto unit = [&](uint32_t u) {
        out[at++] = static_cast<uint8_t>(u & 0xFF);
        out[at++] = static_cast<uint8_t>(u >> 8);
    };
    for (auto block : blockLines) {
        // Keep a block to 127 lines: 128 would read back as -128, which loadTextBlock takes as no
        // lines.
        out[at++] = static_cast<uint8_t>(static_cast<int8_t>(block.size()));
        for (auto line : block) {
            for (size_t i = 0; i < line.size();) {
                char32_t cp = nextCodePoint(line, i);
                // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives D83D
                // and DE00.
                if (cp > 0xFFFF) {
                    cp -= 0x10000;
                    unit(0xD800 + (cp >> 10));
                    unit(0xDC00 + (cp & 0x3FF));
                } else {
                    unit(cp);
                }
            }
            // This zero is the sole mark of a line's end, so a text must not contain U+0000. An
            // empty line is stored as just these two bytes.
            unit(0);
        }
    }
    return out;
}

constexpr auto catalogue = encodeCatalogue();

// Picks the shortest form for the code point: 0xE9 needs two bytes, C3 and A9.
void appendUtf8(std::string& s, char32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one zero-ended UTF-16LE line starting at `at`; leaves `at` past its zero.
std::string decodeLine(size_t& at) {
    std::string s;
    auto unit = [&]() -> uint32_t {
        // Running out of bytes counts as a line end, so the decoding loop stops even without a
        // closing zero.
        if (at + 1 >= catalogue.size()) {
            at = catalogue.size();
            return 0;
        }
        uint32_t u = catalogue[at] | (catalogue[at + 1] << 8);
        at += 2;
        return u;
    };
    for (uint32_t u = unit(); u != 0; u = unit()) {
        char32_t cp = u;
        if (u >= 0xD800 && u < 0xDC00) {
            uint32_t low = unit();
            // A high surrogate without its partner becomes U+FFFD, and the unit read in the
            // partner's place is dropped.
            if (low < 0xDC00 || low >= 0xE000) {
                appendUtf8(s, 0xFFFD);
                // That unit was the line's own end; reading on would run into the next line.
                if (low == 0) break;
                continue;
            }
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        } else if (u >= 0xDC00 && u < 0xE000) {
            cp = 0xFFFD;
        }
        appendUtf8(s, cp);
    }
    return s;
}

// A block's line count is a signed byte.
int signedCount(uint8_t byte) { return byte < 0x80 ? byte : byte - 256; }

// Steps over one stored block.
void skipBlock(size_t& at) {
    // A negative count skips no lines, so such a block is only its count byte. The caller must
    // pass a position inside the catalogue.
    const int count = signedCount(catalogue[at++]);
    // Moves in whole units and needs both bytes zero, since a plain letter such as G (47 00) has a
    // zero high byte.
    for (int i = 0; i < count && at < catalogue.size(); ++i) {
        while (at + 1 < catalogue.size() && (catalogue[at] | catalogue[at + 1]) != 0) at += 2;
        at += 2;
    }
}

} // namespace

void loadTextBlock(TextBlock block) {
    const auto index = static_cast<int32_t>(block);
    // An index out of range leaves the text loaded before in place.
    if (index < 0 || index >= textBlockCount) return;
    size_t at = 0;
    // Blocks vary in length and no table of offsets is kept, so block 2 is reached by stepping
    // over 0 and 1.
    for (int32_t b = 0; b < index; ++b) skipBlock(at);
    int count = signedCount(catalogue[at++]);
    if (count < 0) count = 0;
    // Cutting back to entry 0 first makes the appended lines land at 1 to count.
    messageLines.resize(1);
    messageLines[0].clear();
    for (int i = 0; i < count; ++i) messageLines.push_back(decodeLine(at));
    messageLineCount = count;
}

// The copy is made on the first call; later calls return the same vector, so the reference stays
// valid.
const std::vector<uint8_t>& textCatalogueBytes() {
    static const std::vector<uint8_t> bytes(catalogue.begin(), catalogue.end());
    return bytes;
}

} // namespace sw
