#pragma once
// Routes the pointer and typed text to the interface: a press on a button shows its pressed
// look and a release over the same button clicks it; a press on an input field focuses it.
// The pointer still reaches the game as well (holding a button also holds the screen).
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace pc::sdl {

class UiInput {
 public:
  // Pointer in pixels, x right and y up from the bottom-left corner.
  void pointerDown(Engine& engine, float x, float y, int screenW, int screenH);
  void pointerUp(Engine& engine, float x, float y, int screenW, int screenH);
  // Typed text for the focused field (UTF-8), a backspace, the end of editing.
  void typed(Engine& engine, const std::string& text);
  void backspace(Engine& engine);
  void submit(Engine& engine);
  // Whether an input field has the focus (the platform then turns on text input).
  bool editing(Engine& engine) const;

 private:
  GameObject* pressed_ = nullptr;
  std::weak_ptr<Life> pressedLife_;
  GameObject* focused_ = nullptr;
  std::weak_ptr<Life> focusedLife_;
  InputField* field(Engine& engine) const;
};

}  // namespace pc::sdl
