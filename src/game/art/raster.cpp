/*
 * Draws shapes into a square float image by asking, for each pixel, how much of it a shape covers.
 * Every shape method hands paint a coverage function, and paint blends the colour over what is
 * there, so later shapes hide earlier ones. outline works on the picture as painted so far and
 * goes beneath it, so it belongs after the shapes it should surround. finish then turns the
 * premultiplied floats into 8-bit straight alpha and leaves the image untouched.
 */
#include "game/art/raster.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {
float clampf(float v) { return std::clamp(v, 0.f, 1.f); }
// Distance from p to the nearest point of the segment. Clamping t to 0..1 makes the ends round; a
// segment of zero length gives t = 0 and so acts as a point.
float segDist(P2 p, P2 a, P2 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? clampf(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2) : 0.f;
  float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}
}  // namespace

template <class Coverage>
void Raster::paint(Coverage cov, uint32_t rgb, float alpha) {
  float r = static_cast<float>((rgb >> 16) & 255) / 255.f, g = static_cast<float>((rgb >> 8) & 255) / 255.f,
        b = static_cast<float>(rgb & 255) / 255.f;
  float px = 1.f / static_cast<float>(size_);
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) {
      P2 p{(static_cast<float>(x) + 0.5f) * px, (static_cast<float>(y) + 0.5f) * px};
      float a = cov(p, px) * alpha;
      if (a <= 0) continue;
      float* d = &img_[(static_cast<size_t>(y) * size_ + x) * 4];
      d[0] = r * a + d[0] * (1 - a);
      d[1] = g * a + d[1] * (1 - a);
      d[2] = b * a + d[2] * (1 - a);
      d[3] = a + d[3] * (1 - a);
    }
}

void Raster::circle(P2 c, float rad, uint32_t rgb, float alpha) {
  // The signed distance to the edge, in pixels, plus a half: a centre on the edge is covered 0.5,
  // one a quarter pixel inside 0.75.
  paint([&](P2 p, float px) { return clampf((rad - std::hypot(p.x - c.x, p.y - c.y)) / px + 0.5f); }, rgb, alpha);
}

void Raster::ring(P2 c, float rad, float w, uint32_t rgb, float alpha) {
  paint([&](P2 p,
            float px) { return clampf((w * 0.5f - std::fabs(std::hypot(p.x - c.x, p.y - c.y) - rad)) / px + 0.5f); },
        rgb, alpha);
}

void Raster::line(P2 a, P2 b, float w, uint32_t rgb, float alpha) {
  paint([&](P2 p, float px) { return clampf((w * 0.5f - segDist(p, a, b)) / px + 0.5f); }, rgb, alpha);
}

void Raster::roundRect(P2 lo, P2 hi, float rad, uint32_t rgb, float alpha) {
  paint(
      [&](P2 p, float px) {
        float cx = (lo.x + hi.x) * 0.5f, cy = (lo.y + hi.y) * 0.5f;
        float hx = (hi.x - lo.x) * 0.5f - rad, hy = (hi.y - lo.y) * 0.5f - rad;
        float qx = std::fabs(p.x - cx) - hx, qy = std::fabs(p.y - cy) - hy;
        float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - rad;
        return clampf(-outside / px + 0.5f);
      },
      rgb, alpha);
}

void Raster::polygon(const std::vector<P2>& pts, uint32_t rgb, float alpha) {
  // Even-odd rule: each edge crossed to the right of p flips the state. Horizontal edges fail the
  // first test, which also keeps the division from a zero height.
  auto inside = [&](P2 p) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
      if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
          p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        in = !in;
    return in;
  };
  paint(
      [&](P2 p, float px) {
        // 16 samples on a 4 by 4 grid, at -0.375, -0.125, 0.125 and 0.375 of a pixel from the
        // centre; 4 hits give 0.25.
        int n = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            n += inside({p.x + (static_cast<float>(sx) - 1.5f) * px * 0.25f,
                         p.y + (static_cast<float>(sy) - 1.5f) * px * 0.25f});
        return static_cast<float>(n) / 16.f;
      },
      rgb, alpha);
}

void Raster::arc(P2 c, float rad, float w, float a0, float a1, uint32_t rgb, float alpha) {
  paint(
      [&](P2 p, float px) {
        // atan2 yields -pi..pi, so turns are added until the angle reaches a0; an a1 past pi
        // therefore works.
        float ang = std::atan2(p.y - c.y, p.x - c.x);
        while (ang < a0) ang += 2 * pc::kPi;
        if (ang > a1) return 0.f;
        return clampf((w * 0.5f - std::fabs(std::hypot(p.x - c.x, p.y - c.y) - rad)) / px + 0.5f);
      },
      rgb, alpha);
}

void Raster::outline(float w, uint32_t rgb, float alpha) {
  // Dilate the coverage by w, then put it beneath the existing picture.
  int rad = std::max(1, static_cast<int>(std::lround(w * static_cast<float>(size_))));
  std::vector<float> cover(static_cast<size_t>(size_) * size_, 0.f);
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) {
      float best = 0;
      for (int dy = -rad; dy <= rad; ++dy)
        for (int dx = -rad; dx <= rad; ++dx) {
          int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= size_ || yy >= size_ || dx * dx + dy * dy > rad * rad) continue;
          best = std::max(best, img_[(static_cast<size_t>(yy) * size_ + xx) * 4 + 3]);
        }
      // Kept apart from img_ so that outline pixels written later cannot grow the outline further.
      cover[static_cast<size_t>(y) * size_ + x] = best * alpha;
    }
  float r = static_cast<float>((rgb >> 16) & 255) / 255.f, g = static_cast<float>((rgb >> 8) & 255) / 255.f,
        b = static_cast<float>(rgb & 255) / 255.f;
  for (size_t i = 0; i < cover.size(); ++i) {
    float* d = &img_[i * 4];
    float a = cover[i] * (1 - d[3]);
    d[0] += r * a;
    d[1] += g * a;
    d[2] += b * a;
    d[3] += a;
  }
}

pc::ImageData Raster::finish(int slice) const {
  pc::ImageData out;
  out.width = out.height = size_;
  out.slice = slice;
  out.rgba.resize(img_.size());
  for (size_t i = 0; i < img_.size(); i += 4) {
    float a = img_[i + 3];
    // Undo the premultiplication: half-transparent red stored as 0.5 becomes 255 again, and an
    // empty pixel stays black instead of dividing by zero.
    for (int k = 0; k < 3; ++k)
      out.rgba[i + k] = static_cast<uint8_t>(std::lround(clampf(a > 0 ? img_[i + k] / a : 0.f) * 255));
    out.rgba[i + 3] = static_cast<uint8_t>(std::lround(clampf(a) * 255));
  }
  return out;
}

}  // namespace art
