/*
 * Turns anchored rectangles into boxes and answers which object lies under a pixel. Boxes are
 * computed in canvas units from the root down: canvasBox gives the root, childBox places each
 * child in its parent, and walkCanvas carries the result through the tree. pointerTarget runs that
 * walk over the top canvases and keeps the last match, and hitTest climbs from there to a widget.
 * Pixels are divided by canvasScale on the way in, and screenBox multiplies by it on the way out.
 */
#include "engine/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace pc {

float canvasScale(const Canvas& canvas, int w, int h) {
  float rw = canvas.referenceResolution.x > 0 ? canvas.referenceResolution.x : 1080.f;
  float rh = canvas.referenceResolution.y > 0 ? canvas.referenceResolution.y : 1920.f;
  // Averaging the logarithms gives the geometric mean of the two ratios: a 2160x1920 screen on a
  // 1080x1920 reference has logs 1 and 0, so the scale is 2^0.5, about 1.41. The floor of 1 keeps
  // the logarithm finite for a screen of zero size.
  float lw = std::log2(std::max(1, w) / rw), lh = std::log2(std::max(1, h) / rh);
  return std::exp2((lw + lh) * 0.5f);
}

UiBox childBox(const UiBox& p, const UiRect& r) {
  float pw = p.width(), ph = p.height();
  float ax0 = p.x0 + pw * r.anchorMin.x, ay0 = p.y0 + ph * r.anchorMin.y;
  float ax1 = p.x0 + pw * r.anchorMax.x, ay1 = p.y0 + ph * r.anchorMax.y;
  // sizeDelta is added to the span between the anchors. In a parent 200 wide, anchors both at 0.5
  // with sizeDelta 100 give a width of 100, from 50 to 150 with a centred pivot; anchors 0 and 1
  // with sizeDelta -20 give 180, from 10 to 190.
  float w = (ax1 - ax0) + r.sizeDelta.x, h = (ay1 - ay0) + r.sizeDelta.y;
  // The pivot's reference point lies between the anchors; the offset moves it.
  float rx = ax0 + (ax1 - ax0) * r.pivot.x + r.anchoredPosition.x;
  float ry = ay0 + (ay1 - ay0) * r.pivot.y + r.anchoredPosition.y;
  UiBox b;
  b.x0 = rx - w * r.pivot.x;
  b.y0 = ry - h * r.pivot.y;
  b.x1 = b.x0 + w;
  b.y1 = b.y0 + h;
  return b;
}

UiBox canvasBox(const GameObject& obj, const Canvas& canvas, int w, int h) {
  if (canvas.mode == Canvas::Mode::Screen) {
    float s = canvasScale(canvas, w, h);
    // The box takes the screen's shape, not the reference's: 1920x1080 on a 1080x1920 reference
    // has scale 1 and gives a root of 1920x1080 units.
    return {0, 0, static_cast<float>(w) / s, static_cast<float>(h) / s};
  }
  UiBox b;
  if (auto* r = obj.getComponent<UiRect>()) {
    // Puts the pivot at the canvas origin; a centred pivot and a size of 100 span -50 to 50, the
    // same box used when there is no UiRect.
    b.x0 = -r->sizeDelta.x * r->pivot.x;
    b.y0 = -r->sizeDelta.y * r->pivot.y;
    b.x1 = b.x0 + r->sizeDelta.x;
    b.y1 = b.y0 + r->sizeDelta.y;
  } else {
    b = {-50, -50, 50, 50};
  }
  return b;
}

namespace {
void walk(GameObject& obj, const UiBox& box, const std::function<bool(GameObject&, const UiBox&)>& visit) {
  for (Transform* ch : obj.transform().children()) {
    GameObject* c = ch->gameObject();
    // Skips the whole subtree, so hidden or dying parents hide their children too.
    if (!c->activeSelf() || c->pendingDestroy()) continue;
    auto* r = c->getComponent<UiRect>();
    // An object without a UiRect passes its parent's box on unchanged, so plain grouping objects
    // do not disturb the layout.
    UiBox cb = r ? childBox(box, *r) : box;
    if (visit(*c, cb)) walk(*c, cb, visit);
  }
}
}  // namespace

void walkCanvas(GameObject& canvasObject, const UiBox& root,
                const std::function<bool(GameObject&, const UiBox&)>& visit) {
  if (visit(canvasObject, root)) walk(canvasObject, root, visit);
}

std::vector<std::pair<GameObject*, Canvas*>> topCanvases(Engine& engine) {
  std::vector<std::pair<GameObject*, Canvas*>> out;
  for (auto* c : engine.findObjectsOfType<Canvas>()) {
    if (!c->enabled()) continue;
    bool nested = false;
    // Any canvas above counts, even a disabled one, so a canvas inside a disabled canvas is not
    // promoted to the top level.
    for (Transform* p = c->transform().parent(); p && !nested; p = p->parent())
      nested = p->gameObject()->getComponent<Canvas>() != nullptr;
    if (!nested) out.emplace_back(c->gameObject(), c);
  }
  // Stable, so canvases with equal sortingOrder keep the order in which they were found.
  std::stable_sort(out.begin(), out.end(),
                   [](auto& a, auto& b) { return a.second->sortingOrder < b.second->sortingOrder; });
  return out;
}

namespace {

bool liveWidget(GameObject& o) {
  auto* btn = o.getComponent<Button>();
  auto* field = o.getComponent<InputField>();
  return (btn && btn->enabled() && btn->interactable) || (field && field->enabled());
}

// A button that is not interactable lets the press through to what lies below, unless its object
// also has an image that catches presses.
bool catches(GameObject& o) {
  if (liveWidget(o)) return true;
  auto* img = o.getComponent<Image>();
  return img && img->enabled() && img->catchesPointer;
}

// The top canvas an object is drawn in (its outermost canvas), or null.
GameObject* outerCanvas(GameObject& object) {
  GameObject* found = nullptr;
  // Goes on to the root instead of stopping at the first canvas, so the last one found is the
  // outermost.
  for (Transform* t = &object.transform(); t; t = t->parent())
    if (t->gameObject()->getComponent<Canvas>()) found = t->gameObject();
  return found;
}

}  // namespace

bool screenBox(Engine& engine, GameObject& object, int w, int h, UiBox& pixels) {
  if (!object.activeInHierarchy() || object.pendingDestroy()) return false;
  GameObject* canvasObj = outerCanvas(object);
  Canvas* canvas = canvasObj ? canvasObj->getComponent<Canvas>() : nullptr;
  if (!canvas || !canvas->enabled() || canvas->mode != Canvas::Mode::Screen) return false;
  // The chain of objects from the canvas down to the object, each placed inside the last.
  std::vector<GameObject*> chain;
  for (Transform* t = &object.transform(); t && t->gameObject() != canvasObj; t = t->parent())
    chain.push_back(t->gameObject());
  UiBox box = canvasBox(*canvasObj, *canvas, w, h);
  // The chain was gathered from the object upwards, so it is read backwards to place parents
  // first. The canvas object is not in it, as its box is already the root.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (auto* r = (*it)->getComponent<UiRect>()) box = childBox(box, *r);
  float s = canvasScale(*canvas, w, h);
  pixels = {box.x0 * s, box.y0 * s, box.x1 * s, box.y1 * s};
  (void)engine;
  return true;
}

GameObject* pointerTarget(Engine& engine, float px, float py, int w, int h) {
  GameObject* best = nullptr;
  for (auto& [obj, canvas] : topCanvases(engine)) {
    if (canvas->mode != Canvas::Mode::Screen) continue;
    float s = canvasScale(*canvas, w, h);
    float x = px / s, y = py / s;
    walkCanvas(*obj, canvasBox(*obj, *canvas, w, h), [&](GameObject& o, const UiBox& b) {
      if (b.contains(x, y) && catches(o)) best = &o;  // later in drawing order is on top
      // Children are visited even when the pointer is outside the parent's box, since a child may
      // extend beyond it.
      return true;
    });
  }
  return best;
}

GameObject* hitTest(Engine& engine, float px, float py, int w, int h) {
  GameObject* top = pointerTarget(engine, px, py, w, h);
  // The climb starts at the one top-most target, so a backdrop image with no live widget above it
  // in the tree yields null instead of a button drawn beneath it.
  for (Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
    if (liveWidget(*t->gameObject())) return t->gameObject();
  return nullptr;
}

}  // namespace pc
