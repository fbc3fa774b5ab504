/*
 * Builds screen elements in layers: rect creates the object and its box, at and fill choose its
 * anchors, and label and image add what is drawn. The text and button helpers combine these into
 * finished elements. Nothing is kept between calls but the engine reference, and the returned
 * pointers let the caller adjust an element afterwards.
 */
#pragma once
// The small builder both race scenes lay their screens out with: anchored boxes, labels,
// images and buttons on a screen canvas.
#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/art/mesh_names.h"

namespace game::hud {

// Holds the engine by reference, so a Ui must not be used after its engine is gone.
struct Ui {
  pc::Engine& e;

  pc::GameObject* rect(pc::GameObject* parent, const std::string& name, pc::Vec2 aMin, pc::Vec2 aMax, pc::Vec2 pos,
                       pc::Vec2 size, pc::Vec2 pivot = {0.5f, 0.5f}) {
    // Without a parent the object is created at the top level.
    auto* g = e.createObject(name, parent ? &parent->transform() : nullptr);
    auto* r = g->addComponent<pc::UiRect>();
    r->anchorMin = aMin;
    r->anchorMax = aMax;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    r->pivot = pivot;
    return g;
  }
  pc::GameObject* at(pc::GameObject* parent, const std::string& name, pc::Vec2 anchor, pc::Vec2 pos, pc::Vec2 size,
                     pc::Vec2 pivot = {0.5f, 0.5f}) {
    // Both anchors are the same point, so the box doesn't stretch with its parent and size is its
    // full size.
    return rect(parent, name, anchor, anchor, pos, size, pivot);
  }
  pc::GameObject* fill(pc::GameObject* parent, const std::string& name) {
    // The anchors span the whole parent and the size adds nothing to it, so the box follows the
    // parent's size.
    return rect(parent, name, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  }
  // Adds to an object that already exists, whereas text creates a new one, with a centred pivot,
  // to hold the label.
  pc::Label* label(pc::GameObject* g, const std::string& text, float size, pc::Color c = pc::Color::white(),
                   pc::TextAlign align = pc::TextAlign::Center) {
    auto* l = g->addComponent<pc::Label>();
    l->text = text;
    l->fontSize = size;
    l->color = c;
    l->align = align;
    return l;
  }
  pc::Label* text(pc::GameObject* parent, const std::string& name, pc::Vec2 anchor, pc::Vec2 pos, pc::Vec2 size,
                  const std::string& t, float fontSize, pc::Color c = pc::Color::white(),
                  pc::TextAlign align = pc::TextAlign::Center) {
    return label(at(parent, name, anchor, pos, size), t, fontSize, c, align);
  }
  pc::Image* image(pc::GameObject* g, const std::string& sprite, pc::Color c = pc::Color::white()) {
    auto* i = g->addComponent<pc::Image>();
    i->sprite = sprite;
    i->color = c;
    return i;
  }
  pc::Button* button(pc::GameObject* parent, const std::string& name, pc::Vec2 anchor, pc::Vec2 pos, pc::Vec2 size,
                     const std::string& caption, pc::Color c, std::function<void()> onClick) {
    auto* g = at(parent, name, anchor, pos, size);
    image(g, art::sprite::kButton, c);
    auto* b = g->addComponent<pc::Button>();
    b->addListener(std::move(onClick));
    // The caption goes on a child that fills the button, apart from the button's own image. An
    // empty caption creates no child, which leaves the face free for other content.
    if (!caption.empty()) label(fill(g, name + "Caption"), caption, 44);
    return b;
  }
};

}  // namespace game::hud
