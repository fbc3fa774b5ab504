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

// How each interface triangle is drawn, in triangle order (blending keeps that order).
enum class UiDraw : uint8_t {
  Mipmapped,   // the atlas with its mipmaps: the triangle shows the texture shrunk
  Plain,       // only the white texel: the vertex colour alone, no texture read
  Magnified,   // at most one texel per pixel: trilinear sampling would read level 0 alone, so a
               // plain bilinear sampler draws the same pixels for much less work
};

// Sorts `verts` (whole triangles) into draws. Plain triangles in runs shorter than
// `minPlainRun` vertices join the textured draws around them (every draw costs too). With
// `screenPixels` the positions are pixels, and a triangle that maps at most one texel of an
// atlas `atlasSize` texels wide onto a pixel in every direction is Magnified; otherwise (a
// world canvas in perspective) every textured triangle stays Mipmapped.
void classifyUi(const std::vector<UiVertex>& verts, float whiteU, float whiteV, int atlasSize, bool screenPixels,
                size_t minPlainRun, std::vector<UiDraw>& out);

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
  // An outlined glyph's rim as one quad from its baked image; false where it cannot be baked
  // (a fallback font's glyph, a full atlas), and the rim is then drawn as eight copies.
  bool rimQuad(const GlyphQuad& g, float r, float alpha, pc::Color ink, float shear, const Place& place,
               std::vector<UiVertex>& out);
  Atlas& atlas_;
  Fonts& fonts_;
  pc::ArtLibrary* art_;
};

}  // namespace render
