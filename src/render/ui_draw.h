#pragma once
// Turns canvases into textured triangles: images (sprites, nine-slice panels, horizontal,
// vertical and radial fills), labels and rich labels, input fields with their caret, and the
// pressed and disabled looks of buttons.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/art_library.h"
#include "engine/ui.h"
#include "render/atlas.h"
#include "render/scene_walk.h"
#include "render/text.h"
#include "engine/ui_layout.h"

namespace render {

struct UiVertex {
  float x, y, z;
  float u, v;
  uint8_t color[4];
};

class UiBuilder {
 public:
  UiBuilder(Atlas& atlas, Fonts& fonts, pc::ArtLibrary* art) : atlas_(atlas), fonts_(fonts), art_(art) {}
  // A screen canvas, in pixels with y up.
  void buildScreen(pc::GameObject& canvasObject, const pc::Canvas& canvas, int width, int height, double time,
                   std::vector<UiVertex>& out);
  // A world canvas, turned to face the camera, in world units.
  void buildWorld(pc::GameObject& canvasObject, const pc::Canvas& canvas, const Mat4& world, const CameraView& camera,
                  double time, std::vector<UiVertex>& out);

 private:
  using Place = std::function<pc::Vec3(float, float)>;
  void node(pc::GameObject& obj, const pc::UiBox& box, pc::Color tint, const Place& place, double time,
            std::vector<UiVertex>& out);
  void quad(const Place& place, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            pc::Color c, std::vector<UiVertex>& out, float shear = 0);
  void image(const pc::Image& img, const pc::UiBox& box, pc::Color tint, const Place& place,
             std::vector<UiVertex>& out);
  void text(const std::string& s, bool rich, float size, pc::TextAlign align, pc::Color color, const pc::UiBox& box,
            bool wrap, const Place& place, std::vector<UiVertex>& out, bool outline = false);
  Atlas& atlas_;
  Fonts& fonts_;
  pc::ArtLibrary* art_;
};

}  // namespace render
