// Byte-exact file primitives over POSIX files, with the replace-by-rename
// that keeps a crash from leaving half a file.
#include "records/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <system_error>

namespace sw {
namespace {

constexpr int opRead = 1, opWrite = 2;

bool filesOff = false; // no data folder: nothing is read or kept
unsigned tempCounter = 0;

// A stdio stream open for update must be repositioned between reading and
// writing; the game mostly does only one of them per file, so this is cheap.
void switchTo(FileHandle& h, int op) {
    if (h.lastOp != 0 && h.lastOp != op) std::fseek(h.f, 0, SEEK_CUR);
    h.lastOp = op;
}

int getByte(FileHandle& h) {
    switchTo(h, opRead);
    return std::fgetc(h.f);
}

void putBytes(FileHandle& h, const void* data, size_t n) {
    switchTo(h, opWrite);
    if (std::fwrite(data, 1, n, h.f) != n) {
        if (!h.failed) h.writeError = errno;
        h.failed = true;
    }
}

// Makes a rename in this folder survive a power cut.
void syncFolderOf(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Closes without committing: a replacing handle's new file is thrown away.
void abandon(FileHandle& h) {
    if (!h.f) return;
    std::fclose(h.f);
    if (!h.replaces.empty()) ::unlink(h.newPath.c_str());
    h.f = nullptr;
}

// The new files of writers killed part-way ("<name>.new-<pid>-<n>" of a
// process that is gone); a live writer's file is left alone.
void removeStrays(const std::string& name) {
    const std::filesystem::path target(name);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::string prefix = target.filename().string() + ".new-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = std::strtol(entry.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

// O_NONBLOCK keeps the open itself from waiting on a FIFO or a device; once
// the file is known to be regular the flag is dropped again.
FileHandle openRegular(const std::string& name, int flags, const char* mode) {
    FileHandle h;
    if (name.empty() || filesOff) return h;
    int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return h;
    struct stat st {};
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return h;
    }
    h.f = ::fdopen(fd, mode);
    if (!h.f) ::close(fd);
    return h;
}

} // namespace

FileHandle::FileHandle(FileHandle&& other) noexcept
    : f(other.f), lastOp(other.lastOp), replaces(std::move(other.replaces)), newPath(std::move(other.newPath)),
      failed(other.failed), writeError(other.writeError), syncOnClose(other.syncOnClose) {
    other.f = nullptr;
    other.lastOp = 0;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        abandon(*this);
        f = other.f;
        lastOp = other.lastOp;
        replaces = std::move(other.replaces);
        newPath = std::move(other.newPath);
        failed = other.failed;
        writeError = other.writeError;
        syncOnClose = other.syncOnClose;
        other.f = nullptr;
        other.lastOp = 0;
    }
    return *this;
}

FileHandle::~FileHandle() { abandon(*this); }

// O_CREAT without O_TRUNC: a missing file is created, an existing one kept whole.
FileHandle openFile(const std::string& name) { return openRegular(name, O_RDWR | O_CREAT, "r+b"); }

FileHandle openFileForReading(const std::string& name) { return openRegular(name, O_RDONLY, "rb"); }

FileHandle openFileForReplace(const std::string& name, bool inPlaceFallback) {
    FileHandle h;
    if (name.empty() || filesOff) return h;
    // Only a regular file (or none) is replaced: a FIFO, a device or a folder
    // in its place is not ours to destroy.
    struct stat st {};
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return h;
    // A file the player may read but not write (write-protected, another
    // owner's, a read-only mount) would otherwise be replaced by the rename.
    if (exists && ::access(name.c_str(), W_OK) != 0) {
        reportFileTrouble(name, std::string("cannot be saved: ") + std::strerror(errno));
        return h;
    }
    removeStrays(name);
    // A name of its own per write: two writers never share a half-written file.
    int fd = -1;
    std::string newPath;
    int createError = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        newPath = name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++tempCounter);
        fd = ::open(newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        createError = errno;
        if (fd < 0 && createError != EEXIST) break;
    }
    if (fd < 0) {
        // A folder that takes no new files may still hold a writable target.
        if (inPlaceFallback && exists) {
            h = openRegular(name, O_RDWR, "r+b");
            if (h) {
                h.syncOnClose = true;
                reportFileTrouble(name, std::string("rewritten in place, as no new file can be made beside it: ") +
                                            std::strerror(createError));
                return h;
            }
        }
        reportFileTrouble(name, std::string("cannot be saved: ") + std::strerror(createError));
        return h;
    }
    // The replacement keeps the mode the player gave the old file.
    if (exists) ::fchmod(fd, st.st_mode & 07777);
    h.f = ::fdopen(fd, "w+b");
    if (!h.f) {
        ::close(fd);
        ::unlink(newPath.c_str());
        return h;
    }
    h.replaces = name;
    h.newPath = std::move(newPath);
    return h;
}

bool closeFile(FileHandle& h) {
    if (!h) return false;
    int error = h.failed ? EIO : 0;
    auto step = [&error](bool done) {
        if (!done && error == 0) error = errno ? errno : EIO;
        return done;
    };
    if (h.failed && h.writeError != 0) error = h.writeError;
    bool ok = !h.failed && step(std::fflush(h.f) == 0);
    if (h.replaces.empty()) {
        if (h.syncOnClose) ok = ok && step(::fsync(::fileno(h.f)) == 0);
        ok = step(std::fclose(h.f) == 0) && ok;
    } else {
        ok = ok && step(::fsync(::fileno(h.f)) == 0);
        ok = step(std::fclose(h.f) == 0) && ok;
        ok = ok && step(::rename(h.newPath.c_str(), h.replaces.c_str()) == 0);
        if (ok)
            syncFolderOf(h.replaces);
        else
            ::unlink(h.newPath.c_str());
        if (!ok) reportFileTrouble(h.replaces, std::string("cannot be saved: ") + std::strerror(error));
    }
    h.f = nullptr;
    h.lastOp = 0;
    h.replaces.clear();
    h.newPath.clear();
    h.failed = false;
    h.writeError = 0;
    h.syncOnClose = false;
    return ok;
}

void writeInt32(FileHandle& h, int32_t v) {
    if (!h) return;
    const uint32_t u = static_cast<uint32_t>(v);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    putBytes(h, b, 4);
}

void writeByte(FileHandle& h, int32_t v) {
    if (!h) return;
    const unsigned char b = static_cast<unsigned char>(static_cast<uint32_t>(v) & 0xFFu);
    putBytes(h, &b, 1);
}

void writeLine(FileHandle& h, const std::string& utf8) {
    if (!h) return;
    if (!utf8.empty()) putBytes(h, utf8.data(), utf8.size());
    putBytes(h, "\r\n", 2);
}

int32_t readInt32(FileHandle& h) {
    if (!h) return 0;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
        int c = getByte(h);
        if (c == EOF) break; // the missing high bytes count as 0
        u |= static_cast<uint32_t>(c) << (8 * i);
    }
    return static_cast<int32_t>(u);
}

int32_t readByte(FileHandle& h) {
    if (!h) return 0;
    int c = getByte(h);
    if (c == EOF) return 0;
    return static_cast<int8_t>(static_cast<uint8_t>(c));
}

std::string readLine(FileHandle& h) { return readLine(h, std::string::npos); }

std::string readLine(FileHandle& h, size_t maxBytes) {
    std::string text;
    if (!h) return text;
    bool cut = false;
    for (;;) {
        int c = getByte(h);
        if (c == EOF || c == '\n' || c == '\0') break;
        if (c == '\r') {
            int next = getByte(h);
            if (next != '\n' && next != EOF) std::ungetc(next, h.f);
            break;
        }
        if (text.size() < maxBytes)
            text.push_back(static_cast<char>(c));
        else
            cut = true;
    }
    // A cut never leaves half a character behind.
    if (cut) {
        size_t end = text.size();
        while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
        if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0) {
            const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (text.size() - (end - 1) < length) text.resize(end - 1);
        }
    }
    return text;
}

int64_t fileSize(const std::string& name) {
    if (name.empty() || filesOff) return -1;
    std::error_code ec;
    auto st = std::filesystem::status(name, ec);
    if (ec || !std::filesystem::exists(st)) return -1;
    if (std::filesystem::is_directory(st)) return -2;
    auto size = std::filesystem::file_size(name, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

int64_t fileSize(const FileHandle& h) {
    struct stat st {};
    if (!h || ::fstat(::fileno(h.f), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

void deleteFile(const std::string& name) {
    if (name.empty() || filesOff) return;
    // The name itself goes, whatever its mode: unlinking needs no write
    // permission on the file, and a link is removed, never its target.
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    ::unlink(name.c_str());
}

void reportFileTrouble(const std::string& path, const std::string& what) {
    static std::set<std::string> reported;
    const std::string line = "saltwhistles: " + path + ": " + what;
    if (reported.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

void turnFilesOff() { filesOff = true; }

bool filesAvailable() { return !filesOff; }

} // namespace sw
