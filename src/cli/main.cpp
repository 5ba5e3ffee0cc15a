// tarnwick-cli: lists, exports, imports and shows password bases from the command line.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/fd_streams.h"
#include "core/security/process_hardening.h"
#include "core/storage/program_dir.h"

namespace {

// A full disk or a closed pipe is a failure the caller must hear of, not a short file and status 0.
int OutputFailed(int error) {
    std::cerr << "tarnwick-cli: cannot write to standard output: " << std::strerror(error ? error : EIO)
              << '\n';
    return tarnwick::cli::kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is read: a decrypted base must not end up in a core file or a debugger.
    const std::string notHardened = tarnwick::HardenProcess();
    if (!notHardened.empty()) std::cerr << "tarnwick-cli: " << notHardened;
    tarnwick::SetLockRefusedHandler(
        [](const std::string& why) { std::cerr << "tarnwick-cli: " << why << '\n'; });
    using namespace tarnwick::cli;
    std::ios::sync_with_stdio(false);
    // Not std::cin and std::cout: their buffers keep base texts and passwords unwiped.
    TFdInBuf inBuffer(STDIN_FILENO);
    TFdOutBuf outBuffer(STDOUT_FILENO);
    std::istream in(&inBuffer);
    std::ostream out(&outBuffer);
    TCommandLine line;
    try {
        line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (line.Action == TAction::Version) out << VersionText();
        if (line.Action == TAction::Help)
            out << (line.Options.Command.empty() ? UsageText() : CommandHelp(line.Options.Command));
    } catch (const std::invalid_argument& error) {
        std::cerr << "tarnwick-cli: " << error.what() << '\n' << kTryHelp;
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
        status = RunCommand(line.Options, dir, in, out, std::cerr);
    }
    out.flush();
    return out ? status : OutputFailed(outBuffer.Error());
}
