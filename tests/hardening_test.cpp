// Outside input that must not hurt the game: hostile save files, PNGs that
// declare huge chunks, FIFOs and devices where files are expected, and the
// level tool's output paths.
#include "levels/catalogue.h"
#include "levels/enter_level.h"
#include "levels/generate.h"
#include "platform/png_io.h"
#include "platform/regular_file.h"
#include "presentation/frame.h"
#include "records/files.h"
#include "records/ladder.h"
#include "records/save_file.h"
#include "records/suspend.h"
#include "shell/startup.h"
#include "tests/save_decode.h"
#include "tests/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// Truncates, so a file that existed before keeps none of its old bytes, and binary mode stops any
// newline translation from altering the content. Opening a FIFO this way could block, so the tests
// use it on plain paths.
void spit(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads two digits per byte in the order of the string, so "0d0a" becomes the bytes 13 and 10. The
// bound i + 1 < size leaves out a lone last digit, and std::stoi throws if a pair does not begin
// with a hex digit.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Overwrites four bytes in place, lowest byte first: 251 becomes FB 00 00 00 and -1 becomes four
// FF bytes. The cast to unsigned keeps the shift of a negative value well defined. The caller must
// make sure that at + 3 lies inside the vector.
void putInt32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// The ASSERT inside this helper returns from the helper alone, so after a failure the calling test
// is marked as failed but carries on.
void makeFifo(const std::string& path) {
    // mkfifo fails if the name is taken, so whatever has it goes first. For a symbolic link this
    // removes the link and not its target, which lets the tests below swap a linked asset for a
    // FIFO without touching the real run folder.
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// A blocked open() never returns, so a test that meets one is ended by the
// alarm instead of running into the suite's time-out.
class Watchdog {
public:
    // There is one alarm per process, so two of these must not overlap: the second would replace
    // the first one's time limit.
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    // Cancels the pending alarm, since SIGALRM arriving in a later test would end the whole test
    // program.
    ~Watchdog() { ::alarm(0); }
};

// --- the save reader's bounds ------------------------------------------

class SaveBoundsTest : public HeadlessTest {
protected:
    // Builds one playable cellar level, saves it and keeps the bytes in memory, then works out
    // where each part of the file starts. The tests spoil copies of those bytes, so these offsets
    // have to agree with what writeSaveFile produces.
    void SetUp() override {
        HeadlessTest::SetUp();
        path = scratchDir("save_bounds") + "/level.sav";
        game.playerName = "Bounds";
        game.levelSize = {0, 50, 60, 120, 70};
        game.levelKind = Cellar;
        game.levelNumber = 4;
        game.lives = 2;
        game.energy = 131;
        game.steps = 37;
        currentRecord->score = 4321;
        generateLevel();
        game.doubloonsFound = 1;
        // Copied after generateLevel and the change to doubloonsFound, so it holds the same state
        // as the file. The tests need the copy because readsBack resets the global game.
        written = game;
        writeSaveFile(path);
        bytes = fileBytes(path);
        // The file starts with four bytes of steps, then the name, then two more bytes. With the
        // name "Bounds" that is 4 + 6 + 2 = 12, so the score sits at offset 12.
        fields = 4 + game.playerName.size() + 2;
        // mapMaxY is the highest row index, not a count, hence the + 1.
        rows = static_cast<size_t>(game.mapMaxY + 1);
        // After the 82 bytes of fixed fields come three bytes for each grid cell, then the entity
        // count.
        countAt = fields + 82 + 3 * static_cast<size_t>(game.mapMaxX + 1) * rows;
        // Ties the layout arithmetic to the real file: a four-byte count and 32 bytes per entity
        // must end exactly at the end of the file. If the save format changes, this stops the test
        // before patches land on the wrong fields.
        ASSERT_EQ(bytes.size(), countAt + 4 + 32 * entities.size());
        // A solid cell inside the border, in the Player's row, so that moving
        // the Player onto it takes one patch.
        ASSERT_EQ(entities.front().kind, Player);
        solidY = entities.front().y;
        // Takes the first solid cell to the right of the border column. Column 0 is not searched,
        // so a solidX of 0 can double as "none found yet", which the assertion after the loop
        // relies on.
        for (int32_t x = 1; x < game.mapMaxX && solidX == 0; ++x)
            if (floorGrid[x][solidY] == 0) solidX = x;
        ASSERT_NE(solidX, 0);
    }

    // Offsets into the written file.
    size_t field(size_t offset) const { return fields + offset; } // 0 is the score
    // Cells are stored column by column, with the three layers of a cell side by side: grid 0 is
    // the floor, 1 the wall and 2 the seen flag. Cell (2, 3) in a map of 10 rows is therefore 3 *
    // 23 = 69 bytes into the grid.
    size_t cell(int32_t x, int32_t y, size_t grid) const {
        return fields + 82 + 3 * (static_cast<size_t>(x) * rows + static_cast<size_t>(y)) + grid;
    }
    // The 4 skips the entity count. The offset is counted from the start of the 32-byte entity
    // record, so entityAt(0, 7) is the Player's x.
    size_t entityAt(size_t i, size_t offset) const { return countAt + 4 + 32 * i + offset; }

    // Overwrites the fixture's file with b and loads it into a freshly reset world, so whatever
    // the globals hold afterwards does not come from an earlier load. The member bytes is not
    // touched and stays the good copy.
    bool readsBack(const std::vector<uint8_t>& b) {
        spit(path, b);
        resetWorld();
        buildFreshLadder();
        return readSaveFile(path);
    }

    std::string path;
    GameState written;
    std::vector<uint8_t> bytes;
    size_t fields = 0, rows = 0, countAt = 0;
    int32_t solidX = 0, solidY = 0;
};

// One overwritten value in the save file. The position is absolute, counted from the start of the
// file, so field(), cell() or entityAt() has to be applied first; steps is at plain 0.
struct Patch {
    const char* what;
    size_t at;
    int width; // 1 or 4
    int32_t value;
};

// A one-byte patch keeps the low byte of the value, so -1 is stored as 0xFF. Any width other than
// 1 is written as four bytes.
void apply(std::vector<uint8_t>& b, const Patch& p) {
    if (p.width == 1)
        b[p.at] = static_cast<uint8_t>(p.value);
    else
        putInt32(b, p.at, p.value);
}

TEST_F(SaveBoundsTest, ValuesNoGameReachesAreRejected) {
    ASSERT_TRUE(readsBack(bytes)) << "the unspoilt file is a playable level";
    const int32_t cells = (written.mapMaxX + 1) * (written.mapMaxY + 1);
    const size_t last = entities.size() - 1;
    const Patch patches[] = {
        {"energy 0x7FFFFFFF", field(10), 4, 0x7FFFFFFF},
        {"energy 251", field(10), 4, 251},
        {"energy -1", field(10), 4, -1},
        {"steps -1", 0, 4, -1},
        {"steps beyond 10^8", 0, 4, 100'000'001},
        {"score -1", field(0), 4, -1},
        {"score near 2^31", field(0), 4, 0x7FFFFFF0},
        {"lives 8", field(4), 1, 8},
        {"lives -1", field(4), 1, -1},
        {"level number 0", field(5), 4, 0},
        {"level number 10001", field(5), 4, 10001},
        {"level number 2^31-1", field(5), 4, 0x7FFFFFFF},
        {"tool flag 2", field(14), 1, 2},
        {"torch flag -1", field(17), 1, -1},
        {"more doubloons found than placed", field(18), 4, written.doubloonsPlaced + 1},
        {"doubloons found -1", field(18), 4, -1},
        {"more doubloons placed than cells", field(22), 4, cells + 1},
        {"foes placed -1", field(30), 4, -1},
        {"piles found 2^30", field(34), 4, 1 << 30},
        {"piles placed 2^30", field(38), 4, 1 << 30},
        {"start beyond the grid", field(58), 4, written.mapMaxX + 1},
        {"start at negative y", field(62), 4, -1},
        {"start on a solid cell", field(58), 4, 0},
        {"exit beyond the grid", field(70), 4, written.mapMaxY + 5},
        {"exit on a solid cell", field(66), 4, 0},
        {"floor cell 2", cell(solidX, solidY, 0), 1, 2},
        {"wall cell -1", cell(solidX, solidY, 1), 1, -1},
        {"seen cell 7", cell(solidX, solidY, 2), 1, 7},
        {"floor on the border", cell(0, 3, 0), 1, 1},
        {"floor on the top border", cell(3, 0, 0), 1, 1},
        {"floor on the far border", cell(written.mapMaxX, 3, 0), 1, 1},
        {"floor on the bottom border", cell(written.mapMaxX - 1, written.mapMaxY, 0), 1, 1},
        // The cells' last bytes, which the reader may take apart from the rest.
        {"seen cell 2 in the last cell", cell(written.mapMaxX, written.mapMaxY, 2), 1, 2},
        {"wall cell 2 in the last cell", cell(written.mapMaxX, written.mapMaxY, 1), 1, 2},
        {"seen cell 2 in the cell before", cell(written.mapMaxX, written.mapMaxY - 1, 2), 1, 2},
        {"wall cell 2 in the cell before", cell(written.mapMaxX, written.mapMaxY - 1, 1), 1, 2},
        {"entity kind 3", entityAt(last, 3), 4, WallSlot},
        {"entity kind 11", entityAt(last, 3), 4, TorchIconSlot},
        {"blocking 2", entityAt(last, 0), 1, 2},
        {"hidden -1", entityAt(last, 1), 1, -1},
        {"marked 2", entityAt(last, 2), 1, 2},
        {"layer 4", entityAt(last, 15), 1, 4},
        {"opacity 256", entityAt(last, 16), 4, 256},
        {"opacity -1", entityAt(last, 16), 4, -1},
        {"lifetime -1", entityAt(last, 24), 4, -1},
        {"born step -2^31", entityAt(last, 28), 4, std::numeric_limits<int32_t>::min()},
        {"Player on a solid cell", entityAt(0, 7), 4, solidX},
    };
    for (const Patch& p : patches) {
        std::vector<uint8_t> spoilt = bytes;
        apply(spoilt, p);
        EXPECT_FALSE(readsBack(spoilt)) << p.what;
        EXPECT_TRUE(entities.empty()) << p.what;
    }
}

// The counterpart of the test above: the values right at the edge must load, so that a bound
// tightened by one is noticed.
TEST_F(SaveBoundsTest, TheLimitsThemselvesAreAccepted) {
    const int32_t cells = (written.mapMaxX + 1) * (written.mapMaxY + 1);
    // Pairs a patch with a way to fetch the loaded value. The fetch is a function because it must
    // run after the load, when the global game holds what the file said.
    struct Limit {
        Patch patch;
        std::function<int32_t()> readBack;
    };
    // The energy goes through roundEven because it is compared with an integer patch value, while
    // lives, steps and the counts are compared directly.
    const Limit limits[] = {
        {{"energy 250", field(10), 4, 250}, [] { return roundEven(game.energy); }},
        {{"energy 0", field(10), 4, 0}, [] { return roundEven(game.energy); }},
        {{"lives 7", field(4), 1, 7}, [] { return game.lives; }},
        {{"lives 0", field(4), 1, 0}, [] { return game.lives; }},
        {{"level number 10000", field(5), 4, 10000}, [] { return game.levelNumber; }},
        {{"steps 10^8", 0, 4, 100'000'000}, [] { return game.steps; }},
        {{"all doubloons found", field(18), 4, written.doubloonsPlaced}, [] { return game.doubloonsFound; }},
        {{"a pile on every cell", field(38), 4, cells}, [] { return game.pilesPlaced; }},
    };
    for (const Limit& l : limits) {
        std::vector<uint8_t> b = bytes;
        apply(b, l.patch);
        ASSERT_TRUE(readsBack(b)) << l.patch.what;
        EXPECT_EQ(l.readBack(), l.patch.value) << l.patch.what;
    }
}

TEST_F(SaveBoundsTest, TheFuzzedEnergyFileIsRejected) {
    // Found by fuzzing: an energy of 2^31 - 1 overflowed the rounding on entry.
    const auto reproducer = fromHex(
        "000000000d0a00000000030100000001ffffff7f0000000000000000000000000000000000000000000000000000000032000000"
        "32000000320000003200000001000000010000000100000001000000020000000200000001000101000101000101000101000101"
        "00010100010100010100010100000000000100000000010000000100000003ff000000000000000000000000000000");
    // Guards the literal itself: a digit lost in editing would shorten the file, and it would then
    // be refused for being cut off and not for its energy.
    ASSERT_EQ(reproducer.size(), 151u);
    EXPECT_FALSE(readsBack(reproducer));
}

// Converting a double outside the int32 range to an integer is undefined in C++, so roundEven has
// to clamp first. The last row is an ordinary tie: 2147483646.5 lies between an even and an odd
// number and goes to the even one.
TEST(RoundEvenTest, SaturatesOutsideTheInt32Range) {
    constexpr int32_t hi = std::numeric_limits<int32_t>::max(), lo = std::numeric_limits<int32_t>::min();
    // A float has 24 bits of precision, so 0x7FFFFFFF as a float becomes 2147483648, one more than
    // int32 can hold. The row that casts to float depends on this.
    const std::pair<double, int32_t> table[] = {
        {1e300, hi},
        {-1e300, lo},
        {2147483647.0, hi},
        {2147483647.4, hi},
        {2147483648.0, hi},
        {static_cast<float>(0x7FFFFFFF), hi}, // energy as the fuzzed file gave it
        {-2147483648.0, lo},
        {-2147483649.0, lo},
        {std::numeric_limits<double>::infinity(), hi},
        {-std::numeric_limits<double>::infinity(), lo},
        {std::nan(""), 0},
        {2147483646.5, 2147483646},
    };
    for (auto [v, want] : table) EXPECT_EQ(roundEven(v), want) << v;
}

// --- PNG limits ----------------------------------------------------------

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data, uint32_t declared) {
    // PNG integers are stored highest byte first, the reverse of the save file. The declared
    // length is passed separately from the data so that a caller can make the two disagree.
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(declared >> (8 * i)));
    const size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The checksum of a PNG chunk covers its type and data but not its length, which is why typeAt
    // is taken after the length has been written.
    uint32_t crc = static_cast<uint32_t>(::crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt)));
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

// Makes the signature and a valid IHDR, so that the decoder accepts the start of the file and gets
// as far as the size or the chunk under test.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // Bit depth 8 and colour type 6, which is RGBA, then the default compression and filter
    // methods and no interlacing. With the two four-byte sizes this makes the 13 bytes declared
    // for the chunk.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", ihdr, 13);
    return png;
}

TEST(PngLimitsTest, HugeDeclaredChunksAndImagesAreRefusedWithoutAllocating) {
    const std::string dir = scratchDir("png_limits");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Found by fuzzing: 41 bytes whose sCAL chunk declares 2 GiB.
    cases.push_back({"fuzzed sCAL", fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4897fffffff"
                                            "7343414c")});
    for (const char* type : {"pCAL", "eXIf", "iCCP", "zTXt"}) {
        // A valid 1 by 1 header, then a chunk that declares 0x7FFFFFF0 bytes although 64 follow. A
        // reader that reserves the declared length up front would ask for nearly 2 GiB.
        std::vector<uint8_t> png = pngHeader(1, 1);
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<uint8_t>(0x7FFFFFF0u >> (8 * i)));
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), 64, 'x');
        cases.push_back({type, png});
    }
    // 4096 by 4096 pixels at four bytes each would take 64 MiB, and 3000 by 3000 takes 36 million
    // bytes. The 1 by 5000 image needs just 20,000 bytes, so it stands for a long side and not for
    // a large total.
    for (auto [w, h] : {std::pair{4096u, 4096u}, std::pair{3000u, 3000u}, std::pair{1u, 5000u}}) {
        std::vector<uint8_t> png = pngHeader(w, h);
        chunk(png, "IDAT", {}, 0);
        chunk(png, "IEND", {}, 0);
        cases.push_back({"large image", png});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(dir + "/hostile.png", c.bytes);
        size_t peak = 0;
        EXPECT_TRUE(decodePng(dir + "/hostile.png", &peak).empty());
        // These files hold no usable pixels, so an empty result alone would say little. The peak
        // below 1 MiB shows that the refusal came before any large buffer was requested.
        EXPECT_LT(peak, size_t{1} << 20);
    }

    // A real image still decodes, and its pixels count towards the peak.
    Image img;
    img.width = 300, img.height = 200;
    img.rgba.assign(300 * 200 * 4, 77);
    ASSERT_TRUE(encodePng(dir + "/fine.png", img));
    // The picture has 300 * 200 * 4 = 240,000 bytes, so the peak must reach at least that. A
    // counter stuck at zero would satisfy the limit checks above, and this is what rules it out.
    size_t peak = 0;
    Image back = decodePng(dir + "/fine.png", &peak);
    EXPECT_EQ(back.rgba, img.rgba);
    EXPECT_GE(peak, img.rgba.size());
}

// --- files that are not regular files --------------------------------------

TEST(NonRegularFileTest, EveryOpenOfOutsideInputRefusesWithoutBlocking) {
    // Opening a FIFO normally waits for a process at the other end, and there is none here.
    // /dev/zero opens at once but has no end, so an unlimited read from it would not finish
    // either.
    Watchdog watchdog(30);
    const std::string dir = scratchDir("non_regular");
    const std::string fifo = dir + "/fifo";
    makeFifo(fifo);
    fs::create_directory(dir + "/folder");
    for (const std::string& path : {fifo, dir + "/folder", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // Uses EXPECT and not ASSERT so that one opener that accepts the path does not hide the
        // results of the others. The handles are closed in either case, so closeFile must cope
        // with a refused one.
        FileHandle rw = openFile(path);
        EXPECT_FALSE(rw);
        closeFile(rw);
        FileHandle ro = openFileForReading(path);
        EXPECT_FALSE(ro);
        closeFile(ro);
        EXPECT_FALSE(readSaveFile(path));
        EXPECT_TRUE(decodePng(path).empty());
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(readRegularFile(path, bytes, 1 << 20));
        EXPECT_FALSE(isReadableRegularFile(path));
        std::FILE* w = openRegularForWriting(path);
        EXPECT_EQ(w, nullptr);
        if (w) std::fclose(w);
    }
    Image img;
    img.width = img.height = 1;
    img.rgba.assign(4, 1);
    // The encoder must not write into the FIFO, nor delete it and put a regular file in its place;
    // lstat below checks the second.
    EXPECT_FALSE(encodePng(fifo, img));
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

TEST(NonRegularFileTest, RegularFilesStillOpenForReadingAndWriting) {
    const std::string dir = scratchDir("regular");
    const std::string path = dir + "/plain";
    // The path is new, so openFile is expected to create the file and not just open an existing
    // one.
    FileHandle f = openFile(path);
    ASSERT_TRUE(f);
    writeInt32(f, 0x01020304);
    closeFile(f);
    ::chmod(path.c_str(), 0444);
    FileHandle ro = openFileForReading(path);
    ASSERT_TRUE(ro);
    EXPECT_EQ(fileSize(ro), 4);
    EXPECT_EQ(readInt32(ro), 0x01020304);
    closeFile(ro);
    std::vector<uint8_t> bytes;
    // The size cap is inclusive: a file of four bytes passes with a cap of 4 and is refused with a
    // cap of 3.
    EXPECT_TRUE(readRegularFile(path, bytes, 4));
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_FALSE(readRegularFile(path, bytes, 3)) << "over the size cap";
}

class FifoStartTest : public HeadlessTest {};

// A FIFO in place of a sprite and of the save file: start-up goes on without
// that sprite, the save counts as absent, and the first frame is drawn.
TEST_F(FifoStartTest, TheGameStartsAndDrawsWithFifosInPlaceOfFiles) {
    Watchdog watchdog(30);
    const std::string dir = scratchDir("fifo_start");
    fs::create_directory(dir + "/GRAPHICS");
    Image tiny;
    tiny.width = tiny.height = 2;
    tiny.rgba.assign(16, 255);
    // The name "7" is missing from the list on purpose, since that sprite is about to be a FIFO.
    // Sprite 8 gets a real picture, so the test can tell one absent sprite from a failed load of
    // them all.
    for (const char* name : {"0", "5", "6", "8", "dead", "sand"})
        ASSERT_TRUE(encodePng(dir + "/GRAPHICS/" + name + ".png", tiny));
    makeFifo(dir + "/GRAPHICS/7.png");
    makeFifo(dir + "/" + saveFileNames[Casual]);
    // The save file name and the GRAPHICS folder are looked up relative to the working folder, so
    // this must come before startUp, loadGame and the lstat below.
    WorkingFolder here(dir);

    ASSERT_TRUE(startUp());
    EXPECT_EQ(tileSprites[7], 0);
    EXPECT_NE(tileSprites[8], 0);
    game.playMode = Casual;
    EXPECT_FALSE(loadGame());
    // Sets up a game that can be suspended, so that saveGame has something to write. The FIFO at
    // the save path must neither block it nor be replaced.
    game.suspendOnLeave = 1;
    game.lives = 1;
    game.energy = 10;
    saveGame();
    struct stat st {};
    ASSERT_EQ(::lstat(saveFileNames[Casual].c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A type local to this test, thrown from the end-of-program hook. It unwinds out of
    // idleUntilClosed where the real program would exit, so the test process survives.
    struct Ended {};
    setEndProgramHook([] { throw Ended{}; });
    // Asks for the window to close as soon as a frame is shown, so the loop ends by itself and
    // flips proves that a frame was drawn.
    hp->onFlip = [this](int) { hp->pushEvent(WindowEvent::CloseWindow); };
    EXPECT_THROW(idleUntilClosed(), Ended);
    EXPECT_GE(hp->flips, 1);
}

// The real binary on SDL's offscreen driver, with FIFOs for a sprite, a sound,
// the font and the save file: it must reach its frame loop, where the quit
// that SIGTERM becomes is taken and the program ends with code 0.
TEST(FifoGameBinaryTest, ReachesItsFrameLoopAndQuits) {
    const std::string dir = scratchDir("fifo_binary");
    const fs::path run = SW_RUN_DIR;
    for (const char* sub : {"GRAPHICS", "SOUNDS"}) {
        fs::create_directory(fs::path(dir) / sub);
        for (const auto& entry : fs::directory_iterator(run / sub))
            fs::create_symlink(entry.path(), fs::path(dir) / sub / entry.path().filename());
    }
    makeFifo(dir + "/GRAPHICS/7.png");
    makeFifo(dir + "/SOUNDS/steps.wav");
    makeFifo(dir + "/Treamd.ttf");
    makeFifo(dir + "/casualSaveGame.sav");

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(dir.c_str()) != 0) _exit(126);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(SW_GAME_BINARY, SW_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    // SIGTERM goes only once the game has a handler for it; sent any earlier
    // it would simply kill the process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool signalled = false;
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0 && !signalled && catchesSigterm(pid)) {
            ::kill(pid, SIGTERM);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << (signalled ? "stuck after start-up began" : "never got as far as starting its events");
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(signalled);
}

// --- the tools -------------------------------------------------------------

const std::string levelTool = std::string(SW_BINARY_DIR) + "/tools/levelgen/saltwhistles-levelgen";
const std::string snapshotTool = std::string(SW_BINARY_DIR) + "/tools/snapshot/saltwhistles-snapshot";

struct ToolRun {
    // Stays at -1 when a signal ended the tool, including the alarm set in runTool, so a hang or a
    // crash cannot be mistaken for one of the tool's own exit codes.
    int exitCode = -1; // -1: did not exit normally
    std::string err;
};

// Runs a tool with exactly these arguments (no shell in between), under a
// time limit; asUser drops root first, so that file modes are obeyed.
ToolRun runTool(const std::string& tool, const std::vector<std::string>& args, const std::string& dir,
                bool asUser = false) {
    // Opened by the child before it drops root, so the folder need not be writable for the
    // ordinary user on account of this file.
    const std::string errFile = dir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        ::alarm(60); // a tool that blocks is killed and seen as failed
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::umask(022);
        // The group has to change first, because a process that has given up root may no longer
        // change its group. Does nothing when the tests already run as an ordinary user.
        if (asUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(125);
        // execv takes pointers to non-const characters but does not modify them. The strings
        // belong to tool and args, which outlive the call, and the list must end with a null
        // pointer.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ToolRun r;
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    auto b = fileBytes(errFile);
    r.err.assign(b.begin(), b.end());
    return r;
}

// Lists the dot files directly in the folder, which is how the tests look for temporary files left
// behind by the tool. The iterator skips "." and ".." by itself.
std::vector<std::string> hiddenEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
}

const std::vector<std::string> oneLevel{"--seed", "3",      "--mode", "casual",  "--kind",
                                        "forest", "--size", "80",     "--level", "2"};

// Takes the arguments by value, so the shared oneLevel list is not changed by the tests that
// extend it.
std::vector<std::string> with(std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
}

TEST(LevelToolPathTest, RefusesToReplaceAnythingButAWritableRegularFile) {
    ASSERT_TRUE(fs::exists(levelTool));
    const std::string dir = scratchDir("levelgen_paths");
    struct Case {
        const char* what;
        std::string out;
        std::function<bool()> make; // false: cannot be set up here
    };
    const std::string readOnly = dir + "/read-only.sav";
    // The order matters: each entry is made in its own turn of the loop, and the link and the path
    // below a file both need the read-only file to exist already.
    const std::vector<Case> cases = {
        {"a FIFO", dir + "/fifo.sav", [&] { return ::mkfifo((dir + "/fifo.sav").c_str(), 0644) == 0; }},
        {"a folder", dir + "/folder.sav", [&] { return fs::create_directory(dir + "/folder.sav"); }},
        {"a device node", dir + "/device.sav",
         [&] { return ::mknod((dir + "/device.sav").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"a read-only file", readOnly,
         [&] {
             spit(readOnly, {1, 2, 3});
             return ::chmod(readOnly.c_str(), 0444) == 0;
         }},
        {"a link to the read-only file", dir + "/link.sav",
         [&] { return ::symlink(readOnly.c_str(), (dir + "/link.sav").c_str()) == 0; }},
        {"a path below a file", readOnly + "/level.sav", [] { return true; }},
        {"a missing folder", dir + "/no/such/level.sav", [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Making a device node usually needs root, so that case is reported and skipped instead of
        // failing when the tests run as an ordinary user.
        if (!c.make()) {
            std::printf("skipped %s: cannot be made here (%s)\n", c.what, std::strerror(errno));
            continue;
        }
        struct stat before {};
        // lstat looks at the link itself and not at its target, so a link that was replaced by a
        // regular file would show up as a changed mode.
        const bool existed = ::lstat(c.out.c_str(), &before) == 0;
        // Not run with asUser, so when the tests run as root the system would allow writing to the
        // read-only file. The refusal then has to come from the tool checking the mode itself.
        ToolRun r = runTool(levelTool, with(oneLevel, {"--out", c.out}), dir);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        struct stat after {};
        // Where nothing existed before, as for the missing folder, nothing may exist now; where
        // something did, it must still be there.
        ASSERT_EQ(::lstat(c.out.c_str(), &after) == 0, existed);
        if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }
    }
    struct stat target {};
    ASSERT_EQ(::stat(readOnly.c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 0777, 0444u) << "the link did not lift the protection";
    EXPECT_EQ(fileBytes(readOnly), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(hiddenEntries(dir), std::vector<std::string>{}) << "no temporary file left";

    // A series refuses a level file in its folder that is not regular.
    const std::string series = dir + "/series";
    fs::create_directory(series);
    ASSERT_EQ(::mkfifo((series + "/level-2.sav").c_str(), 0644), 0);
    ToolRun r = runTool(levelTool, {"--seed", "1", "--mode", "casual", "--levels", "3", "--out", series}, dir);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    struct stat st {};
    ASSERT_EQ(::lstat((series + "/level-2.sav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Here the output of a series, which should be a folder, is an existing file.
    r = runTool(levelTool, {"--seed", "1", "--mode", "casual", "--levels", "3", "--out", readOnly}, dir);
    EXPECT_EQ(r.exitCode, 2) << "a series into a file: " << r.err;
}

TEST(LevelToolPathTest, ReplacesAWritableFileWholeWithTheUsualMode) {
    const std::string dir = scratchDir("levelgen_replace");
    const std::string out = dir + "/level.sav";
    spit(out, std::vector<uint8_t>(200000, 0xAB)); // longer than any level
    ::chmod(out.c_str(), 0600);
    ToolRun r = runTool(levelTool, with(oneLevel, {"--out", out}), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SavedGame s = decodeSave(fileBytes(out));
    EXPECT_TRUE(s.complete) << "nothing of the old bytes is left";
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The file had mode 0600. Writing into it in place would have kept that, so 0644 shows that a
    // new file took its place; it is what 0666 gives under the umask of 022 set in runTool.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(hiddenEntries(dir), std::vector<std::string>{});
}

TEST(LevelToolArgumentTest, RefusesUnboundedCountsAndControlCharactersInTheName) {
    const std::string dir = scratchDir("levelgen_args");
    // Pairs the arguments with the option that the message must name, so a run refused for some
    // unrelated reason does not pass.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--seed", "1", "--mode", "casual", "--levels", "10001", "--out", dir + "/s"}, "--levels"},
        {{"--seed", "1", "--mode", "casual", "--levels", "100000000", "--out", dir + "/s"}, "--levels"},
        {{"--seed", "1", "--mode", "casual", "--kind", "cellar", "--size", "60", "--level", "10001", "--out",
          dir + "/x.sav"},
         "--level"},
        {with(oneLevel, {"--name", "Cap\r", "--out", dir + "/x.sav"}), "--name"},
        {with(oneLevel, {"--name", "Cap\nn", "--out", dir + "/x.sav"}), "--name"},
        {with(oneLevel, {"--name", "\x1b[31m", "--out", dir + "/x.sav"}), "--name"},
        {with(oneLevel, {"--name", "Del\x7f", "--out", dir + "/x.sav"}), "--name"},
    };
    for (const auto& [args, named] : cases) {
        SCOPED_TRACE(named);
        ToolRun r = runTool(levelTool, args, dir);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    }
    // Arguments must be checked before any output is created. This has to stand before the
    // successful runs below, since they write x.sav.
    EXPECT_FALSE(fs::exists(dir + "/s"));
    EXPECT_FALSE(fs::exists(dir + "/x.sav"));
    // The bounds themselves and a name beyond ASCII are fine.
    ToolRun r = runTool(levelTool, with(oneLevel, {"--name", "K\xC3\xA4pt'n Ahab", "--out", dir + "/x.sav"}), dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = runTool(levelTool,
                {"--seed", "1", "--mode", "casual", "--kind", "cellar", "--size", "60", "--level", "10000", "--out",
                 dir + "/x.sav"},
                dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

class LevelToolReadBackTest : public HeadlessTest {};

// The reader's bounds must not refuse anything the level tool (and so the
// game) makes: series of new games and single levels of every kind and size.
TEST_F(LevelToolReadBackTest, EveryLevelTheToolWritesIsAccepted) {
    const std::string dir = scratchDir("levelgen_many");
    std::vector<std::string> files;
    for (const char* mode : {"casual", "survival"})
        for (const char* seed : {"11", "12"}) {
            const std::string out = dir + "/" + mode + seed;
            ToolRun r = runTool(levelTool, {"--seed", seed, "--mode", mode, "--levels", "1000", "--out", out}, dir);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            for (int k = 1; k <= 1000; ++k) files.push_back(out + "/level-" + std::to_string(k) + ".sav");
        }
    int n = 0;
    for (const char* mode : {"casual", "survival"})
        for (const char* kind : {"island", "forest", "cellar", "crypt"})
            for (const char* size : {"50", "51", "333", "999", "1000"})
                for (const char* level : {"1", "10000"}) {
                    // n goes up here and is then used as the seed, so single-0.sav is made with
                    // seed 1 and the last, single-79.sav, with seed 80.
                    const std::string out = dir + "/single-" + std::to_string(n++) + ".sav";
                    ToolRun r = runTool(levelTool,
                                        {"--seed", std::to_string(n), "--mode", mode, "--kind", kind, "--size", size,
                                         "--level", level, "--name", "Reader", "--out", out},
                                        dir);
                    ASSERT_EQ(r.exitCode, 0) << r.err;
                    files.push_back(out);
                }
    for (const std::string& f : files) {
        // The world is cleared before each file, so no load can lean on what the previous level
        // left behind.
        resetWorld();
        buildFreshLadder();
        ASSERT_TRUE(readSaveFile(f)) << f;
    }
    // Two modes times two seeds times 1000 levels is 4000, and 2 modes * 4 kinds * 5 sizes * 2
    // levels is 80. This catches a loop that was cut short.
    EXPECT_EQ(files.size(), 4000u + 80u);
}

TEST(SnapshotToolTest, ReadsAWriteProtectedLevelAndRefusesAFifoForItsOutput) {
    ASSERT_TRUE(fs::exists(snapshotTool));
    const std::string dir = scratchDir("snapshot_inputs");
    ::chmod(dir.c_str(), 0777); // the tool runs as an ordinary user when the tests run as root
    const std::string level = dir + "/level.sav";
    ASSERT_EQ(runTool(levelTool, with(oneLevel, {"--out", level}), dir).exitCode, 0);
    ASSERT_EQ(::chmod(level.c_str(), 0444), 0);
    const auto levelBytes = fileBytes(level);

    // Run as an ordinary user because root could open the 0444 file for writing as well. This way
    // a tool that asks for more than read access fails here.
    ToolRun r = runTool(snapshotTool, {level, dir + "/shot.png"}, dir, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Image shot = decodePng(dir + "/shot.png");
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
    EXPECT_EQ(fileBytes(level), levelBytes) << "the level is untouched";

    makeFifo(dir + "/fifo.png");
    r = runTool(snapshotTool, {level, dir + "/fifo.png"}, dir, true);
    EXPECT_EQ(r.exitCode, 2) << r.err;

    // A run folder whose files are FIFOs: those pictures and sounds are absent.
    const std::string runDir = dir + "/run";
    for (const char* sub : {"GRAPHICS", "SOUNDS"}) {
        // Creates runDir along with its subfolder, which create_directory would not do, since the
        // parent does not exist yet on the first pass.
        fs::create_directories(fs::path(runDir) / sub);
        for (const auto& entry : fs::directory_iterator(fs::path(SW_RUN_DIR) / sub))
            fs::create_symlink(entry.path(), fs::path(runDir) / sub / entry.path().filename());
    }
    for (const char* name : {"/GRAPHICS/sand.png", "/GRAPHICS/0.png", "/SOUNDS/steps.wav", "/Treamd.ttf"})
        makeFifo(runDir + name);
    r = runTool(snapshotTool, {level, dir + "/shot2.png", "--run", runDir}, dir, true);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Asks for a picture that decodes, not for particular pixels, because the sprites replaced by
    // FIFOs are missing from it.
    EXPECT_FALSE(decodePng(dir + "/shot2.png").empty());
}

// --- the developer tools' working folders -----------------------------------

const std::string soakTool = std::string(SW_BINARY_DIR) + "/tools/soak/saltwhistles-soak";
const std::string replayTool = std::string(SW_BINARY_DIR) + "/tools/replay/saltwhistles-replay";

std::string textOf(const std::string& path) {
    auto b = fileBytes(path);
    return {b.begin(), b.end()};
}

void writeText(const std::string& path, const std::string& text) { spit(path, {text.begin(), text.end()}); }

// The soak and the replay clear their folder before a run: only a new, an
// empty or a folder of their own is used, never through a link.
TEST(ToolFolderTest, SoakAndReplayClearOnlyAFolderOfTheirOwn) {
    ASSERT_TRUE(fs::exists(soakTool) && fs::exists(replayTool));
    const std::string dir = scratchDir("tool_folders");
    const std::string rec = dir + "/empty.rec";
    writeText(rec, "saltwhistles-recording 1\nseed 1\n");
    struct Tool {
        const char* name;
        std::function<ToolRun(const std::string&)> run;
    };
    const Tool tools[] = {
        {"soak",
         [&](const std::string& at) {
             return runTool(soakTool, {"--games", "1", "--seed", "1", "--frames", "20", "--dir", at}, dir);
         }},
        {"replay",
         [&](const std::string& at) {
             return runTool(replayTool, {rec, "--out", at, "--run", dir + "/run"}, dir);
         }},
    };
    fs::create_directories(dir + "/run");
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        const std::string base = dir + "/" + t.name;
        // Someone's folder: refused, and all of it stays.
        const std::string theirs = base + "-theirs";
        fs::create_directories(theirs + "/sub");
        writeText(theirs + "/notes.txt", "mine");
        writeText(theirs + "/sub/deep.txt", "mine too");
        ToolRun r = t.run(theirs);
        EXPECT_EQ(r.exitCode, t.name == std::string("soak") ? 2 : 1) << r.err;
        EXPECT_FALSE(r.err.empty()) << "a reason on stderr";
        EXPECT_EQ(textOf(theirs + "/notes.txt"), "mine");
        EXPECT_EQ(textOf(theirs + "/sub/deep.txt"), "mine too");
        // A link to a folder: refused, the folder it points at untouched.
        const std::string link = base + "-link";
        ASSERT_EQ(::symlink(theirs.c_str(), link.c_str()), 0);
        EXPECT_NE(t.run(link).exitCode, 0);
        EXPECT_EQ(textOf(theirs + "/notes.txt"), "mine");
        // A new folder is made and marked; a second run may clear it.
        const std::string own = base + "-own";
        r = t.run(own);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        writeText(own + "/left-over.txt", "x");
        r = t.run(own);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_FALSE(fs::exists(own + "/left-over.txt"));
        // An empty folder is taken.
        fs::create_directories(base + "-empty");
        EXPECT_EQ(t.run(base + "-empty").exitCode, 0);
    }
}

TEST(ToolFolderTest, ReplayNeverWritesIntoTheRunFolder) {
    const std::string dir = scratchDir("replay_run_folder");
    const std::string run = dir + "/run";
    fs::create_directories(run + "/GRAPHICS");
    fs::create_directories(run + "/SOUNDS");
    writeText(run + "/GRAPHICS/player.png", "png");
    writeText(run + "/Treamd.ttf", "font");
    writeText(run + "/highscores.dat", "records");
    auto runIntact = [&] {
        return textOf(run + "/GRAPHICS/player.png") == "png" && textOf(run + "/Treamd.ttf") == "font" &&
               textOf(run + "/highscores.dat") == "records";
    };
    // A recording that brings its own font file: written into the output
    // folder, not through a link to the run folder's font.
    const std::string rec = dir + "/font.rec";
    writeText(rec, "saltwhistles-recording 1\nseed 1\nfile \"Treamd.ttf\" 41\n");
    struct Case {
        const char* what;
        std::string out;
        bool ok;
    };
    const Case cases[] = {
        {"the run folder itself", run, false},
        {"the run folder by another name", run + "/../run/", false},
        {"a folder inside the run folder", run + "/GRAPHICS/out", false},
        {"a folder holding the run folder", dir, false},
        {"a folder of its own", dir + "/out", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun r = runTool(replayTool, {rec, "--out", c.out, "--run", run}, dir);
        EXPECT_EQ(r.exitCode == 0, c.ok) << r.err;
        EXPECT_TRUE(runIntact());
        if (c.ok) {
            EXPECT_EQ(textOf(c.out + "/Treamd.ttf"), "A");
            EXPECT_FALSE(fs::is_symlink(c.out + "/Treamd.ttf"));
            EXPECT_TRUE(fs::is_symlink(c.out + "/GRAPHICS"));
        }
    }
}

} // namespace
} // namespace sw::test
