#pragma once
// The one way pointers and typed text reach the game. Every platform feeds it (the SDL window
// its mouse, touches and keys; a headless run nothing) and so do scripts and replays, so a
// scripted press meets exactly what a player's would.
//
// Interface: a press on a button shows its pressed look and a release over the same button
// clicks it; a press on an input field focuses it; an image that catches presses (a pop-up's
// backdrop) takes the press from whatever lies below it. The primary pointer still reaches the
// game as well (holding a button also holds the screen): it is held while any source holds it
// and sits where the source that moved last put it.
//
// Pixels: x right and y up from the bottom-left corner of the screen (engine.app()'s size).
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"

namespace pc {

class UiRouter {
 public:
  // Who moves a pointer: the platform's devices or a script (or replay). Each keeps its own
  // state, so a window's idle mouse never lets go of a scripted hold.
  enum class Source { Device = 0, Script = 1 };

  // The engine's router (an engine service, made on first use).
  static UiRouter& of(Engine& engine);

  // A pointer going down or up at a pixel: routed to the interface, then to the game's pointer.
  void pointerDown(Engine& engine, Source source, Vec2 pixel);
  void pointerUp(Engine& engine, Source source, Vec2 pixel);
  // The pointer's state without an interface edge (the platform's every frame: the mouse's
  // position, the space bar held).
  void setPointer(Engine& engine, Source source, bool down, Vec2 pixel);
  // Where the source's pointer is and whether it holds.
  Vec2 position(Source source) const { return state(source).position; }
  bool held(Source source) const { return state(source).down; }

  // Typed text for the focused field (UTF-8), a backspace, the end of editing.
  void typed(Engine& engine, const std::string& text);
  void backspace(Engine& engine);
  void submit(Engine& engine);
  // Whether an input field has the focus (a platform then turns on text input).
  bool editing(Engine& engine) const;

  // Presses and releases `source`'s pointer at the centre of the button's box on screen, as a
  // player's tap there would. Refused, with `error` saying why, when the object has no button
  // or is hidden, the button is not interactable, its centre is off screen, or something else
  // takes a press there (error names it); then no pointer moves.
  bool click(Engine& engine, GameObject& object, std::string& error, Source source = Source::Script);
  // What a press at the pixel would press: a button or input field, or null.
  GameObject* widgetAt(Engine& engine, Vec2 pixel) const;

 private:
  struct PointerState {
    bool down = false;
    Vec2 position;
  };
  const PointerState& state(Source s) const { return pointers_[static_cast<int>(s)]; }
  void publish(Engine& engine, Source moved);
  InputField* field() const;

  PointerState pointers_[2];
  int last_ = 0;  // the source that moved last
  GameObject* pressed_ = nullptr;
  std::weak_ptr<Life> pressedLife_;
  GameObject* focused_ = nullptr;
  std::weak_ptr<Life> focusedLife_;
};

}  // namespace pc
