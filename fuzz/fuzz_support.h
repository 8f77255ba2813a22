// What both harnesses need: the input as a file, since the readers take paths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace sw::fuzz {

// One file per process, so parallel workers never share it.
inline const std::string& inputPath(const char* suffix) {
    static const std::string path = [suffix] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/sw-fuzz-" + std::to_string(getpid()) + suffix;
    }();
    return path;
}

inline bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace sw::fuzz
