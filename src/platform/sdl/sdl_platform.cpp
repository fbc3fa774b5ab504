// The desktop platform: an SDL2 window with a GL ES 3.0 context (desktop GL 3.3 core where ES
// is missing), mouse, touch and keyboard as the engine's pointer, SDL audio through our mixer,
// clipboard, links, and the screenshot mode.
#include <SDL.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/components.h"
#include "engine/ui_router.h"
#include "platform/platform.h"
#include "platform/sdl/audio_mixer.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_session.h"
#include "render/renderer.h"

namespace pc {
namespace {

class SdlPlatform final : public Platform, private sdl::Session {
 public:
  ~SdlPlatform() override { teardown(); }

  bool open(Engine& engine, const PlatformOptions& options, std::string& error) override {
    options_ = options;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches are handled as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("SDL could not start: ") + SDL_GetError();
      return false;
    }
    sdlUp_ = true;
    if (!createWindow(error)) return false;
    render::RendererOptions ro;
    ro.desktopGL = desktopGL_;
    if (!renderer_.init(ro, error)) {
      error = "renderer: " + error;
      return false;
    }
    if (!renderer_.warning().empty()) engine.log().warn("Render", renderer_.warning());
    rendererUp_ = true;
    openAudio(engine, 1024);
    hookEngine(engine);
    last_ = SDL_GetPerformanceCounter();
    return true;
  }

  bool frame(Engine& engine) override {
    pollEvents(engine);
    updateScreenSize(engine);
    float dt;
    if (!options_.screenshotPath.empty()) {
      dt = options_.fixedFrameTime > 0 ? options_.fixedFrameTime : 1.f / 60.f;  // reproducible pictures
    } else {
      uint64_t now = SDL_GetPerformanceCounter();
      dt = static_cast<float>(static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency()));
      last_ = now;
      dt = std::clamp(dt, 0.f, 0.1f);
    }
    engine.frame(dt);
    mixer_.update();
    ++frames_;
    // The picture is taken once, at its frame; a scripted run that goes on stepping keeps
    // playing in the window after it.
    if (!options_.screenshotPath.empty() && frames_ == std::max(1, options_.screenshotFrames)) {
      saveScreenshot(engine);
      return false;
    }
    SDL_GL_SwapWindow(window_);
    return !quit_ && !engine.app().quitRequested;
  }

  void close(Engine& engine) override {
    unhook(engine);
    teardown();
  }

 private:
  bool createWindow(std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // GL ES 3.0 first (what phones and WebGL2 have); desktop GL 3.3 core where ES is missing.
    for (int attempt = 0; attempt < 2; ++attempt) {
      desktopGL_ = attempt == 1;
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                          desktopGL_ ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktopGL_ ? 3 : 0);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                                 options_.height, flags);
      if (!window_) continue;
      context_ = SDL_GL_CreateContext(window_);
      if (context_) break;
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (!window_ || !context_) {
      error = std::string("no OpenGL ES 3.0 or OpenGL 3.3 context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    bool vsync = options_.vsync && options_.screenshotPath.empty();
    if (vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive when offered
    if (!vsync) SDL_GL_SetSwapInterval(0);
    return true;
  }

  void hookEngine(Engine& engine) {
    ui_ = &UiRouter::of(engine);
    engine.renderHook = [this, &engine]() { renderer_.render(engine, drawW_, drawH_); };
    auto& app = engine.app();
    app.openURL = [&engine](const std::string& url) {
      // Only web links leave the game, since any other scheme would start whatever local
      // handler claims it (the game turns its store links into web pages first).
      if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        engine.log().warn("Platform", "refused to open a link that is not http(s)");
        return;
      }
      SDL_OpenURL(url.c_str());
    };
    app.quit = [this]() { quit_ = true; };
    app.setClipboard = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
    app.getClipboard = []() {
      char* t = SDL_GetClipboardText();
      std::string s = t ? t : "";
      SDL_free(t);
      return s;
    };
    float ddpi = 96;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) app.dpi = ddpi;
    updateScreenSize(engine);
  }

  void updateScreenSize(Engine& engine) {
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    SDL_GetWindowSize(window_, &screen_.winW, &screen_.winH);
    screen_.drawW = drawW_;
    screen_.drawH = drawH_;
    engine.app().screenWidth = drawW_;
    engine.app().screenHeight = drawH_;
  }

  void pollEvents(Engine& engine) {
    events_.beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) engine.quit();  // closing the window quits the game (and a script)
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateScreenSize(engine);
      if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) {
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
      events_.handle(engine, ui(), e, screen_);
    }
    events_.endFrame(engine, ui());
    bool editing = ui().editing(engine);
    if (editing != textInput_) {
      textInput_ = editing;
      if (editing)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
  }

  void saveScreenshot(Engine& engine) {
    std::vector<uint8_t> px = renderer_.readPixels(drawW_, drawH_);
    if (!stbi_write_png(options_.screenshotPath.c_str(), drawW_, drawH_, 4, px.data(), drawW_ * 4))
      engine.log().error("Platform", "could not write the screenshot " + options_.screenshotPath);
    else
      engine.log().info("Platform", "screenshot saved to " + options_.screenshotPath);
  }

  PlatformOptions options_;
  bool desktopGL_ = false, quit_ = false, textInput_ = false;
  UiRouter* ui_ = nullptr;  // the engine's, set when the window opens
  UiRouter& ui() { return *ui_; }
  int drawW_ = 0, drawH_ = 0;
  sdl::ScreenSize screen_;
  sdl::EventTranslator events_;
  uint64_t last_ = 0;
  int frames_ = 0;
};

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform() { return std::make_unique<SdlPlatform>(); }

}  // namespace pc
