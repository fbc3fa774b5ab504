/*
 * Draws 16 bytes from getrandom and spells them as 32 lowercase hex digits, high nibble first.
 */
#include "net/http/installation_secret.h"

#include <sys/random.h>

#include <cerrno>

namespace backend {

std::string makeInstallationSecret() {
  unsigned char bytes[16];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    // getrandom may deliver fewer bytes than asked, so the next call continues after them.
    filled += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

} // namespace backend
