// tarnwick-cli: lists, exports, imports and shows password bases from the command line.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "cli_commands.h"
#include "process_hardening.h"

namespace {

std::filesystem::path ExecutableDir() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is read: a decrypted base must not end up in a core file or a debugger.
    const std::string notHardened = tarnwick::HardenProcess();
    if (!notHardened.empty()) std::cerr << "tarnwick-cli: " << notHardened;
    using namespace tarnwick::cli;
    std::ios::sync_with_stdio(false);
    TOptions options;
    try {
        options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "tarnwick-cli: " << error.what() << "\n\n" << UsageText();
        return kExitUsage;
    }
    const int status = RunCommand(options, ExecutableDir(), std::cin, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : kExitRefused;
}
