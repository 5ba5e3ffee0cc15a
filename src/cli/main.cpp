// tarnwick-cli: lists, exports, imports and shows password bases from the command line.
#include <unistd.h>
#include <iostream>
#include <stdexcept>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/fd_streams.h"
#include "core/security/process_hardening.h"
#include "core/storage/program_dir.h"

int main(int argc, char** argv) {
    // Before anything is read: a decrypted base must not end up in a core file or a debugger.
    const std::string notHardened = tarnwick::HardenProcess();
    if (!notHardened.empty()) std::cerr << "tarnwick-cli: " << notHardened;
    tarnwick::SetLockRefusedHandler(
        [](const std::string& why) { std::cerr << "tarnwick-cli: " << why << '\n'; });
    using namespace tarnwick::cli;
    std::ios::sync_with_stdio(false);
    TCommandLine line;
    try {
        line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (line.Action == TAction::Version) std::cout << VersionText();
        if (line.Action == TAction::Help)
            std::cout << (line.Options.Command.empty() ? UsageText() : CommandHelp(line.Options.Command));
    } catch (const std::invalid_argument& error) {
        std::cerr << "tarnwick-cli: " << error.what() << "\n\n" << UsageText();
        return kExitUsage;
    }
    int status = kExitOk;
    if (line.Action == TAction::Run) {
        std::filesystem::path dir;
        if (UsesDir(line.Options) && !NamesDir(line.Options)) {
            try {
                dir = tarnwick::ResolveProgramDir(tarnwick::CurrentProgramDirInputs(line.Dir)).Dir;
            } catch (const std::exception& error) {
                std::cerr << "tarnwick-cli: " << error.what() << '\n';
                return kExitRefused;
            }
        }
        // Not std::cin and std::cout: their buffers keep base texts and passwords unwiped.
        TFdInBuf inBuffer(STDIN_FILENO);
        TFdOutBuf outBuffer(STDOUT_FILENO);
        std::istream in(&inBuffer);
        std::ostream out(&outBuffer);
        status = RunCommand(line.Options, dir, in, out, std::cerr);
        out.flush();
        if (!out) return kExitRefused;
    }
    std::cout.flush();
    return std::cout ? status : kExitRefused;
}
