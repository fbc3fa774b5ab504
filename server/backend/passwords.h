#pragma once
// Argon2id password hashing with a per-password random salt.

#include <cstdint>
#include <semaphore>
#include <string>

namespace backend {

// Argon2id cost; a Config carries the argon2-* settings' values.
struct Argon2Params {
  std::uint32_t iterations = 0;  // time cost
  std::uint32_t memoryKiB = 0;
  std::uint32_t parallelism = 0;
};

class PasswordHasher {
 public:
  // `maxConcurrent` bounds how many hashes run at once, so sign-in floods cannot exhaust memory.
  PasswordHasher(Argon2Params params, int maxConcurrent);
  // The encoded hash ($argon2id$v=19$m=…) of `password` with a fresh salt; empty on failure.
  std::string hash(const std::string& password);
  // True when `password` matches `encoded`.
  bool verify(const std::string& encoded, const std::string& password);
  // Spends the same time as a verify, for unknown user names.
  void verifyDummy(const std::string& password);

 private:
  Argon2Params params_;
  std::counting_semaphore<1024> slots_;
  std::string dummy_;
};

}  // namespace backend
