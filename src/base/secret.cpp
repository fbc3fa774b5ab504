/*
 * Fills buffers from the operating system's random generator and makes a hex secret from 16 such
 * bytes, two digits to a byte.
 */
#include "base/secret.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "base/strings.h"

namespace pc {

bool randomBytes(void* out, size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  size_t filled = 0;
  while (filled < n) {
#ifdef __EMSCRIPTEN__
    // getentropy is the browser's crypto.getRandomValues, 256 bytes at a time.
    size_t chunk = n - filled < 256 ? n - filled : 256;
    if (getentropy(p + filled, chunk) != 0) return false;
    filled += chunk;
#else
    ssize_t got = getrandom(p + filled, n - filled, 0);
    if (got < 0) {
      // A signal may interrupt the call before any byte arrives, so it is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // getrandom may return fewer bytes than asked, so the loop goes on from there.
    filled += static_cast<size_t>(got);
#endif
  }
  return true;
}

std::string makeInstallationSecret() {
  unsigned char bytes[16];
  if (!randomBytes(bytes, sizeof bytes)) return {};
  return toHex(bytes, sizeof bytes);
}

}  // namespace pc
