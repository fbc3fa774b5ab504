#pragma once
// Random secrets from the operating system's generator.
#include <string>

namespace pc {

// A new 32-character secret (128 bits from the OS CSPRNG, lower-case hex). The game makes one
// on first start as the installation's device id and account password; it is never logged.
// Returns "" only if the OS generator cannot be read.
std::string makeInstallationSecret();

// `n` random bytes from the OS generator; false if it cannot be read.
bool randomBytes(void* out, size_t n);

}  // namespace pc
