#pragma once
// Where the tests find tarnwick-cli.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarnwick::testing {

// Run as an ordinary user, the tests take their copy of the tool: the build tree may be out of its reach.
inline std::string CliPath() {
    const char* copies = std::getenv("TARNWICK_TEST_BIN_DIR");
    return copies ? (std::filesystem::path(copies) / std::filesystem::path(TARNWICK_CLI_PATH).filename()).string()
                  : std::string(TARNWICK_CLI_PATH);
}

}  // namespace tarnwick::testing
