// tarnwick-cli: lists, exports, imports and shows password bases from the command line.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "cli_commands.h"
#include "fd_streams.h"

namespace {

std::filesystem::path ExecutableDir() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarnwick::cli;
    std::ios::sync_with_stdio(false);
    TOptions options;
    try {
        options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "tarnwick-cli: " << error.what() << "\n\n" << UsageText();
        return kExitUsage;
    }
    // Not std::cin and std::cout: their buffers keep base texts and passwords unwiped.
    TFdInBuf inBuffer(STDIN_FILENO);
    TFdOutBuf outBuffer(STDOUT_FILENO);
    std::istream in(&inBuffer);
    std::ostream out(&outBuffer);
    const int status = RunCommand(options, ExecutableDir(), in, out, std::cerr);
    out.flush();
    return out ? status : kExitRefused;
}
