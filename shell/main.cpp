#include "platform/sdl_platform.h"
#include "shell/startup.h"

int main() {
    auto runtime = sw::makeSdlPlatform();
    sw::setPlatform(runtime.get());
    sw::runProgram();
}
