#pragma once
// Small builders for the menu's widgets: anchored rects, images, labels, buttons and the
// pop-up frame every pop-up shares (a dimmed full-screen root carrying the pop-up behaviour
// and a panel as child 0 with the animator whose opening and closing states the renderer poses).
#include <functional>
#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace game::menu {

struct Anchors {
  pc::Vec2 min{0.5f, 0.5f}, max{0.5f, 0.5f};
};
inline Anchors at(float x, float y) { return {{x, y}, {x, y}}; }
inline Anchors fill() { return {{0, 0}, {1, 1}}; }

// Kept short for the many calls below.
pc::GameObject* node(pc::Engine& e, pc::Transform& parent, const std::string& name, Anchors a, pc::Vec2 pos,
                     pc::Vec2 size);
pc::Image* image(pc::GameObject* o, const std::string& sprite, pc::Color color = pc::Color::white());
pc::Label* label(pc::Engine& e, pc::Transform& parent, const std::string& name, const std::string& text, float fontSize,
                 Anchors a, pc::Vec2 pos, pc::Vec2 size, pc::Color color = pc::Color::white());
// A button face with a caption (and an icon when given); `onClick` runs on every press.
pc::Button* button(pc::Engine& e, pc::Transform& parent, const std::string& name, const std::string& caption, Anchors a,
                   pc::Vec2 pos, pc::Vec2 size, pc::Color face, std::function<void()> onClick,
                   const std::string& icon = "");

// The pop-up frame: root `name` (hidden) with a dimmed backdrop, and the panel (child 0) with
// the animator of the pop-up's two states and a title label as its own child 0.
struct PopupFrame {
  pc::GameObject* root = nullptr;
  pc::GameObject* panel = nullptr;
  pc::Transform& content() const { return panel->transform(); }
};
PopupFrame popupFrame(pc::Engine& e, pc::Transform& parent, const std::string& name, const std::string& title,
                      pc::Vec2 panelSize, const std::string& openingState, const std::string& closingState);

// Adds the pop-up behaviour P to a new frame and returns it.
template <class P>
P* popup(pc::Engine& e, pc::Transform& parent, const std::string& name, const std::string& title, pc::Vec2 panelSize,
         PopupFrame* frameOut = nullptr) {
  P probe;  // the states are the pop-up class's own
  PopupFrame f = popupFrame(e, parent, name, title, panelSize, probe.openingState(), probe.closingState());
  P* p = f.root->addComponent<P>();
  if (frameOut) *frameOut = f;
  return p;
}

// Colours of the menu.
namespace colors {
inline pc::Color panel() { return pc::Color::hex(0x2b2d42); }  // opaque: nothing shows through a pop-up
inline pc::Color accent() { return pc::Color::hex(0xffb703); }
inline pc::Color good() { return pc::Color::hex(0x52b788); }
inline pc::Color bad() { return pc::Color::hex(0xe63946); }
inline pc::Color blue() { return pc::Color::hex(0x3a86ff); }
inline pc::Color grey() { return pc::Color::hex(0x6c757d); }
inline pc::Color text() { return pc::Color::white(); }
inline pc::Color dark() { return pc::Color::hex(0x1d1d24); }
}  // namespace colors

}  // namespace game::menu
