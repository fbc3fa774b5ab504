/*
 * Hashes and verifies passwords with Argon2id, letting only a set number of computations run at
 * once. hash() and verify() each wait for a slot of a shared semaphore and give it back through a
 * scope guard on every return path.
 */
#include "backend/passwords.h"

#include "backend/tokens.h"

#include <argon2.h>

#include <algorithm>
#include <vector>

namespace backend {
namespace {
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

// Holds one hashing slot for a scope.
struct Slot {
  explicit Slot(std::counting_semaphore<1024>& s) : sem(s) { sem.acquire(); }
  ~Slot() { sem.release(); }
  std::counting_semaphore<1024>& sem;
};
}  // namespace

PasswordHasher::PasswordHasher(Argon2Params params, int maxConcurrent)
    : params_(params), slots_(std::clamp(maxConcurrent, 1, 1024)) {
  // Made with the same parameters as real hashes, so verifying against it costs the same work.
  dummy_ = hash(randomToken(16));
}

std::string PasswordHasher::hash(const std::string& password) {
  std::string salt = randomBytes(kSaltBytes);
  size_t length = argon2_encodedlen(params_.iterations, params_.memoryKiB, params_.parallelism,
                                    static_cast<std::uint32_t>(salt.size()), kHashBytes, Argon2_id);
  std::vector<char> encoded(length);
  Slot slot(slots_);
  int rc = argon2id_hash_encoded(params_.iterations, params_.memoryKiB, params_.parallelism, password.data(),
                                 password.size(), salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) return {};
  // The encoded text is NUL-terminated inside the buffer; building from the pointer leaves out the
  // terminator.
  return std::string(encoded.data());
}

bool PasswordHasher::verify(const std::string& encoded, const std::string& password) {
  // Tested before a slot is taken, so a string of another format never waits or hashes.
  if (encoded.rfind("$argon2id$", 0) != 0) return false;
  Slot slot(slots_);
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void PasswordHasher::verifyDummy(const std::string& password) { verify(dummy_, password); }

}  // namespace backend
