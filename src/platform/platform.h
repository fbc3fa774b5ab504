#pragma once
// The seam between the engine and a machine: a window with input, audio and drawing (SDL),
// or none at all (headless). The app picks one; game code never sees which.
#include <memory>
#include <string>

#include "engine/engine.h"

namespace pc {

struct PlatformOptions {
  std::string title = "plumecross";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  // When set: render this many frames, save the last one as a PNG here, then stop.
  std::string screenshotPath;
  int screenshotFrames = 0;
  // Headless runs step with this fixed frame time.
  float fixedFrameTime = 1.0f / 60.0f;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Opens the window and devices and hooks them into the engine; false with `error` set on failure.
  virtual bool open(Engine& engine, const PlatformOptions& options, std::string& error) = 0;
  // One frame: input into engine.input(), engine.frame(dt), draw, present. False when the
  // application should stop (window closed, quit asked, screenshot taken).
  virtual bool frame(Engine& engine) = 0;
  virtual void close(Engine& engine) = 0;
};

// Steps the engine with a fixed frame time; no window, audio recorded (engine default).
std::unique_ptr<Platform> makeHeadlessPlatform();
// SDL2 window, GLES 3.0 renderer, mouse/touch/keyboard, SDL audio; null when not built.
std::unique_ptr<Platform> makeSdlPlatform();

}  // namespace pc
