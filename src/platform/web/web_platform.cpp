// The browser platform. SDL2 (our emscripten build of Debian's source) gives the WebGL2 context,
// mouse, touch, keys and the Web Audio device; the page gives the canvas size, the clipboard,
// new tabs and a hidden text input for the phone's keyboard (web_page.cpp).
#include "platform/web/web_platform.h"

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/components.h"
#include "engine/ui.h"
#include "engine/ui_router.h"
#include "platform/sdl/audio_mixer.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_session.h"
#include "platform/web/web_page.h"
#include "render/renderer.h"

namespace pc {
namespace {

constexpr const char* kCanvas = "#canvas";

InputField* focusedField(Engine& engine) {
  for (InputField* f : engine.findObjectsOfType<InputField>())
    if (f->focused) return f;
  return nullptr;
}

class WebPlatform final : public Platform, private sdl::Session {
 public:
  ~WebPlatform() override { teardown(); }

  bool open(Engine& engine, const PlatformOptions& options, std::string& error) override {
    options_ = options;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches are handled as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("SDL could not start: ") + SDL_GetError();
      return false;
    }
    sdlUp_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);  // WebGL2
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    window_ = SDL_CreateWindow(options_.title.c_str(), 0, 0, std::max(1, int(cssW)), std::max(1, int(cssH)),
                               SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = std::string("no canvas window: ") + SDL_GetError();
      return false;
    }
    web::releaseCanvasStyle();  // the page's style sizes the canvas, not SDL's fixed pixels
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      error = std::string("no WebGL2 context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    render::RendererOptions ro;
    ro.fontRegular = web::kFontRegular;
    ro.fontBold = web::kFontBold;
    if (!renderer_.init(ro, error)) {
      error = "renderer: " + error;
      return false;
    }
    if (!renderer_.warning().empty()) engine.log().warn("Render", renderer_.warning());
    rendererUp_ = true;
    if (openAudio(engine, 2048))  // the Web Audio callback runs on the main thread between frames
      web::resumeAudioOnFirstGesture();  // browsers keep audio suspended until a touch or key
    hookEngine(engine);
    last_ = emscripten_get_now();
    return true;
  }

  bool frame(Engine& engine) override {
    followCanvas(engine);
    pollEvents(engine);
    pollTextInput(engine);
    double now = emscripten_get_now();
    float dt = std::clamp(static_cast<float>((now - last_) / 1000.0), 0.f, 0.1f);
    last_ = now;
    engine.frame(dt);
    mixer_.update();
    web::frameDrawn(engine.time().frameCount());
    return true;  // a page never quits: closing the tab ends it
  }

  void close(Engine& engine) override {
    unhook(engine);
    teardown();
  }

  // The pixel size the game draws at (tests and the page hook read it).
  int drawWidth() const { return drawW_; }
  int drawHeight() const { return drawH_; }

 private:
  void hookEngine(Engine& engine) {
    ui_ = &UiRouter::of(engine);
    engine.renderHook = [this, &engine]() { renderer_.render(engine, drawW_, drawH_); };
    auto& app = engine.app();
    app.openURL = [&engine](const std::string& url) {
      std::string link = url;
      const std::string market = "market://details?id=";
      if (link.rfind(market, 0) == 0)
        link = "https://play.google.com/store/apps/details?id=" + link.substr(market.size());
      if (link.rfind("https://", 0) != 0 && link.rfind("http://", 0) != 0) {
        engine.log().warn("Platform", "refused to open a link that is not http(s)");
        return;
      }
      web::openInNewTab(link);
    };
    app.quit = [] {};  // a page has nothing to quit to
    app.setClipboard = [](const std::string& text) { web::setClipboard(text); };
    app.getClipboard = [] { return web::clipboard(); };
    app.dpi = static_cast<float>(96.0 * emscripten_get_device_pixel_ratio());
    followCanvas(engine);
  }

  // The drawing buffer follows the canvas's size on the page times the device pixel ratio.
  void followCanvas(Engine& engine) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    double dpr = emscripten_get_device_pixel_ratio();
    int w = std::max(1, static_cast<int>(std::lround(cssW * dpr)));
    int h = std::max(1, static_cast<int>(std::lround(cssH * dpr)));
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
    if (cw != w || ch != h) emscripten_set_canvas_element_size(kCanvas, w, h);
    drawW_ = w;
    drawH_ = h;
    screen_.drawW = w;
    screen_.drawH = h;
    SDL_GetWindowSize(window_, &screen_.winW, &screen_.winH);
    engine.app().screenWidth = drawW_;
    engine.app().screenHeight = drawH_;
  }

  void pollEvents(Engine& engine) {
    events_.beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) events_.handle(engine, ui(), e, screen_);
    events_.endFrame(engine, ui());
  }

  // While a field is edited the hidden page input holds the text (so phones show their keyboard
  // and their own editing, autocorrect and paste work); the field mirrors its value.
  void pollTextInput(Engine& engine) {
    bool editing = ui().editing(engine);
    if (editing && !textInput_) {
      InputField* f = focusedField(engine);
      web::beginTextInput(f ? f->text() : std::string());
    } else if (!editing && textInput_) {
      web::endTextInput();
    }
    textInput_ = editing;
    if (!editing) return;
    web::TextInputState s = web::pollTextInput();
    if (s.changed)
      if (InputField* f = focusedField(engine)) f->setText(s.value);
    if (s.submitted) {
      ui().submit(engine);
      web::endTextInput();
      textInput_ = false;
    }
  }

  PlatformOptions options_;
  bool textInput_ = false;
  UiRouter* ui_ = nullptr;  // the engine's, set when the canvas opens
  UiRouter& ui() { return *ui_; }
  int drawW_ = 1, drawH_ = 1;
  sdl::ScreenSize screen_;
  // The page's hidden input edits fields (the phone's keyboard), not SDL's key and text events.
  sdl::EventTranslator events_{sdl::EventTranslator::Options{false}};
  double last_ = 0;
};

}  // namespace

std::unique_ptr<Platform> makeWebPlatform() { return std::make_unique<WebPlatform>(); }

}  // namespace pc
