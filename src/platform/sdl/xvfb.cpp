#include "platform/sdl/xvfb.h"

#include <signal.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace pc::sdl {

namespace {
bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}
}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
  const char* d = std::getenv("DISPLAY");
  if (d && *d) {
    ok_ = true;
    return;
  }
  // A display number with neither a lock file nor a socket is free; another process may take
  // the same one at the same moment, so a server that exits at once means: try the next.
  int n = 90 + static_cast<int>(::getpid() % 97);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  for (int attempt = 0; attempt < 8 && !ok_; ++attempt, n = 90 + (n - 90 + 1) % 400) {
    for (int tries = 0; tries < 400 && (exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                                        exists("/tmp/.X11-unix/X" + std::to_string(n)));
         ++tries)
      n = 90 + (n - 90 + 1) % 400;
    std::string display = ":" + std::to_string(n);
    pid_ = ::fork();
    if (pid_ == 0) {
#if defined(__linux__)
      // A program that crashes never runs its destructor: the server goes with it all the same.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() == 1) ::_exit(1);
#endif
      ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) {
      error_ = "cannot start Xvfb";
      return;
    }
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed"
                                                                 : "Xvfb exited at once on " + display;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return;
        break;
      }
      if (exists(socket)) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ok_ = true;
        error_.clear();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ok_ && pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      error_ = "Xvfb did not come up on " + display;
    }
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::unsetenv("DISPLAY");
  }
}

}  // namespace pc::sdl
