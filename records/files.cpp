// Byte-exact file primitives over POSIX files, with the replace-by-rename
// that keeps a crash from leaving half a file.
#include "records/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <system_error>

namespace sw {
namespace {

constexpr int opRead = 1, opWrite = 2;

// The game shows nothing of it, but the player should learn why their
// records vanish: one line on stderr per file and run.
void reportUnwritable(const std::string& name, const char* reason) {
    static std::set<std::string> reported;
    if (!reported.insert(name).second) return;
    std::fprintf(stderr, "saltwhistles: cannot write %s: %s\n", name.c_str(), reason);
}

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
    if (std::fwrite(data, 1, n, h.f) != n) h.failed = true;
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

// O_NONBLOCK keeps the open itself from waiting on a FIFO or a device; once
// the file is known to be regular the flag is dropped again.
FileHandle openRegular(const std::string& name, int flags, const char* mode) {
    FileHandle h;
    if (name.empty()) return h;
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
      failed(other.failed) {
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
        other.f = nullptr;
        other.lastOp = 0;
    }
    return *this;
}

FileHandle::~FileHandle() { abandon(*this); }

// O_CREAT without O_TRUNC: a missing file is created, an existing one kept whole.
FileHandle openFile(const std::string& name) { return openRegular(name, O_RDWR | O_CREAT, "r+b"); }

FileHandle openFileForReading(const std::string& name) { return openRegular(name, O_RDONLY, "rb"); }

FileHandle openFileForReplace(const std::string& name) {
    FileHandle h;
    if (name.empty()) return h;
    // Only a regular file (or none) is replaced: a FIFO, a device or a folder
    // in its place is not ours to destroy.
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reportUnwritable(name, "not a regular file");
        return h;
    }
    // One fixed name beside the target: a write cut short leaves at most this
    // one stray file, and the next write starts it afresh.
    std::string newPath = name + ".new";
    // Whatever lies there (a stray from a killed write, a FIFO, a link) is
    // removed, and the new file is created afresh, never opened through it.
    ::unlink(newPath.c_str());
    int fd = ::open(newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        reportUnwritable(name, std::strerror(errno));
        return h;
    }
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
    errno = h.failed ? EIO : 0;
    bool ok = !h.failed && std::fflush(h.f) == 0;
    if (h.replaces.empty()) {
        ok = std::fclose(h.f) == 0 && ok;
    } else {
        ok = ok && ::fsync(::fileno(h.f)) == 0;
        ok = std::fclose(h.f) == 0 && ok;
        ok = ok && ::rename(h.newPath.c_str(), h.replaces.c_str()) == 0;
        if (ok) {
            syncFolderOf(h.replaces);
        } else {
            reportUnwritable(h.replaces, std::strerror(errno ? errno : EIO));
            ::unlink(h.newPath.c_str());
        }
    }
    h.f = nullptr;
    h.lastOp = 0;
    h.replaces.clear();
    h.newPath.clear();
    h.failed = false;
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

std::string readLine(FileHandle& h) {
    std::string text;
    if (!h) return text;
    for (;;) {
        int c = getByte(h);
        if (c == EOF || c == '\n' || c == '\0') break;
        if (c == '\r') {
            int next = getByte(h);
            if (next != '\n' && next != EOF) std::ungetc(next, h.f);
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    return text;
}

int64_t fileSize(const std::string& name) {
    if (name.empty()) return -1;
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
    if (name.empty()) return;
    std::error_code ec;
    auto st = std::filesystem::status(name, ec);
    if (ec || !std::filesystem::exists(st) || std::filesystem::is_directory(st)) return;
    // Lift a write protection first, so the file goes whatever its mode.
    std::filesystem::permissions(name, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    std::filesystem::remove(name, ec);
}

} // namespace sw
