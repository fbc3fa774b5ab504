#pragma once
// Tests and benchmarks that draw need an X display: with none set, this starts Xvfb on a free
// display number and points DISPLAY at it for as long as the object lives.
#include <string>

namespace pc::sdl {

class VirtualDisplay {
 public:
  // Starts Xvfb only when DISPLAY is unset; `ok()` says whether a display is there to use.
  explicit VirtualDisplay(int width = 1920, int height = 1920);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  int pid_ = -1;
  bool ok_ = false;
  std::string error_;
};

}  // namespace pc::sdl
