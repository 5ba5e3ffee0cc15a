#pragma once
// A new random password or passphrase as the generate command's options ask for it.
#include <string>

#include "cli/cli_commands.h"

namespace tarnwick::cli {

// Puts the secret into secret (wipe it when done) and returns its strength in bits; throws
// std::invalid_argument for options the generator refuses.
double GenerateSecret(const TGenerateOptions& options, std::string& secret);

}  // namespace tarnwick::cli
