// The main menu: the menu box with its buttons and achievements, the mode's
// new game, and the name entry.
#include "records/files.h"
#include "records/ladder.h"
#include "shell/main_menu.h"
#include "tests/records_support.h"
#include "records/settings.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace sw::test {
namespace {

// Fixture for tests that run mainMenu() from start to end. A test queues its input as steps, hands
// them to a MenuScript on the headless platform, calls mainMenu(), and then checks the globals and
// the logs of draws and sounds left behind. The script has to exist before the call, because in
// these tests mainMenu() comes back only with a name accepted or by throwing ProgramEnded.
class MainMenuTest : public RecordsTest {
protected:
    // Returns a reference into the global ladder, so a test can edit the entry in place. A missing
    // entry throws, which fails the test instead of changing some other entry.
    LadderEntry& entryAt(int mode, int rank) {
        for (LadderEntry& e : ladder)
            if (e.mode == mode && e.rank == rank) return e;
        throw std::runtime_error("no such entry");
    }
    // Reads tally k straight from the records file, as a little-endian 32-bit value after 12 bytes
    // of other data. For k = 3 the offset is 12 + 12 = 24, so the file needs at least 28 bytes. A
    // shorter file gives -1, which no test here expects as a tally.
    int32_t savedTally(int k) {
        const Bytes b = readBytes(recordsFileName);
        const size_t at = 12 + 4 * static_cast<size_t>(k);
        return b.size() < at + 4 ? -1
                                 : static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    }
    // Filters the draw log by operation and by the surface drawn on, keeping the order of the
    // calls. Target 0 is the back buffer; a sprite as target finds what was composed into that
    // sprite.
    std::vector<DrawCall> drawsOf(DrawOp op, Sprite target) const {
        std::vector<DrawCall> found;
        for (const DrawCall& d : hp->draws)
            if (d.op == op && d.target == target) found.push_back(d);
        return found;
    }
};

// Each case opens the prompt through Casual, plays its steps and compares the accepted name. The
// score sound marks a prompt being opened and the loot sound a name being accepted, so one of each
// means the menu went through exactly one prompt.
TEST_F(MainMenuTest, NameEntry) {
    struct Case {
        const char* what;
        std::vector<MenuStep> steps;
        std::string name;
    };
    // Typed letters arrive one at a time, which is why holding Return during "XYZ" already accepts
    // "X". In the last row one text event carries two characters: "Zq" adds nothing although a
    // single q is fine in the second row, while "Za" adds both its letters. An event therefore
    // counts whole or not at all.
    const Case cases[] = {
        {"25 letters keep the first 20", steps({typing("ABCDEFGHIJKLMNOPQRSTUVWXY"), tap(KeyReturn)}),
         "ABCDEFGHIJKLMNOPQRST"},
        {"past 20 only Backspace makes room",
         steps({typing("abcdefghijklmnopqrst"), typing("u"), tap(KeyBackspace), typing("v"), tap(KeyReturn)}),
         "abcdefghijklmnopqrsv"},
        {"\"...\" is refused while Return is held; \"....\" is taken",
         steps({typing("..."), {press(KeyReturn)}, typing("."), {release(KeyReturn)}}), "...."},
        {"two dots", steps({typing(".."), tap(KeyReturn)}), ".."},
        {"spaces at both ends", steps({typing(" Jo "), tap(KeyReturn)}), " Jo "},
        {"Backspace with only the cursor does nothing, then removes the letter before it",
         steps({tap(KeyBackspace), typing("A"), tap(KeyBackspace), typing("B"), tap(KeyReturn)}), "B"},
        {"Return held while typing takes the first valid name",
         steps({{press(KeyReturn)}, typing("XYZ"), {release(KeyReturn)}}), "X"},
        {"Return with no name is ignored", steps({tap(KeyReturn), typing("Q"), tap(KeyReturn)}), "Q"},
        {"text counts only as a whole run of allowed characters",
         steps({{type("\xC3\xA9"), type("\t"), type("Zq"), type("Za")}, tap(KeyReturn)}), "Za"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hp->clearLogs();
        // Cleared for each case, or the 1 left by the case before would satisfy the check below.
        game.greetPending = 0;
        std::vector<MenuStep> all{click(Casual)};
        all.insert(all.end(), c.steps.begin(), c.steps.end());
        MenuScript script(*hp, all);
        mainMenu();
        EXPECT_EQ(game.playerName, c.name);
        EXPECT_EQ(game.greetPending, 1);
        EXPECT_EQ(timesPlayed(sfx.score), 1);
        // An ASSERT, so the remaining cases are not run once a name has failed to be accepted
        // exactly once.
        ASSERT_EQ(timesPlayed(sfx.loot), 1);
        // Both box handles must be back at 0 when the menu returns.
        EXPECT_EQ(boxSprite, 0);
        EXPECT_EQ(boxOverlay, 0);
    }
}

TEST_F(MainMenuTest, TheNameIsDrawnCentredByItsWidthAndAcceptedAfterAPause) {
    MenuScript script(*hp, steps({{click(Survival)}, typing("Al"), tap(KeyReturn)}));
    mainMenu();
    ASSERT_NE(script.nameBox, 0);
    // The box of the prompt is gone by now; its size shows in its opaque draws.
    int w = 0, h = 0;
    // Takes the prompt's size from the log and checks at every such draw that it is centred on
    // (512, 384), the middle of a 1024 x 768 screen.
    for (const DrawCall& d : hp->draws)
        if (d.op == DrawOp::Opaque && d.sprite == script.nameBox) {
            w = d.w, h = d.h;
            EXPECT_EQ(d.x, 512 - w / 2);
            EXPECT_EQ(d.y, 384 - h / 2);
        }
    // A height still at 0 means the prompt was not drawn, and the positions worked out below would
    // mean nothing.
    ASSERT_GT(h, 0);
    // NOLINTNEXTLINE(bugprone-integer-division): the layout halves the height in whole pixels
    const int nameY = static_cast<int>(std::nearbyint(0.66 * h - h / 2 + 384));
    // The three stages of typing "Al"; the trailing dot is the cursor and counts towards the
    // width.
    for (const std::string& shown : {std::string("."), std::string("A."), std::string("Al.")}) {
        SCOPED_TRACE(shown);
        // The width is measured in font30Bold although the text is drawn in font35, and it is
        // divided by 1.7 rather than 2. A measured width of 34 would put the name at 512 - 20 =
        // 492.
        const int nameX = static_cast<int>(std::nearbyint(512 - hp->textWidth(font30Bold, shown) / 1.7));
        std::vector<DrawCall> texts;
        for (const DrawCall& d : hp->draws)
            if (d.op == DrawOp::Text && d.text == shown) texts.push_back(d);
        // The first two draws of a string are its shadow, 2 px right and down, and then the text
        // itself. The order matters because the text has to cover the shadow.
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0].font, font35);
        EXPECT_EQ(texts[0].x, nameX + 2);
        EXPECT_EQ(texts[0].y, nameY + 2);
        EXPECT_EQ(texts[0].colour, (Rgb{128, 87, 50}));
        EXPECT_EQ(texts[1].x, nameX);
        EXPECT_EQ(texts[1].y, nameY);
        EXPECT_EQ(texts[1].colour, themeDark[0]);
    }
    for (const SoundCall& s : hp->sounds)
        if (s.sound == sfx.loot) {
            EXPECT_EQ(s.op, SoundOp::Voice);
            EXPECT_EQ(s.volume, 75);
        }
    // The last prompt stays through the pause; then plain frames, no box.
    size_t lastName = 0;
    // Ends on the last draw of the finished name, so the scan below covers only what follows the
    // prompt.
    for (size_t i = 0; i < hp->draws.size(); ++i)
        if (hp->draws[i].op == DrawOp::Text && hp->draws[i].text == "Al.") lastName = i;
    int flipsAfterName = 0;
    for (size_t i = lastName + 1; i < hp->draws.size(); ++i) {
        const DrawCall& d = hp->draws[i];
        if (d.op == DrawOp::Flip) ++flipsAfterName;
        EXPECT_FALSE(d.op == DrawOp::Text || (d.op == DrawOp::Opaque && d.sprite == script.nameBox));
    }
    EXPECT_GE(flipsAfterName, 2) << "the prompt's own last flip, then the plain frames";
    // Between the prompt's last frame and the next: that pass's event wait of
    // 16 ms, the blocking pause, and one frame.
    int32_t longestGap = 0;
    // Compares the clock at neighbouring flips. A pause split over several frames would leave only
    // short gaps, so the longest gap shows that it is a single block.
    for (size_t i = 1; i < script.flipClocks.size(); ++i)
        longestGap = std::max(longestGap, script.flipClocks[i] - script.flipClocks[i - 1]);
    EXPECT_EQ(longestGap, 16 + 1150 + hp->flipAdvanceMs) << "one blocking pause of 1150 ms besides the frames";
    EXPECT_EQ(game.playMode, Survival);
}

// The second prompt starts empty, since the result is "Cd" and not "AbCd". One life shows that
// Survival's new game replaced the Casual one, which would have left three.
TEST_F(MainMenuTest, EscapeInTheNameEntryGoesBackToTheModeChoice) {
    game.hasSword = 1;
    MenuScript script(
        *hp, steps({{click(Casual)}, typing("Ab"), tap(KeyEscape), {click(Survival)}, typing("Cd"), tap(KeyReturn)}));
    mainMenu();
    EXPECT_EQ(game.playerName, "Cd");
    EXPECT_EQ(game.playMode, Survival);
    EXPECT_EQ(game.lives, 1);
    EXPECT_EQ(timesPlayed(sfx.score), 2) << "a new name entry";
    EXPECT_EQ(game.hasSword, 1) << "equipment outlives a new game";
}

// Each case claims some ladder entries, spoils the state a finished game could leave, and starts a
// game in its mode. The best score is the highest among claimed entries of that mode: with Casual
// at 30000 and 16000 and Survival at 50000, Casual gets 30000.
TEST_F(MainMenuTest, ANewGameOfEachMode) {
    struct Case {
        const char* what;
        int mode;
        std::vector<std::pair<std::pair<int, int>, std::pair<std::string, int32_t>>> claimed; // (mode, rank) -> entry
        int32_t lives, bestScore;
    };
    const Case cases[] = {
        {"Casual, fresh ladder: unclaimed scores do not count", Casual, {}, 3, 0},
        {"Survival, fresh ladder", Survival, {}, 1, 0},
        {"Casual: its best claimed entry",
         Casual,
         {{{Casual, 3}, {"Zed", 30000}}, {{Casual, 7}, {"Amy", 16000}}, {{Survival, 1}, {"Yan", 50000}}},
         3,
         30000},
        {"Survival: its own, not Casual's",
         Survival,
         {{{Casual, 1}, {"Zed", 50000}}, {{Survival, 4}, {"Yan", 20000}}},
         1,
         20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case, so entries claimed by the case before do not count.
        buildFreshLadder();
        for (const auto& [where, entry] : c.claimed) {
            // Giving an entry a name other than "..." is what claims it; the fresh ladder has
            // scores too, but they leave the best score at 0.
            entryAt(where.first, where.second).name = entry.first;
            entryAt(where.first, where.second).score = entry.second;
        }
        // Leftovers of an old game. The 99999 beats every score in the cases, so it would show up
        // as the best score if the old record were still counted.
        currentRecord->name = "Old";
        currentRecord->score = 99999;
        game.levelNumber = 9;
        game.energy = 3;
        game.levelSize = {0, 500, 600, 700, 800};
        MenuScript script(*hp, steps({{click(c.mode)}, typing("N"), tap(KeyReturn)}));
        mainMenu();
        EXPECT_EQ(game.playMode, c.mode);
        EXPECT_EQ(game.lives, c.lives);
        EXPECT_EQ(game.bestScore, c.bestScore);
        EXPECT_EQ(currentRecord, &ladder.front());
        EXPECT_EQ(currentRecord->name, "...");
        EXPECT_EQ(currentRecord->score, 0);
        EXPECT_EQ(currentRecord->mode, c.mode);
        EXPECT_EQ(game.levelNumber, 0);
        EXPECT_EQ(game.energy, 250);
        // Element 0 stays 0; only the four after it are set back to 50.
        EXPECT_EQ(game.levelSize, (std::array<int32_t, 5>{0, 50, 50, 50, 50}));
        EXPECT_EQ(game.player, nullptr);
        EXPECT_TRUE(entities.empty());
    }
}

TEST_F(MainMenuTest, TheMenuBoxButtonsAndAchievements) {
    game.lifetimeTally = {12, 3, 456, 7};
    MenuScript script(*hp, steps({{click(Casual)}, typing("N"), tap(KeyReturn)}));
    mainMenu();
    const Sprite box = script.modeBox, overlay = script.modeOverlay;
    ASSERT_NE(box, 0);
    int w = 0, h = 0;
    for (const DrawCall& d : drawsOf(DrawOp::Opaque, 0))
        if (d.sprite == box) w = d.w, h = d.h;
    ASSERT_GT(w, 0);
    const int boxX = 512 - w / 2, boxY = 384 - h / 2 - 150;

    // Box, overlay and both buttons at their places, 150 px above the centre.
    bool boxAt = false, overlayAt = false, casualAt = false, survivalAt = false;
    for (const DrawCall& d : hp->draws) {
        if (d.target != 0) continue;
        boxAt |= d.op == DrawOp::Opaque && d.sprite == box && d.x == boxX && d.y == boxY;
        overlayAt |= d.op == DrawOp::Keyed && d.sprite == overlay && d.x == boxX && d.y == boxY;
        casualAt |= d.op == DrawOp::Keyed && d.x == boxX + 40 && d.y == boxY + 140 && d.sprite != overlay;
        survivalAt |= d.op == DrawOp::Keyed && d.x == boxX + 310 && d.y == boxY + 140;
    }
    EXPECT_TRUE(boxAt && overlayAt && casualAt && survivalAt);

    // The six description lines in the box.
    const std::vector<std::tuple<int, int, std::string>> lines{
        {40, 250, "A casual experience,"},    {40, 270, "with reasonable difficulty"},
        {40, 290, "and not too punishing."},  {350, 250, "A harder Survival-Mode,"},
        {350, 270, "with higher stakes and"}, {350, 290, "more dangerous odds."}};
    std::vector<std::tuple<int, int, std::string>> drawn;
    for (const DrawCall& d : drawsOf(DrawOp::Text, box))
        if (d.font == font20) {
            drawn.emplace_back(d.x, d.y, d.text);
            EXPECT_EQ(d.colour, (Rgb{10, 10, 10}));
        }
    EXPECT_EQ(drawn, lines);

    // The overlay: composed on the back buffer from the black fill to the grab.
    size_t from = 0, to = 0;
    for (size_t i = 0; i < hp->draws.size(); ++i) {
        const DrawCall& d = hp->draws[i];
        if (d.op == DrawOp::FillRect && d.target == 0 && d.w == w && d.h == std::max(h + 300, 655)) from = i;
        if (d.op == DrawOp::Grab && d.sprite == overlay) to = i;
    }
    ASSERT_LT(from, to);
    EXPECT_EQ(hp->draws[to].w, w);
    // Tall enough for the frame's bottom edge (row 654), whatever the box's height.
    EXPECT_EQ(hp->draws[to].h, std::max(h + 300, 655)) << "box height " << h;
    std::vector<DrawCall> outlines, texts, icons;
    for (size_t i = from + 1; i < to; ++i) {
        const DrawCall& d = hp->draws[i];
        if (d.op == DrawOp::OutlineRect) outlines.push_back(d);
        if (d.op == DrawOp::Text) texts.push_back(d);
        if (d.op == DrawOp::Keyed) icons.push_back(d);
    }
    ASSERT_EQ(outlines.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const DrawCall& o = outlines[static_cast<size_t>(i)];
        EXPECT_EQ(std::make_tuple(o.x, o.y, o.w, o.h), std::make_tuple(30 + i, 380 + i, w - 60 - 2 * i, 275 - 2 * i));
        EXPECT_EQ(o.colour, (i == 0 || i == 5) ? themeLight[2] : themeDark[2]);
    }
    ASSERT_EQ(texts.size(), 2u + 8u);
    EXPECT_EQ(std::make_tuple(texts[0].x, texts[0].y, texts[0].text, texts[0].font),
              std::make_tuple(123, 393, std::string("Lifetime Achievements"), font35));
    EXPECT_EQ(texts[0].colour, themeDark[2]);
    EXPECT_EQ(std::make_tuple(texts[1].x, texts[1].y), std::make_tuple(120, 390));
    EXPECT_EQ(texts[1].colour, themeLight[2]);
    const struct {
        int icon, x, y;
        const char* count;
    } rows[] = {
        {Doubloon, 50, 455, "x12"}, {Foe, 320, 455, "x3"}, {TreasurePile, 50, 560, "x456"}, {Heart, 320, 560, "x7"}};
    for (size_t k = 0; k < 4; ++k) {
        const int iw = hp->spriteWidth(tileSprites[static_cast<size_t>(rows[k].icon)]);
        const DrawCall& shadow = texts[2 + 2 * k];
        const DrawCall& count = texts[3 + 2 * k];
        EXPECT_EQ(std::make_tuple(shadow.text, shadow.x, shadow.y, shadow.font),
                  std::make_tuple(std::string(rows[k].count), rows[k].x + iw + 18, rows[k].y + 23, font30Bold));
        EXPECT_EQ(shadow.colour, themeDark[0]);
        EXPECT_EQ(std::make_tuple(count.text, count.x, count.y),
                  std::make_tuple(std::string(rows[k].count), rows[k].x + iw + 15, rows[k].y + 20));
        EXPECT_EQ(count.colour, themeLight[0]);
    }
    ASSERT_EQ(icons.size(), 5u);
    EXPECT_EQ(std::make_tuple(icons[0].sprite, icons[0].x, icons[0].y), std::make_tuple(tileSprites[Splat], 320, 560));
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(std::make_tuple(icons[k + 1].sprite, icons[k + 1].x, icons[k + 1].y),
                  std::make_tuple(tileSprites[static_cast<size_t>(rows[k].icon)], rows[k].x, rows[k].y));
}

// The value 41 in the file shows that the records were written before the exception left
// mainMenu(). No save file exists for the mode, and without the loot sound no name was accepted.
TEST_F(MainMenuTest, TheCloseBoxInTheNameEntryEndsTheProgramAfterSavingTheRecords) {
    game.lifetimeTally = {0, 0, 0, 41};
    MenuScript script(*hp, steps({{click(Casual)}, typing("Ab"), {closeBox()}}));
    EXPECT_THROW(mainMenu(), ProgramEnded);
    EXPECT_EQ(savedTally(3), 41);
    EXPECT_EQ(fileSize(saveFileNames[Casual]), -1);
    EXPECT_EQ(game.quitRequested, 1);
    EXPECT_EQ(hp->liveSprites(), 0) << "every sprite freed before the end";
    EXPECT_EQ(timesPlayed(sfx.loot), 0);
}

// The ladder is checked after the click on a mode but before the prompt: there is neither a prompt
// frame nor its opening sound.
TEST_F(MainMenuTest, ALadderWithoutFortyOneEntriesEndsTheProgramSilently) {
    ladder.pop_back();
    MenuScript script(*hp, {click(Survival)});
    EXPECT_THROW(mainMenu(), ProgramEnded);
    EXPECT_EQ(script.nameEntryFlips, 0);
    EXPECT_EQ(timesPlayed(sfx.score), 0);
}

// Drives the platform through its flip hook instead of a MenuScript, as no name entry is reached.
TEST_F(MainMenuTest, EscapeOrTheCloseBoxAtTheModeChoiceEndTheProgram) {
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        // A different tally for each pass, so the file written by the first cannot satisfy the
        // second.
        game.lifetimeTally = {0, 0, 0, escape ? 5 : 6};
        game.quitRequested = 0;
        int flips = 0;
        hp->onFlip = [&](int) {
            ++flips;
            if (flips == 3) escape ? hp->pressKey(KeyEscape) : hp->pushEvent(WindowEvent::CloseWindow);
            if (flips == 4) hp->releaseKey(KeyEscape);
            // Turns a menu that does not react into a failed test instead of an endless loop.
            if (flips > 100) throw ScriptStalled{};
        };
        EXPECT_THROW(mainMenu(), ProgramEnded);
        // The hook refers to the local flip counter, so it is removed before that counter goes out
        // of scope.
        hp->onFlip = nullptr;
        EXPECT_EQ(savedTally(3), escape ? 5 : 6);
        EXPECT_EQ(game.quitRequested, 1);
    }
}

} // namespace
// M mutes at the polls of play and of the waits, and is remembered; in the
// name entry it only types, even when it was pressed before the entry began.
TEST_F(MainMenuTest, MTogglesTheSoundOutsideTheNameEntryOnly) {
    auto tapM = [&] {
        hp->pressKey(KeyM);
        hp->pollKeyboard();
        afterKeyPoll();
        hp->releaseKey(KeyM);
        hp->pollKeyboard();
        afterKeyPoll();
    };
    tapM();
    EXPECT_TRUE(hp->muted());
    EXPECT_TRUE(loadSettings().mute);
    tapM();
    EXPECT_FALSE(hp->muted());
    EXPECT_FALSE(loadSettings().mute);

    hp->pressKey(KeyM); // held through the mode choice, let go while typing
    MenuScript script(*hp, steps({{click(Casual)}, {release(KeyM), type("m")}, tap(KeyReturn)}));
    mainMenu();
    EXPECT_EQ(game.playerName, "m");
    EXPECT_FALSE(hp->muted()) << "the M that typed did not mute as well";
}

// With a pad the name is picked: Up and Down turn the character at the
// cursor, Right adds it, Left takes one back, Start (as Return) accepts.
TEST_F(MainMenuTest, APadPicksTheNameCharacterByCharacter) {
    hp->padUsed = true;
    MenuScript script(*hp, steps({{click(Casual)},
                                  tap(KeyUp),
                                  tap(KeyUp),
                                  tap(KeyRight), // C
                                  tap(KeyDown),
                                  tap(KeyRight), // B
                                  tap(KeyDown),
                                  tap(KeyDown),
                                  tap(KeyRight), // " ", then 9
                                  tap(KeyLeft),
                                  tap(KeyReturn)}));
    mainMenu();
    EXPECT_EQ(game.playerName, "CB");
    EXPECT_FALSE(hp->padPicker) << "the picker mode ends with the entry";
    // The picked character was drawn ringed in the cursor's place.
    bool pickedB = false;
    for (const DrawCall& d : hp->draws) pickedB = pickedB || (d.op == DrawOp::Text && d.text == "CB");
    EXPECT_TRUE(pickedB);
    EXPECT_TRUE(std::any_of(hp->draws.begin(), hp->draws.end(), [](const DrawCall& d) {
        return d.op == DrawOp::OutlineRect && d.colour == Rgb{255, 210, 40};
    }));
}

TEST_F(MainMenuTest, WithoutAPadTheArrowsTypeNothing) {
    MenuScript script(*hp,
                      steps({{click(Casual)}, typing("Jo"), tap(KeyUp), tap(KeyRight), tap(KeyLeft), tap(KeyReturn)}));
    mainMenu();
    EXPECT_EQ(game.playerName, "Jo");
    EXPECT_TRUE(std::none_of(hp->draws.begin(), hp->draws.end(), [](const DrawCall& d) {
        return d.op == DrawOp::OutlineRect && d.colour == Rgb{255, 210, 40};
    }));
}

} // namespace sw::test
