#pragma once
// Random secrets from the OS and the hashes sessions are stored under.

#include <cstddef>
#include <string>

namespace backend {

// `count` bytes from the OS CSPRNG (getrandom); aborts if the OS cannot supply them.
std::string randomBytes(size_t count);
// `bytes` random bytes as URL-safe base64 without padding.
std::string randomToken(size_t bytes = 32);
// Lower-case hex SHA-256 of `text`.
std::string sha256Hex(const std::string& text);

}  // namespace backend
