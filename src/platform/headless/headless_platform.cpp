// No window: every frame is the same fixed length, so a run from the same seed and the same
// input is the same run.
#include "platform/platform.h"

namespace pc {
namespace {

class HeadlessPlatform final : public Platform {
 public:
  bool open(Engine& engine, const PlatformOptions& options, std::string&) override {
    dt_ = options.fixedFrameTime > 0 ? options.fixedFrameTime : 1.0f / 60.0f;
    engine.app().screenWidth = options.width;
    engine.app().screenHeight = options.height;
    return true;
  }
  bool frame(Engine& engine) override {
    engine.frame(dt_);
    return !engine.app().quitRequested;
  }
  void close(Engine&) override {}

 private:
  float dt_ = 1.0f / 60.0f;
};

}  // namespace

std::unique_ptr<Platform> makeHeadlessPlatform() { return std::make_unique<HeadlessPlatform>(); }

}  // namespace pc
