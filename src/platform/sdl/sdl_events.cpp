/*
 * Turns SDL events into interface presses and per-frame input. A frame runs in the order
 * beginFrame, handle for each event, endFrame: the first resets what lasts one frame, handle
 * updates the mouse, finger and key state, and endFrame hands that state to the engine's input and
 * the router. Presses, releases and editing go to the router inside handle, without waiting for
 * endFrame. Positions leave here in drawable pixels with y up.
 */
#include "platform/sdl/sdl_events.h"

namespace pc::sdl {

namespace {
// Window units (y down) to drawable pixels with y up from the bottom.
Vec2 toPixels(const ScreenSize& s, float wx, float wy) {
  // On a dense display the drawable has more pixels than the window has units: with 1600x1200 over
  // 800x600, the mouse at (100, 50) becomes (200, 1100). A window size of zero gives scale 1
  // instead of a division by zero.
  float sx = s.winW > 0 ? static_cast<float>(s.drawW) / static_cast<float>(s.winW) : 1.f;
  float sy = s.winH > 0 ? static_cast<float>(s.drawH) / static_cast<float>(s.winH) : 1.f;
  return {wx * sx, static_cast<float>(s.drawH) - wy * sy};
}
}  // namespace

void EventTranslator::beginFrame() {
  mouseDx_ = 0;
  for (auto& [id, t] : fingers_) t.phase = Touch::Phase::Stationary;
}

void EventTranslator::releaseAll() {
  mouseDown_ = spaceDown_ = false;
  fingers_.clear();
}

void EventTranslator::handle(Engine& engine, UiRouter& ui, const SDL_Event& e, const ScreenSize& screen) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      break;
    case SDL_MOUSEMOTION:
      // The finger cases handle touches, so a mouse event made from one would count twice.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse_ = toPixels(screen, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      // Several motions can arrive in one frame: their deltas add up, while the position keeps the
      // latest.
      mouseDx_ += static_cast<float>(e.motion.xrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouse_ = toPixels(screen, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
      if (mouseDown_)
        ui.pointerDown(engine, UiRouter::Source::Device, mouse_);
      else
        ui.pointerUp(engine, UiRouter::Source::Device, mouse_);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Vec2 p{e.tfinger.x * static_cast<float>(screen.drawW), (1.f - e.tfinger.y) * static_cast<float>(screen.drawH)};
      auto id = static_cast<int>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        fingers_[id] = {id, p, Touch::Phase::Began};
        // The first finger down presses the interface; one that joins it is a touch alone.
        if (fingers_.size() == 1) ui.pointerDown(engine, UiRouter::Source::Device, p);
      } else if (e.type == SDL_FINGERMOTION) {
        auto& t = fingers_[id];
        // A finger that lands and moves within one frame stays Began, so its start is not lost.
        if (t.phase != Touch::Phase::Began) t.phase = Touch::Phase::Moved;
        t.fingerId = id;
        t.position = p;
      } else {
        // The map holds fingers still down, so an ended one waits in its own list until endFrame
        // reports it.
        endedFingers_.push_back({id, p, Touch::Phase::Ended});
        bool wasOnly = fingers_.size() == 1;
        fingers_.erase(id);
        if (wasOnly) ui.pointerUp(engine, UiRouter::Source::Device, p);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(engine, ui, e.key, e.type == SDL_KEYDOWN); break;
    case SDL_TEXTINPUT:
      if (options_.editKeys) ui.typed(engine, e.text.text);
      break;
    default: break;
  }
}

void EventTranslator::key(Engine& engine, UiRouter& ui, const SDL_KeyboardEvent& k, bool down) {
  SDL_Keycode code = k.keysym.sym;
  // Comes before the editing check, so Escape reaches the engine while a field is being edited
  // too.
  if (down && !k.repeat && code == SDLK_ESCAPE) engine.input().pressEscape();
  if (ui.editing(engine)) {
    if (options_.editKeys && down) {
      if (code == SDLK_BACKSPACE) ui.backspace(engine);
      if (code == SDLK_RETURN || code == SDLK_KP_ENTER) ui.submit(engine);
      if (code == SDLK_v && (k.keysym.mod & KMOD_CTRL)) ui.typed(engine, engine.clipboard());
    }
    return;  // typing never walks the chicken
  }
  if (code == SDLK_SPACE) spaceDown_ = down;
  if (code == SDLK_LEFT || code == SDLK_a) keyLeft_ = down;
  if (code == SDLK_RIGHT || code == SDLK_d) keyRight_ = down;
  if (code == SDLK_UP || code == SDLK_w) keyUp_ = down;
  if (code == SDLK_DOWN || code == SDLK_s) keyDown_ = down;
  const char* name = SDL_GetKeyName(code);
  if (name && *name) engine.input().setKey(name, down);
}

void EventTranslator::endFrame(Engine& engine, UiRouter& ui) {
  Input& in = engine.input();
  std::vector<Touch> touches;
  touches.reserve(fingers_.size() + endedFingers_.size());
  for (auto& [id, t] : fingers_) touches.push_back(t);
  for (auto& t : endedFingers_) touches.push_back(t);
  endedFingers_.clear();
  in.setTouches(std::move(touches));
  // The primary pointer: the left button, the first touch, or the space bar. The router merges
  // it with a script's, so a scripted hold survives an idle mouse.
  bool touching = !fingers_.empty();
  // The map is ordered by id, so with several fingers down the lowest id leads.
  Vec2 pos = touching ? fingers_.begin()->second.position : mouse_;
  ui.setPointer(engine, UiRouter::Source::Device, mouseDown_ || touching || spaceDown_, pos);
  in.setAxis("Mouse X", mouseDx_ * 0.1f);
  // Opposite keys cancel: right alone gives 1, left alone -1, both 0.
  in.setAxis("Horizontal", static_cast<float>(keyRight_ - keyLeft_));
  in.setAxis("Vertical", static_cast<float>(keyUp_ - keyDown_));
}

}  // namespace pc::sdl
