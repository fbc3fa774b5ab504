/*
 * Builds the menu's widgets in layers: node() creates an object with an anchored rect, and
 * image(), label() and button() add what is drawn or pressed on top of it. popupFrame() combines
 * them into a hidden root with a dimmed backdrop and an animated panel, to which the popup()
 * template then adds the behaviour. Nothing is kept here between calls; the returned pointers are
 * how callers wire the widgets up.
 */
#include "game/scenes/menu_widgets.h"

#include "game/art/mesh_names.h"

namespace game::menu {

namespace {
constexpr float kStateSeconds = 0.35f;  // shorter than the 0.4 s before a closing pop-up hides
}  // namespace

pc::GameObject* node(pc::Engine& e, pc::Transform& parent, const std::string& name, Anchors a, pc::Vec2 pos,
                     pc::Vec2 size) {
  auto* o = e.createObject(name, &parent);
  auto* r = o->addComponent<pc::UiRect>();
  r->anchorMin = a.min;
  r->anchorMax = a.max;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return o;
}

pc::Image* image(pc::GameObject* o, const std::string& sprite, pc::Color color) {
  auto* i = o->addComponent<pc::Image>();
  i->sprite = sprite;
  i->color = color;
  return i;
}

pc::Label* label(pc::Engine& e, pc::Transform& parent, const std::string& name, const std::string& text, float fontSize,
                 Anchors a, pc::Vec2 pos, pc::Vec2 size, pc::Color color) {
  auto* l = node(e, parent, name, a, pos, size)->addComponent<pc::Label>();
  l->text = text;
  l->fontSize = fontSize;
  l->color = color;
  return l;
}

pc::Button* button(pc::Engine& e, pc::Transform& parent, const std::string& name, const std::string& caption, Anchors a,
                   pc::Vec2 pos, pc::Vec2 size, pc::Color face, std::function<void()> onClick,
                   const std::string& icon) {
  auto* o = node(e, parent, name, a, pos, size);
  image(o, art::sprite::kButton, face);
  if (!icon.empty()) {
    // The icon takes 70% of the shorter side. A 420 by 150 button gets a 105 icon whose x is 52.5
    // + 16 = 68.5 from the left edge; without a caption the icon sits in the middle instead.
    float side = std::min(size.x, size.y) * 0.7f;
    bool iconOnly = caption.empty();
    image(node(e, o->transform(), "Icon", iconOnly ? at(0.5f, 0.5f) : at(0, 0.5f), {iconOnly ? 0 : side * 0.5f + 16, 0},
               {side, side}),
          icon);
  }
  if (!caption.empty()) {
    // Moves the caption right by half the icon's size and narrows it to match: for that same
    // button, 52.5 to the right and 420 - 105 - 10 = 305 wide.
    float left = icon.empty() ? 0 : std::min(size.x, size.y) * 0.35f;
    label(e, o->transform(), "Text", caption, std::min(44.f, size.y * 0.42f), at(0.5f, 0.5f), {left, 0},
          {size.x - 2 * left - 10, size.y});
  }
  auto* b = o->addComponent<pc::Button>();
  // An empty callback is left out, since calling an empty std::function on a press would throw.
  if (onClick) b->addListener(std::move(onClick));
  return b;
}

PopupFrame popupFrame(pc::Engine& e, pc::Transform& parent, const std::string& name, const std::string& title,
                      pc::Vec2 panelSize, const std::string& openingState, const std::string& closingState) {
  PopupFrame f;
  f.root = node(e, parent, name, fill(), {0, 0}, {0, 0});
  // Dims the menu and catches stray presses, so nothing of the menu below can be pressed.
  image(f.root, "", pc::Color{0, 0, 0, 0.55f})->catchesPointer = true;
  f.panel = node(e, f.root->transform(), "Panel", at(0.5f, 0.5f), {0, 0}, panelSize);
  // On the panel, so the backdrop stays put while the panel grows in and fades out.
  auto* anim = f.panel->addComponent<pc::Animator>();
  anim->stateLengths[openingState] = kStateSeconds;
  anim->stateLengths[closingState] = kStateSeconds;
  image(f.panel, art::sprite::kPanel, colors::panel());
  label(e, f.panel->transform(), "Title", title, 64, at(0.5f, 1), {0, -70}, {panelSize.x - 160, 90}, colors::accent());
  // Hidden last, once the frame is complete; whoever opens the pop-up activates this root.
  f.root->setActive(false);
  return f;
}

}  // namespace game::menu
