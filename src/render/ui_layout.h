#pragma once
// Anchored interface layout, shared by the renderer (to draw) and the platform (to find the
// button under a pointer). Canvas units have y up from the bottom-left corner; a screen canvas
// scales its reference resolution to the screen, matching width and height halfway (in log
// space), so one layout works from phone portrait to desktop landscape.
#include <functional>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace render {

struct UiBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Screen pixels per canvas unit for a screen canvas.
float canvasScale(const pc::Canvas& canvas, int screenWidth, int screenHeight);
// Where a rect sits inside its parent's box.
UiBox childBox(const UiBox& parent, const pc::UiRect& rect);
// The root box of a canvas: the whole screen (in canvas units) for a screen canvas, its own
// rect around its origin for a world canvas.
UiBox canvasBox(const pc::GameObject& canvasObject, const pc::Canvas& canvas, int screenWidth, int screenHeight);

// Visits every active object of a canvas subtree in drawing order (parents before children,
// siblings in order) with its box; a visitor returning false skips that object's children.
void walkCanvas(pc::GameObject& canvasObject, const UiBox& root,
                const std::function<bool(pc::GameObject&, const UiBox&)>& visit);

// Active top-level canvases (not inside another canvas), in drawing order: by sortingOrder,
// then by creation order.
std::vector<std::pair<pc::GameObject*, pc::Canvas*>> topCanvases(pc::Engine& engine);

// The top-most shown button or input field whose box holds the pixel (x right, y up from the
// bottom-left), or null.
pc::GameObject* hitTest(pc::Engine& engine, float pixelX, float pixelY, int screenWidth, int screenHeight);

}  // namespace render
