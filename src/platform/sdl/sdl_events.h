#pragma once
// SDL's input events as the engine's input, shared by the desktop window and the browser page:
// the mouse's left button, fingers and the space bar as the primary pointer and the interface's
// presses (through the UiRouter), every finger as a touch, arrows/WASD as axes, keys by name,
// Escape. The platform polls SDL itself and hands each event here; what only it knows (quitting,
// window size, full screen, its text input) it handles beside.
#include <SDL.h>

#include <map>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui_router.h"

namespace pc::sdl {

// Where SDL's coordinates land: the drawable's pixels and the window's units (mouse events come
// in window units, y down; fingers in 0..1 of the window).
struct ScreenSize {
  int drawW = 1, drawH = 1, winW = 1, winH = 1;
};

class EventTranslator {
 public:
  struct Options {
    // Backspace, Return, Ctrl+V and SDL's text events edit the focused field (the desktop).
    // Off in the browser, where a hidden page input does the editing for the phone's keyboard.
    bool editKeys = true;
  };
  EventTranslator() = default;
  explicit EventTranslator(Options options) : options_(options) {}

  // A new frame of events: fingers still down become stationary.
  void beginFrame();
  // One SDL event; events that are not input are ignored.
  void handle(Engine& engine, UiRouter& ui, const SDL_Event& e, const ScreenSize& screen);
  // After the frame's events: the touches, the primary pointer and the axes into the engine.
  void endFrame(Engine& engine, UiRouter& ui);
  // Lets go of the pointer: the mouse button, the space bar and the fingers (the window lost the
  // focus, so their releases would not come).
  void releaseAll();

 private:
  void key(Engine& engine, UiRouter& ui, const SDL_KeyboardEvent& k, bool down);

  Options options_;
  Vec2 mouse_;
  float mouseDx_ = 0;
  bool mouseDown_ = false, spaceDown_ = false;
  int keyLeft_ = 0, keyRight_ = 0, keyUp_ = 0, keyDown_ = 0;
  std::map<int, Touch> fingers_;
  std::vector<Touch> endedFingers_;
};

}  // namespace pc::sdl
