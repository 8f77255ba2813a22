/*
 * Checks the dialogs' text catalogue in two ways: by loading blocks into the shared message lines,
 * and by comparing the stored bytes with an encoding built here. Both ways rest on one table of
 * expected texts. The loading tests go through loadTextBlock and then read messageLines and
 * messageLineCount, while the stored-form tests read textCatalogueBytes directly and never load
 * anything. A change to a text, to its line count or to the order of the blocks therefore has to
 * be made in the table as well.
 */
#include "tests/test_support.h"

#include "dialogs/text_blocks.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sw::test {
namespace {

using TextBlocksTest = HeadlessTest;

// One block and the lines it must load, without the empty element that messageLines carries in
// front of them.
struct Expected {
    TextBlock block;
    std::vector<std::string> lines;
};

// The texts exactly as the game shows them, in catalogue order.
// clang-format off
const std::vector<Expected>& catalogue() {
    // Built on the first call and then shared by the tests of this process. The order of the
    // entries matters: the stored-form tests encode the table from front to back, and one of them
    // takes entry 0 to be the notice.
    static const std::vector<Expected> all = {
        {TextBlock::noticeText,
         {"              Attention!",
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
          " "}},
        {TextBlock::gotItLabel,
         {"Got it!"}},
        {TextBlock::casualLabel,
         {"Jolly Roger"}},
        {TextBlock::survivalLabel,
         {"Dance the Hempen Jig"}},
        {TextBlock::namePromptText,
         {"   Aye brave Buccaneer,   ",
          "    what be yer Name?     ",
          " "}},
        {TextBlock::menuText,
         {"                Avast ye!               ",
          "         Choose yer Adventure:          ",
          " ",
          " ",
          " ",
          " "}},
        {TextBlock::introText,
         {"",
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
          "Now all hands hoay, and give 'em no quarter!"}},
        {TextBlock::islandExitText,
         {"Under the sands you come across a",
          "hidden entrance. Stairs are leading",
          "down into the dark.",
          "",
          "",
          "",
          "Now brace yourself for the descend,",
          "there's grand booty awaiting!"}},
        {TextBlock::forestExitText,
         {"On a hidden clearing you hit upon",
          "remains of an ancient civilization.",
          "As you search around the ruins,",
          "you find an entrance. The air",
          "rising from below is dank and moldy.",
          "",
          "",
          "",
          "Now brace yourself for the descend,",
          "there's grand booty awaiting!"}},
        {TextBlock::dungeonExitText,
         {"Shiver me timbers, you've reached the",
          "end of the dungeon!",
          "",
          "",
          "",
          "You unlock the door, eager to learn",
          "what's behind; light and fresh air,",
          "or more stairs and darkness ..."}},
        {TextBlock::failedText,
         {"Blimey!",
          "You hornswaggled your way to the other",
          "end of the of the island, but only gathered",
          "",
          "This will be the end of your sweet trade,",
          "as your crew, a bunch of rotten, ungrateful",
          "Scullywags, ain't likely to bear any longer",
          "with your fruitless undertakings.",
          "You'll be walking the plank soon enough!"}},
        {TextBlock::needShovelText,
         {"The ground is loose and",
          "crumbles under your fingers.",
          "Go find a Shovel."}},
        {TextBlock::needKeyText,
         {"This Door is locked and can't",
          "be openend without a Key."}},
        {TextBlock::diedText,
         {"You Died!",
          "",
          "Death is but another kind of journey,",
          "and you're about to meet your maker in",
          "Fiddler's Green."}},
        {TextBlock::swashbucklerText,
         {"Swashbuckler-Bonus",
          ""}},
        {TextBlock::completionText,
         {"Completion-Bonus",
          ""}},
        {TextBlock::finalScoreText,
         {"Your Final Score:",
          ""}},
        {TextBlock::gameOverBonusText,
         {"Game-Over Bonus",
          ""}},
        {TextBlock::tunnelText,
         {"As you make your way through a tight",
          "and winding tunnel, you have to let go",
          "of your equipment to not get stuck.",
          "Finally you arrive in a "}},
        {TextBlock::forestArrivalText,
         {"After leaving the vaults behind,",
          "soon you find yourself in an eerie,",
          "overgrown Forest.",
          "As you hack and slash your way",
          "through the thick underbrush, some",
          "of your equipment becomes damaged",
          "and you have to leave it behind.",
          "Finally you hit upon a narrow path."}},
    };
    return all;
}
// clang-format on

TEST_F(TextBlocksTest, EveryBlockDecodesToItsTexts) {
    // A block added to the enumeration without an entry here fails at once instead of going
    // untested.
    ASSERT_EQ(catalogue().size(), static_cast<size_t>(textBlockCount));
    for (const Expected& e : catalogue()) {
        // Blocks are loaded by enumerator, not by position, so this test alone would not notice
        // two swapped table entries.
        loadTextBlock(e.block);
        const auto index = static_cast<int>(e.block);
        // The sizes are asserted before any line is read, because the loop below indexes
        // messageLines by the expected count and would run past the end of a shorter vector.
        ASSERT_EQ(messageLineCount, static_cast<int32_t>(e.lines.size())) << "block " << index;
        // Lines count from 1, so the vector is one longer than messageLineCount. The two-line
        // locked door text gives a count of 2 and a vector of 3, with element 0 left empty.
        ASSERT_EQ(messageLines.size(), e.lines.size() + 1) << "block " << index;
        EXPECT_EQ(messageLines[0], "");
        for (size_t i = 0; i < e.lines.size(); ++i)
            EXPECT_EQ(messageLines[i + 1], e.lines[i]) << "block " << index << " line " << i + 1;
    }
}

// Goes from a long block to a short one and back. The long one shows that leftovers are dropped,
// and the return shows that edits to messageLines do not reach the text a later load produces.
TEST_F(TextBlocksTest, LoadingReplacesEveryLineAndUndoesCallerEdits) {
    loadTextBlock(TextBlock::introText);
    messageLines[1] = "Ahoy, Captain Anne!";
    // The story has 18 lines, so the vector now holds 20 elements: the empty one in front, the 18
    // lines and this extra.
    messageLines.push_back("extra");
    loadTextBlock(TextBlock::needKeyText);
    EXPECT_EQ(messageLineCount, 2);
    // Comparing the whole vector, not just the first lines, proves that nothing of the previous 20
    // elements is left behind the new 3.
    EXPECT_EQ(messageLines,
              (std::vector<std::string>{"", "This Door is locked and can't", "be openend without a Key."}));
    loadTextBlock(TextBlock::introText);
    // The story's first line is empty, so finding the edited greeting here would mean that the
    // edit had survived the reload.
    EXPECT_EQ(messageLines[1], "");
}

// Little-endian 16-bit units of an ASCII text, then the zero.
void appendLine(std::vector<uint8_t>& out, const std::string& s) {
    // Each character becomes its own byte followed by a zero high byte, which is right only for
    // ASCII. "Got it!" has 7 characters and so takes 14 bytes plus 2 for the closing zero.
    for (char c : s) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
}

// Pins the layout with counts written as literals: one byte for the number of lines, then each
// line with its closing zero unit. The other stored-form test takes its counts from the table
// instead.
TEST_F(TextBlocksTest, StoredFormMatchesAHandMadeEncoding) {
    const std::vector<uint8_t>& bytes = textCatalogueBytes();
    // The three one-line labels after the notice, written out by hand.
    std::vector<uint8_t> labels{1};
    appendLine(labels, "Got it!");
    labels.push_back(1);
    appendLine(labels, "Jolly Roger");
    labels.push_back(1);
    appendLine(labels, "Dance the Hempen Jig");
    // The notice has 12 lines. Its last four hold a single space each, so they are stored as a
    // space unit and a zero, not as empty lines.
    std::vector<uint8_t> notice{12};
    for (const std::string& line : catalogue()[0].lines) appendLine(notice, line);
    // std::equal gets no end for the catalogue's side, so this length check keeps both comparisons
    // below inside the bytes.
    ASSERT_GE(bytes.size(), notice.size() + labels.size());
    EXPECT_TRUE(std::equal(notice.begin(), notice.end(), bytes.begin()));
    // The labels must start exactly where the notice ends, which also shows that there is no
    // padding or separator between blocks.
    EXPECT_TRUE(std::equal(labels.begin(), labels.end(), bytes.begin() + static_cast<long>(notice.size())));
    // An empty stored line is the zero alone: the first line of the story.
    std::vector<uint8_t> introStart{18, 0, 0};
    appendLine(introStart, "Guided by Stars (and a mysterious Map), you've");
    // Searched for rather than compared at a fixed offset, so the check does not depend on the
    // lengths of the blocks before the story.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), introStart.begin(), introStart.end()), bytes.end());
}

// Rebuilds the whole catalogue and compares it in one go, so a header, a trailer, padding or a
// block out of order fails even where each block would still decode properly.
TEST_F(TextBlocksTest, StoredFormIsBlocksBackToBackWithNothingElse) {
    std::vector<uint8_t> all;
    for (const Expected& e : catalogue()) {
        // The count is a single byte, so a block can have at most 255 lines; the longest here has
        // 18.
        all.push_back(static_cast<uint8_t>(e.lines.size()));
        for (const std::string& line : e.lines) appendLine(all, line);
    }
    EXPECT_EQ(textCatalogueBytes(), all);
}

} // namespace
} // namespace sw::test
