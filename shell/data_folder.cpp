// The installed game's data folder, checked before it is used, and the lock
// that keeps a second game out of it.
#include "shell/data_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sw {
namespace {

namespace fs = std::filesystem;

// A base that names a file, a dangling or looping link, or a path too long to
// use is no data folder at all.
std::string usableFolderIn(const char* base, const char* below) {
    if (!base || base[0] != '/' || std::strlen(base) >= PATH_MAX - 64) return "";
    const fs::path folder = fs::path(base) / below / "saltwhistles";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) return "";
    return folder.string();
}

int lockFd = -1; // held open for the whole run

} // namespace

std::string chooseDataFolder(const char* xdgDataHome, const char* home) {
    std::string folder = usableFolderIn(xdgDataHome, "");
    if (folder.empty()) folder = usableFolderIn(home, ".local/share");
    return folder;
}

FolderLock lockDataFolder(const std::string& folder) {
    const std::string path = (fs::path(folder) / lockFileName).string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return FolderLock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? FolderLock::HeldByAnother : FolderLock::Unavailable;
    }
    if (lockFd >= 0) ::close(lockFd);
    lockFd = fd;
    return FolderLock::Taken;
}

} // namespace sw
