#include "tests/support/run_folder.h"

#include <filesystem>

namespace sw::support {

void linkRunAssets(const std::string& runDir, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* asset : {"GRAPHICS", "SOUNDS", "Treamd.ttf"})
        if (fs::exists(fs::path(runDir) / asset))
            fs::create_symlink(fs::absolute(fs::path(runDir) / asset), fs::path(folder) / asset, ec);
}

} // namespace sw::support
