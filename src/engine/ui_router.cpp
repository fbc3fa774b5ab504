/*
 * Routes presses and typed text to the widgets and merges two pointer sources into the engine's
 * single pointer. A press finds its widget with hitTest and remembers it as pressed or focused;
 * the release or later typing acts on that memory. Each remembered object is paired with a life
 * token, which must be checked before the raw pointer is used, because the object may be destroyed
 * in between. Both sources share one pressed button and one focused field.
 */
#include "engine/ui_router.h"

namespace pc {

namespace {

bool live(const std::weak_ptr<Life>& w) {
  auto l = w.lock();
  return l && l->alive;
}

int screenW(Engine& e) { return e.app().screenWidth; }
int screenH(Engine& e) { return e.app().screenHeight; }

}  // namespace

UiRouter& UiRouter::of(Engine& engine) {
  if (auto* r = engine.service<UiRouter>()) return *r;
  engine.setService(std::make_shared<UiRouter>());
  return *engine.service<UiRouter>();
}

void UiRouter::publish(Engine& engine, Source moved) {
  // With the script holding and the mouse merely moving, last_ is 0 but pointers_[0] is up, so the
  // position comes from pointers_[1].
  last_ = static_cast<int>(moved);
  bool down = pointers_[0].down || pointers_[1].down;
  // A source letting go while another holds leaves the pointer with the one that holds.
  int at = pointers_[last_].down || !down ? last_ : 1 - last_;
  engine.input().setPointer(down, pointers_[at].position);
}

void UiRouter::setPointer(Engine& engine, Source source, bool down, Vec2 pixel) {
  PointerState& p = pointers_[static_cast<int>(source)];
  // Compared before the state is overwritten; a platform repeating the same idle state every frame
  // must not count as having moved.
  bool changed = p.down != down || p.position.x != pixel.x || p.position.y != pixel.y;
  p.down = down;
  p.position = pixel;
  // An unchanged source leaves the pointer with the one that moved last.
  publish(engine, changed ? source : static_cast<Source>(last_));
}

InputField* UiRouter::field() const {
  if (!focused_ || !live(focusedLife_)) return nullptr;
  return focused_->getComponent<InputField>();
}

bool UiRouter::editing(Engine&) const {
  InputField* f = field();
  return f && f->focused;
}

GameObject* UiRouter::widgetAt(Engine& engine, Vec2 pixel) const {
  return hitTest(engine, pixel.x, pixel.y, screenW(engine), screenH(engine));
}

void UiRouter::pointerDown(Engine& engine, Source source, Vec2 pixel) {
  GameObject* hit = widgetAt(engine, pixel);
  InputField* current = field();
  // Pressing the field already being edited keeps the edit going, while a press anywhere else,
  // even on nothing, ends it and fires onEndEdit.
  if (current && current->focused && (!hit || hit != focused_)) current->endEdit();
  focused_ = nullptr;
  if (hit) {
    if (auto* f = hit->getComponent<InputField>()) {
      f->focused = true;
      focused_ = hit;
      focusedLife_ = hit->lifeToken();
    } else if (auto* b = hit->getComponent<Button>()) {
      b->pressedLook = true;
      pressed_ = hit;
      pressedLife_ = hit->lifeToken();
    }
  }
  setPointer(engine, source, true, pixel);
}

void UiRouter::pointerUp(Engine& engine, Source source, Vec2 pixel) {
  // The pointer is let go before the click, so click listeners find this source already released.
  setPointer(engine, source, false, pixel);
  if (!pressed_ || !live(pressedLife_)) {
    pressed_ = nullptr;
    return;
  }
  GameObject* obj = pressed_;
  // Forgotten before any listener runs, so a listener that uses the router does not meet a stale
  // press.
  pressed_ = nullptr;
  auto* b = obj->getComponent<Button>();
  if (!b) return;
  b->pressedLook = false;
  // Sliding off before letting go cancels the click.
  if (widgetAt(engine, pixel) != obj) return;
  b->click();
}

bool UiRouter::click(Engine& engine, GameObject& object, std::string& error, Source source) {
  const std::string quoted = "'" + object.name() + "'";
  auto* b = object.getComponent<Button>();
  if (!b) {
    error = "no active button " + quoted;
    return false;
  }
  if (!b->interactable) {
    error = "button " + quoted + " is not interactable";
    return false;
  }
  UiBox box;
  // screenBox also refuses buttons on world canvases, which have no place in screen pixels here.
  if (!b->isActiveAndEnabled() || !screenBox(engine, object, screenW(engine), screenH(engine), box)) {
    error = "button " + quoted + " is not shown";
    return false;
  }
  Vec2 c = box.centre();
  if (c.x < 0 || c.y < 0 || c.x > static_cast<float>(screenW(engine)) || c.y > static_cast<float>(screenH(engine))) {
    error = "button " + quoted + " is off screen";
    return false;
  }
  if (widgetAt(engine, c) != &object) {
    // widgetAt gives null for an image that only catches the press, so the name in the error comes
    // from pointerTarget.
    GameObject* top = pointerTarget(engine, c.x, c.y, screenW(engine), screenH(engine));
    error = "button " + quoted + " is covered by '" + (top ? top->name() : std::string("nothing")) + "'";
    return false;
  }
  // Uses the same path as a real tap, so it also moves the focus and ends an edit in progress.
  pointerDown(engine, source, c);
  pointerUp(engine, source, c);
  return true;
}

void UiRouter::typed(Engine&, const std::string& text) {
  // The whole text goes through setText, so characters beyond the limit are dropped, and if
  // nothing changes no listener fires.
  if (InputField* f = field(); f && f->focused) f->setText(f->text() + text);
}

void UiRouter::backspace(Engine&) {
  InputField* f = field();
  if (!f || !f->focused || f->text().empty()) return;
  std::string t = f->text();
  // Steps back over continuation bytes to the lead byte: in 61 C3 A9, i goes from 2 to 1 and only
  // 61 is kept.
  size_t i = t.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xc0) == 0x80) --i;  // a whole UTF-8 character
  f->setText(t.substr(0, i));
}

void UiRouter::submit(Engine&) {
  if (InputField* f = field(); f && f->focused) f->endEdit();
  // Cleared even when the field no longer exists, so no old pointer is kept.
  focused_ = nullptr;
}

}  // namespace pc
