// Opening outside files as regular files only, without blocking on a FIFO
// or a device.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {
namespace {

// O_NONBLOCK only guards the open; it is dropped once the file is known to be
// regular, where it means nothing anyway.
int openRegular(const std::string& path, int flags) {
    if (path.empty()) return -1;
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::FILE* streamOf(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

} // namespace

std::FILE* openRegularForReading(const std::string& path) { return streamOf(openRegular(path, O_RDONLY), "rb"); }

std::FILE* openRegularForWriting(const std::string& path) {
    // Emptied only after the check, so a refused path is left as it was.
    int fd = openRegular(path, O_WRONLY | O_CREAT);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    return streamOf(fd, "wb");
}

bool readRegularFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.clear();
    int fd = openRegular(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A file that shrank while being read is taken as it now stands.
        bytes.resize(got);
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool isReadableRegularFile(const std::string& path) {
    int fd = openRegular(path, O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

} // namespace sw
