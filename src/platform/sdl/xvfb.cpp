#include "platform/sdl/xvfb.h"

#include <signal.h>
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
  // A display number with neither a lock file nor a socket is free.
  int n = 90 + static_cast<int>(::getpid() % 97);
  for (int tries = 0; tries < 200 && (exists("/tmp/.X" + std::to_string(n) + "-lock") || exists("/tmp/.X11-unix/X" + std::to_string(n)));
       ++tries)
    n = 90 + (n - 90 + 1) % 400;
  std::string display = ":" + std::to_string(n), screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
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
      error_ = "Xvfb exited at once (is it installed?)";
      return;
    }
    if (exists(socket)) {
      ::setenv("DISPLAY", display.c_str(), 1);
      ok_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error_ = "Xvfb did not come up on " + display;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::unsetenv("DISPLAY");
  }
}

}  // namespace pc::sdl
