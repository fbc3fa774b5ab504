#pragma once
// Anchored interface layout, pure geometry over the scene tree: the renderer draws with it and
// the UI router finds what lies under a pointer with it. Canvas units have y up from the
// bottom-left corner; a screen canvas scales its reference resolution to the screen, matching
// width and height halfway (in log space), so one layout works from phone portrait to desktop
// landscape. Pixels are the screen's, also x right and y up from the bottom-left corner.
#include <functional>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace pc {

struct UiBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  Vec2 centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// Screen pixels per canvas unit for a screen canvas.
float canvasScale(const Canvas& canvas, int screenWidth, int screenHeight);
// Where a rect sits inside its parent's box.
UiBox childBox(const UiBox& parent, const UiRect& rect);
// The root box of a canvas: the whole screen (in canvas units) for a screen canvas, its own
// rect around its origin for a world canvas.
UiBox canvasBox(const GameObject& canvasObject, const Canvas& canvas, int screenWidth, int screenHeight);

// Visits every active object of a canvas subtree in drawing order (parents before children,
// siblings in order) with its box; a visitor returning false skips that object's children.
void walkCanvas(GameObject& canvasObject, const UiBox& root,
                const std::function<bool(GameObject&, const UiBox&)>& visit);

// Active top-level canvases (not inside another canvas), in drawing order: by sortingOrder,
// then by creation order.
std::vector<std::pair<GameObject*, Canvas*>> topCanvases(Engine& engine);

// Where an object inside a shown screen canvas lies on the screen, in pixels; false when it
// is not inside one, or it or a parent is hidden.
bool screenBox(Engine& engine, GameObject& object, int screenWidth, int screenHeight, UiBox& pixels);

// What a pointer at the pixel meets first, from the top of the drawing order: a shown,
// interactable button, an enabled input field, or an image that catches presses
// (Image::catchesPointer); null over nothing of these.
GameObject* pointerTarget(Engine& engine, float pixelX, float pixelY, int screenWidth, int screenHeight);

// The button or input field a press at the pixel works: the pointer target, or the nearest
// shown button or field holding it (an icon on a button presses the button); null when the
// top-most target is an image that only catches the press, or nothing is there.
GameObject* hitTest(Engine& engine, float pixelX, float pixelY, int screenWidth, int screenHeight);

}  // namespace pc
