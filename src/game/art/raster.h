#pragma once
// A small anti-aliased 2D rasterizer for the icons: shapes in a unit square (0..1, y down).
#include <cstdint>
#include <vector>

#include "engine/art_library.h"

namespace art {

struct P2 {
  float x, y;
};

class Raster {
 public:
  explicit Raster(int size) : size_(size), img_(static_cast<size_t>(size) * size * 4, 0.f) {}
  void circle(P2 c, float r, uint32_t rgb, float alpha = 1.f);
  void ring(P2 c, float r, float width, uint32_t rgb, float alpha = 1.f);
  // A line with round ends.
  void line(P2 a, P2 b, float width, uint32_t rgb, float alpha = 1.f);
  void roundRect(P2 lo, P2 hi, float radius, uint32_t rgb, float alpha = 1.f);
  void polygon(const std::vector<P2>& pts, uint32_t rgb, float alpha = 1.f);
  // An arc of a ring from angle a0 to a1 (radians, 0 = right, clockwise on screen).
  void arc(P2 c, float r, float width, float a0, float a1, uint32_t rgb, float alpha = 1.f);
  // Every painted pixel gets a dark outline `width` wide around it (readability on any ground).
  void outline(float width, uint32_t rgb, float alpha = 1.f);
  pc::ImageData finish(int slice = 0) const;

 private:
  template <class Coverage>
  void paint(Coverage cov, uint32_t rgb, float alpha);
  int size_;
  std::vector<float> img_;  // premultiplied RGBA
};

}  // namespace art
