/*
 * Lays out anchored rectangles by passing boxes down the object tree. canvasBox makes the root
 * box, walk derives each child's box from its parent's through childBox, and a visitor receives
 * every pair. No box is stored, so each walk computes them afresh. hitTest runs that same walk
 * with the pointer converted to canvas units.
 */
#include "render/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace render {

// Averaging the two log2 ratios gives their geometric mean: a 2160x1920 screen on a 1080x1920
// reference has logs 1 and 0, so the scale is 2^0.5, about 1.41. Clamping the screen to 1 keeps
// log2 finite for an empty window.
float canvasScale(const pc::Canvas& canvas, int w, int h) {
  float rw = canvas.referenceResolution.x > 0 ? canvas.referenceResolution.x : 1080.f;
  float rh = canvas.referenceResolution.y > 0 ? canvas.referenceResolution.y : 1920.f;
  float lw = std::log2(std::max(1, w) / rw), lh = std::log2(std::max(1, h) / rh);
  return std::exp2((lw + lh) * 0.5f);
}

UiBox childBox(const UiBox& p, const pc::UiRect& r) {
  float pw = p.width(), ph = p.height();
  float ax0 = p.x0 + pw * r.anchorMin.x, ay0 = p.y0 + ph * r.anchorMin.y;
  float ax1 = p.x0 + pw * r.anchorMax.x, ay1 = p.y0 + ph * r.anchorMax.y;
  // sizeDelta adds to the anchor span. In a 200-wide parent, anchors 0 and 1 with sizeDelta.x -20
  // give 180; equal anchors make sizeDelta the width itself.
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

UiBox canvasBox(const pc::GameObject& obj, const pc::Canvas& canvas, int w, int h) {
  if (canvas.mode == pc::Canvas::Mode::Screen) {
    float s = canvasScale(canvas, w, h);
    return {0, 0, static_cast<float>(w) / s, static_cast<float>(h) / s};
  }
  UiBox b;
  if (auto* r = obj.getComponent<pc::UiRect>()) {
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
void walk(pc::GameObject& obj, const UiBox& box, const std::function<bool(pc::GameObject&, const UiBox&)>& visit) {
  for (pc::Transform* ch : obj.transform().children()) {
    pc::GameObject* c = ch->gameObject();
    // Skipping before the visit drops the whole subtree, not just this object.
    if (!c->activeSelf() || c->pendingDestroy()) continue;
    auto* r = c->getComponent<pc::UiRect>();
    // An object without a UiRect hands its parent's box on unchanged.
    UiBox cb = r ? childBox(box, *r) : box;
    if (visit(*c, cb)) walk(*c, cb, visit);
  }
}
}  // namespace

void walkCanvas(pc::GameObject& canvasObject, const UiBox& root, const std::function<bool(pc::GameObject&, const UiBox&)>& visit) {
  if (visit(canvasObject, root)) walk(canvasObject, root, visit);
}

std::vector<std::pair<pc::GameObject*, pc::Canvas*>> topCanvases(pc::Engine& engine) {
  std::vector<std::pair<pc::GameObject*, pc::Canvas*>> out;
  for (auto* c : engine.findObjectsOfType<pc::Canvas>()) {
    if (!c->enabled()) continue;
    bool nested = false;
    // An ancestor canvas at any depth counts, even a disabled one.
    for (pc::Transform* p = c->transform().parent(); p && !nested; p = p->parent())
      nested = p->gameObject()->getComponent<pc::Canvas>() != nullptr;
    if (!nested) out.emplace_back(c->gameObject(), c);
  }
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second->sortingOrder < b.second->sortingOrder; });
  return out;
}

pc::GameObject* hitTest(pc::Engine& engine, float px, float py, int w, int h) {
  pc::GameObject* best = nullptr;
  for (auto& [obj, canvas] : topCanvases(engine)) {
    if (canvas->mode != pc::Canvas::Mode::Screen) continue;
    float s = canvasScale(*canvas, w, h);
    float x = px / s, y = py / s;
    walkCanvas(*obj, canvasBox(*obj, *canvas, w, h), [&](pc::GameObject& o, const UiBox& b) {
      auto* btn = o.getComponent<pc::Button>();
      auto* field = o.getComponent<pc::InputField>();
      bool live = (btn && btn->enabled() && btn->interactable) || (field && field->enabled());
      if (live && b.contains(x, y)) best = &o;  // later in drawing order is on top
      // Keep descending after a miss too, since a child's box may reach outside its parent's.
      return true;
    });
  }
  return best;
}

}  // namespace render
