// Byte-exact file primitives shared by the save file and the records file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace sw {

// One open file. Move-only; closes itself when it goes out of scope. A handle
// from openFileForReplace writes a new file beside its target and only
// closeFile puts it in the target's place, so a handle dropped without
// closeFile (or a failed write) leaves the target as it was.
struct FileHandle {
    std::FILE* f = nullptr;
    int lastOp = 0;           // 0 none, 1 read, 2 write: a switch between them needs a seek
    std::string replaces;     // the target of a replacing handle, else ""
    std::string newPath;      // where a replacing handle writes
    bool failed = false;      // a write fell short: a replacing handle will not commit
    int writeError = 0;       // errno of the first short write
    bool syncOnClose = false; // an in-place rewrite reaches the disk before it counts

    FileHandle() = default;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();
    explicit operator bool() const { return f != nullptr; }
};

// Both opens refuse anything but a regular file (a FIFO, a device, a folder)
// without blocking on it.
FileHandle openFile(const std::string& name);           // read/write at 0, created if absent, never truncated
FileHandle openFileForReading(const std::string& name); // read-only at 0; never creates
// An empty new file, under a name no other writer uses, that closeFile renames
// over `name` once it is complete and on the disk: any interruption leaves
// either the old file or the new one. An existing `name` that this process
// may not write is never replaced. With `inPlaceFallback`, a folder that
// takes no new files gets `name` itself rewritten from offset 0 instead.
FileHandle openFileForReplace(const std::string& name, bool inPlaceFallback = false);
// Flushes and closes; a replacing handle then commits (only if every write
// reached the disk). False when something failed.
bool closeFile(FileHandle& f);
void writeInt32(FileHandle& f, int32_t v);
void writeByte(FileHandle& f, int32_t v);
void writeLine(FileHandle& f, const std::string& utf8);
int32_t readInt32(FileHandle& f);
int32_t readByte(FileHandle& f);
std::string readLine(FileHandle& f);
// The same line, of which only the first `maxBytes` (cut at a character) are kept.
std::string readLine(FileHandle& f, size_t maxBytes);
int64_t fileSize(const std::string& name); // -1 no such file, -2 a folder
int64_t fileSize(const FileHandle& f);     // of the open file; -1 when not open
void deleteFile(const std::string& name);  // a link goes itself; its target is left alone
// "saltwhistles: <path>: <what>" on stderr, each such line once per run: how
// the player learns that something they keep cannot be written.
void reportFileTrouble(const std::string& path, const std::string& what);
// With no data folder the game plays on and keeps nothing: from now on every
// primitive acts as in a folder that holds no files and takes none.
void turnFilesOff();
bool filesAvailable();

} // namespace sw
