// Opening files that come from outside the program (assets, screenshots):
// anything but a regular file is refused, and a FIFO or a device never makes
// the open wait.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sw {

// Read-only stream, or nullptr.
std::FILE* openRegularForReading(const std::string& path);
// Write stream on a regular file, created if absent and emptied, or nullptr.
std::FILE* openRegularForWriting(const std::string& path);
// The whole file, when it is regular and at most maxBytes long.
bool readRegularFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes);
// True when the path names a regular file that can be opened for reading.
bool isReadableRegularFile(const std::string& path);

} // namespace sw
