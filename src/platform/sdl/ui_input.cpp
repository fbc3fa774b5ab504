/*
 * Keeps which object is pressed and which is focused between pointer events, and applies typed
 * text to the focused field. Both are raw pointers paired with a life token, which is checked
 * before the pointer is used, since the object may be destroyed in between.
 */
#include "platform/sdl/ui_input.h"

#include "engine/ui.h"
#include "render/ui_layout.h"

namespace pc::sdl {

namespace {
bool live(const std::weak_ptr<Life>& w) {
  auto l = w.lock();
  return l && l->alive;
}
}  // namespace

InputField* UiInput::field(Engine&) const {
  if (!focused_ || !live(focusedLife_)) return nullptr;
  return focused_->getComponent<InputField>();
}

bool UiInput::editing(Engine& engine) const {
  InputField* f = field(engine);
  return f && f->focused;
}

void UiInput::pointerDown(Engine& engine, float x, float y, int w, int h) {
  GameObject* hit = render::hitTest(engine, x, y, w, h);
  InputField* current = field(engine);
  // Pressing elsewhere ends the edit; pressing the same field again keeps it going.
  if (current && current->focused && (!hit || hit != focused_)) current->endEdit();
  focused_ = nullptr;
  if (!hit) return;
  if (auto* f = hit->getComponent<InputField>()) {
    f->focused = true;
    focused_ = hit;
    focusedLife_ = hit->lifeToken();
    return;
  }
  if (auto* b = hit->getComponent<Button>()) {
    b->pressedLook = true;
    pressed_ = hit;
    pressedLife_ = hit->lifeToken();
  }
}

void UiInput::pointerUp(Engine& engine, float x, float y, int w, int h) {
  if (!pressed_ || !live(pressedLife_)) {
    pressed_ = nullptr;
    return;
  }
  GameObject* obj = pressed_;
  pressed_ = nullptr;
  auto* b = obj->getComponent<Button>();
  if (!b) return;
  b->pressedLook = false;
  // Letting go away from the button cancels the click, though the pressed look is already cleared.
  if (render::hitTest(engine, x, y, w, h) != obj) return;
  // The click runs at the start of the coming frame, with the rest of the frame's input.
  std::weak_ptr<Life> life = obj->lifeToken();
  engine.post([obj, life]() {
    // The object may die before the posted call runs, so its life is checked again.
    if (!live(life)) return;
    if (auto* btn = obj->getComponent<Button>()) btn->click();
  });
}

void UiInput::typed(Engine& engine, const std::string& text) {
  if (InputField* f = field(engine); f && f->focused) f->setText(f->text() + text);
}

void UiInput::backspace(Engine& engine) {
  InputField* f = field(engine);
  if (!f || !f->focused || f->text().empty()) return;
  std::string t = f->text();
  // Steps back over continuation bytes: in "aé" (61 C3 A9) it moves from A9 to C3, leaving "a".
  size_t i = t.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xc0) == 0x80) --i;  // a whole UTF-8 character
  f->setText(t.substr(0, i));
}

void UiInput::submit(Engine& engine) {
  if (InputField* f = field(engine); f && f->focused) f->endEdit();
  focused_ = nullptr;
}

}  // namespace pc::sdl
