// What emscripten's libc and Debian's header-only packages leave to the program.
#include <cstddef>

#include <sys/random.h>
#include <unistd.h>

// emscripten 3.1.6 declares getrandom but implements only getentropy (crypto.getRandomValues,
// at most 256 bytes a call).
extern "C" ssize_t getrandom(void* buf, size_t len, unsigned int) {
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  while (done < len) {
    size_t n = len - done < 256 ? len - done : 256;
    if (getentropy(p + done, n) != 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += n;
  }
  return static_cast<ssize_t>(done);
}
