#pragma once
// The per-installation "account password": a random secret made once for each installation.

#include <string>

namespace backend {

// A new 32-character secret (128 bits from the OS CSPRNG, hex). The game makes it on first
// start, keeps it in the profile and sends it as the account password; it is never logged.
// Returns "" only if the OS generator cannot be read.
std::string makeInstallationSecret();

} // namespace backend
