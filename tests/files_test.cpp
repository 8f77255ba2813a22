#include "records/files.h"
#include "tests/save_decode.h"
#include "tests/test_support.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>

namespace sw::test {
namespace {

using Bytes = std::vector<uint8_t>;

void writeRaw(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FilesTest, Int32IsLittleEndianTwosComplementBothWays) {
    const std::string path = scratchDir("files_int32") + "/f.bin";
    const std::pair<int32_t, Bytes> table[] = {
        {0, {0, 0, 0, 0}},
        {1, {1, 0, 0, 0}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {INT32_MIN, {0, 0, 0, 0x80}},
        {INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
        {-300, {0xD4, 0xFE, 0xFF, 0xFF}},
    };
    FileHandle f = openFile(path);
    ASSERT_TRUE(f);
    for (const auto& [v, bytes] : table) writeInt32(f, v);
    closeFile(f);
    Bytes expected;
    for (const auto& [v, bytes] : table) expected.insert(expected.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(fileBytes(path), expected);

    f = openFile(path);
    for (const auto& [v, bytes] : table) EXPECT_EQ(readInt32(f), v);
    EXPECT_EQ(readInt32(f), 0); // at the end
    closeFile(f);
}

TEST(FilesTest, BytesKeepTheLowEightBitsAndReadSignExtended) {
    const std::string path = scratchDir("files_byte") + "/f.bin";
    const struct {
        int32_t written;
        uint8_t stored;
        int32_t readBack;
    } table[] = {{0, 0x00, 0},   {1, 0x01, 1},   {127, 0x7F, 127},  {128, 0x80, -128}, {255, 0xFF, -1},
                 {-1, 0xFF, -1}, {256, 0x00, 0}, {0x1FF, 0xFF, -1}, {300, 0x2C, 44},   {-128, 0x80, -128}};
    FileHandle f = openFile(path);
    for (const auto& c : table) writeByte(f, c.written);
    closeFile(f);
    Bytes expected;
    for (const auto& c : table) expected.push_back(c.stored);
    EXPECT_EQ(fileBytes(path), expected);
    f = openFile(path);
    for (const auto& c : table) EXPECT_EQ(readByte(f), c.readBack) << c.written;
    EXPECT_EQ(readByte(f), 0);
    closeFile(f);
}

TEST(FilesTest, LinesAreUtf8EndingInCrLfAndReadBackTheSame) {
    const std::string path = scratchDir("files_lines") + "/f.bin";
    const std::string texts[] = {"", "Saltwhistles", "K\xC3\xA4pt'n \xC3\x96lbart \xE2\x82\xAC \xF0\x9F\x8F\xB4"};
    FileHandle f = openFile(path);
    for (const std::string& t : texts) writeLine(f, t);
    closeFile(f);
    Bytes expected;
    for (const std::string& t : texts) {
        expected.insert(expected.end(), t.begin(), t.end());
        expected.push_back(0x0D);
        expected.push_back(0x0A);
    }
    EXPECT_EQ(fileBytes(path), expected);
    f = openFile(path);
    for (const std::string& t : texts) EXPECT_EQ(readLine(f), t);
    EXPECT_EQ(readLine(f), "");
    closeFile(f);
}

TEST(FilesTest, ReadLineStopsAtLfCrOrNulAndEatsTheLfAfterACr) {
    const std::string path = scratchDir("files_terminators") + "/f.bin";
    const std::string raw = std::string("ab\r\ncd\ref\ngh") + '\0' + "ij\r\rkl\r\n\nmn";
    writeRaw(path, Bytes(raw.begin(), raw.end()));
    FileHandle f = openFile(path);
    for (const char* expected : {"ab", "cd", "ef", "gh", "ij", "", "kl", "", "mn", "", ""})
        EXPECT_EQ(readLine(f), expected);
    closeFile(f);

    // What a CR leaves unread is the next field.
    writeRaw(path, {'x', '\r', 0x05, 0x00, 0x00, 0x00});
    f = openFile(path);
    EXPECT_EQ(readLine(f), "x");
    EXPECT_EQ(readInt32(f), 5);
    closeFile(f);
}

TEST(FilesTest, ShortReadsAtTheEndGiveZeros) {
    const std::string path = scratchDir("files_short") + "/f.bin";
    writeRaw(path, {0x01, 0x02, 0x83});
    FileHandle f = openFile(path);
    EXPECT_EQ(readInt32(f), 0x830201); // missing high byte counts as 0
    EXPECT_EQ(readInt32(f), 0);
    EXPECT_EQ(readByte(f), 0);
    EXPECT_EQ(readLine(f), "");
    closeFile(f);
}

TEST(FilesTest, OpenCreatesAMissingFileAndNeverTruncates) {
    const std::string dir = scratchDir("files_open");
    const std::string path = dir + "/f.bin";
    FileHandle f = openFile(path);
    ASSERT_TRUE(f);
    closeFile(f);
    EXPECT_EQ(fileSize(path), 0);

    writeRaw(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    f = openFile(path);
    writeByte(f, 0xAA);
    writeByte(f, 0xBB);
    closeFile(f);
    EXPECT_EQ(fileBytes(path), (Bytes{0xAA, 0xBB, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Reading then writing on one handle goes on at the same position.
    f = openFile(path);
    EXPECT_EQ(readInt32(f), static_cast<int32_t>(0x0403BBAA));
    writeInt32(f, -1);
    EXPECT_EQ(readByte(f), 9);
    closeFile(f);
    EXPECT_EQ(fileBytes(path), (Bytes{0xAA, 0xBB, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 9, 10}));
}

TEST(FilesTest, FileSizeTellsMissingFolderAndLength) {
    const std::string dir = scratchDir("files_size");
    writeRaw(dir + "/seven.bin", {1, 2, 3, 4, 5, 6, 7});
    writeRaw(dir + "/empty.bin", {});
    const std::pair<std::string, int64_t> table[] = {
        {dir + "/seven.bin", 7},      {dir + "/empty.bin", 0}, {dir + "/missing.bin", -1}, {"", -1}, {dir, -2},
        {dir + "/nowhere/x.bin", -1},
    };
    for (const auto& [name, size] : table) EXPECT_EQ(fileSize(name), size) << name;
}

TEST(FilesTest, DeleteRemovesAlsoAWriteProtectedFileButNoFolder) {
    const std::string dir = scratchDir("files_delete");
    const std::string path = dir + "/protected.bin";
    writeRaw(path, {1, 2, 3});
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    deleteFile(path);
    EXPECT_EQ(fileSize(path), -1);
    deleteFile(path); // already gone: nothing happens
    std::filesystem::create_directory(dir + "/sub");
    deleteFile(dir + "/sub");
    EXPECT_EQ(fileSize(dir + "/sub"), -2);
}

TEST(FilesTest, AFailedHandleDoesNothing) {
    const std::string dir = scratchDir("files_failed");
    for (const std::string& name : {dir + "/no/such/folder/f.bin", std::string(), dir}) {
        SCOPED_TRACE(name);
        FileHandle f = openFile(name);
        EXPECT_FALSE(f); // NOLINT(bugprone-use-after-move): a moved-from handle is empty
        writeInt32(f, 7);
        writeByte(f, 7);
        writeLine(f, "seven");
        EXPECT_EQ(readInt32(f), 0);
        EXPECT_EQ(readByte(f), 0);
        EXPECT_EQ(readLine(f), "");
        closeFile(f);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
    EXPECT_EQ(fileSize(dir), -2);
}

TEST(FilesTest, AReplacingWriteShowsOnlyWhenClosedAndHoldsExactlyItsBytes) {
    const std::string dir = scratchDir("files_replace");
    const std::string path = dir + "/f.bin";
    writeRaw(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    FileHandle f = openFileForReplace(path);
    ASSERT_TRUE(f);
    writeInt32(f, -1);
    writeLine(f, "ab");
    EXPECT_EQ(fileBytes(path), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "the old file stays until the commit";
    EXPECT_TRUE(closeFile(f));
    EXPECT_FALSE(f);
    EXPECT_EQ(fileBytes(path), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 0x0D, 0x0A}))
        << "nothing of the longer old file";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "no file is left beside it";

    // A missing target is created the same way.
    f = openFileForReplace(dir + "/new.bin");
    writeByte(f, 7);
    EXPECT_EQ(fileSize(dir + "/new.bin"), -1);
    EXPECT_TRUE(closeFile(f));
    EXPECT_EQ(fileBytes(dir + "/new.bin"), Bytes{7});
}

TEST(FilesTest, AReplacingHandleDroppedWithoutClosingChangesNothing) {
    const std::string dir = scratchDir("files_replace_dropped");
    const std::string path = dir + "/f.bin";
    writeRaw(path, {1, 2, 3});
    {
        FileHandle f = openFileForReplace(path);
        ASSERT_TRUE(f);
        writeInt32(f, 99);
        FileHandle moved = std::move(f);
        EXPECT_FALSE(f); // NOLINT(bugprone-use-after-move): a moved-from handle is empty
        EXPECT_TRUE(moved);
        closeFile(f); // NOLINT(bugprone-use-after-move): the moved-from handle commits nothing
        EXPECT_EQ(fileBytes(path), (Bytes{1, 2, 3}));
    }
    EXPECT_EQ(fileBytes(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    // A folder cannot be replaced; nothing is created for it.
    std::filesystem::create_directory(dir + "/sub");
    EXPECT_FALSE(openFileForReplace(dir + "/sub"));
    EXPECT_FALSE(openFileForReplace(dir + "/no/such/folder/f.bin"));
    EXPECT_EQ(fileSize(dir + "/sub"), -2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
}

int openDescriptors() {
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST(FilesTest, HandlesAreMoveOnlyAndCloseThemselves) {
    static_assert(!std::is_copy_constructible_v<FileHandle> && !std::is_copy_assignable_v<FileHandle>);
    static_assert(std::is_nothrow_move_constructible_v<FileHandle>);
    const std::string dir = scratchDir("files_handles");
    writeRaw(dir + "/f.bin", {1, 2, 3});
    const int before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        FileHandle reading = openFile(dir + "/f.bin");
        FileHandle replacing = openFileForReplace(dir + "/g.bin");
        ASSERT_TRUE(reading && replacing);
        EXPECT_EQ(readByte(reading), 1);
        reading = openFile(dir + "/f.bin"); // the handle it held is closed first
    }
    EXPECT_EQ(openDescriptors(), before) << "every handle closed itself";
    EXPECT_EQ(fileSize(dir + "/g.bin"), -1) << "never committed";
}

} // namespace
} // namespace sw::test
