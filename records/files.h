// Byte-exact file primitives shared by the save file and the records file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace sw {

struct FileHandle {
    std::FILE* f = nullptr;
    int lastOp = 0; // 0 none, 1 read, 2 write: a switch between them needs a seek
    explicit operator bool() const { return f != nullptr; }
};

// Both opens refuse anything but a regular file (a FIFO, a device, a folder)
// without blocking on it.
FileHandle openFile(const std::string& name); // read/write at 0, created if absent, never truncated
FileHandle openFileForReading(const std::string& name); // read-only at 0; never creates
void closeFile(FileHandle& f);
void writeInt32(FileHandle& f, int32_t v);
void writeByte(FileHandle& f, int32_t v);
void writeLine(FileHandle& f, const std::string& utf8);
int32_t readInt32(FileHandle& f);
int32_t readByte(FileHandle& f);
std::string readLine(FileHandle& f);
int64_t fileSize(const std::string& name); // -1 no such file, -2 a folder
int64_t fileSize(const FileHandle& f);     // of the open file; -1 when not open
void deleteFile(const std::string& name);

} // namespace sw
