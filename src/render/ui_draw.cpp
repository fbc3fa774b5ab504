#include "render/ui_draw.h"

#include <algorithm>
#include <cmath>

#include "render/outline.h"

namespace render {

namespace {
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }
pc::Color mul(pc::Color a, pc::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

void classifyUi(const std::vector<UiVertex>& verts, float whiteU, float whiteV, int atlasSize, bool screenPixels,
                size_t minPlainRun, std::vector<UiDraw>& out) {
  const size_t triangles = verts.size() / 3;
  out.assign(triangles, UiDraw::Mipmapped);
  for (size_t t = 0; t < triangles; ++t) {
    const UiVertex* v = &verts[t * 3];
    bool plain = true;
    for (int k = 0; k < 3; ++k) plain = plain && v[k].u == whiteU && v[k].v == whiteV;
    if (plain) {
      out[t] = UiDraw::Plain;
      continue;
    }
    if (!screenPixels) continue;
    // The texture coordinates are affine across a flat triangle: solve for their change per
    // pixel along x and along y, and measure it in texels.
    float ex1 = v[1].x - v[0].x, ey1 = v[1].y - v[0].y, ex2 = v[2].x - v[0].x, ey2 = v[2].y - v[0].y;
    float det = ex1 * ey2 - ex2 * ey1;
    if (std::fabs(det) < 1e-6f) continue;
    float du1 = v[1].u - v[0].u, dv1 = v[1].v - v[0].v, du2 = v[2].u - v[0].u, dv2 = v[2].v - v[0].v;
    float dudx = (du1 * ey2 - du2 * ey1) / det, dvdx = (dv1 * ey2 - dv2 * ey1) / det;
    float dudy = (du2 * ex1 - du1 * ex2) / det, dvdy = (dv2 * ex1 - dv1 * ex2) / det;
    float rho = std::sqrt(std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy)) * static_cast<float>(atlasSize);
    // A hair over one texel a pixel still leaves the first mip level's weight under a
    // thousandth (the level of detail is log2 of this).
    if (rho <= 1.001f) out[t] = UiDraw::Magnified;
  }
  for (size_t t = 0; t < triangles;) {
    size_t end = t;
    while (end < triangles && out[end] == out[t]) ++end;
    if (out[t] == UiDraw::Plain && (end - t) * 3 < minPlainRun) {
      // Into the draw before (or after) it; the white texel reads the same either way.
      UiDraw join = t > 0 ? out[t - 1] : (end < triangles ? out[end] : UiDraw::Plain);
      if (join != UiDraw::Plain) std::fill(out.begin() + static_cast<long>(t), out.begin() + static_cast<long>(end), join);
    }
    t = end;
  }
}

void UiBuilder::quad(const Place& place, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                     pc::Color c, std::vector<UiVertex>& out, float shear) {
  if (c.a <= 0.002f) return;
  // v runs down the atlas while y runs up the screen: the top edge (y1) takes v0.
  pc::Vec3 p00 = place(x0, y0), p10 = place(x1, y0), p11 = place(x1 + shear, y1), p01 = place(x0 + shear, y1);
  UiVertex a{p00.x, p00.y, p00.z, u0, v1, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}};
  UiVertex b = a, cc = a, d = a;
  b.x = p10.x, b.y = p10.y, b.z = p10.z, b.u = u1, b.v = v1;
  cc.x = p11.x, cc.y = p11.y, cc.z = p11.z, cc.u = u1, cc.v = v0;
  d.x = p01.x, d.y = p01.y, d.z = p01.z, d.u = u0, d.v = v0;
  out.insert(out.end(), {a, b, cc, a, cc, d});
}

void UiBuilder::image(const pc::Image& img, const pc::UiBox& box, pc::Color tint, const Place& place,
                      std::vector<UiVertex>& out) {
  pc::Color c = mul(img.color, tint);
  if (c.a <= 0.002f || box.width() <= 0 || box.height() <= 0) return;
  AtlasRegion reg;
  if (!img.sprite.empty()) reg = atlas_.sprite(img.sprite, art_);
  if (!reg.valid) {
    float wu = atlas_.whiteU(), wv = atlas_.whiteV();
    reg.u0 = reg.u1 = wu;
    reg.v0 = reg.v1 = wv;
  }
  pc::UiBox b = box;
  // A stretched rect (full-screen overlays, bars) fills its box; a fixed-size one keeps the sprite's shape.
  auto* rect = img.gameObject()->getComponent<pc::UiRect>();
  bool stretched = rect && (rect->anchorMin.x != rect->anchorMax.x || rect->anchorMin.y != rect->anchorMax.y);
  if (reg.valid && img.preserveAspect && !stretched && reg.slice == 0 && reg.height > 0) {
    float aspect = static_cast<float>(reg.width) / static_cast<float>(reg.height);
    float w = b.width(), h = b.height();
    if (w / h > aspect) {
      float nw = h * aspect;
      b.x0 += (w - nw) * 0.5f, b.x1 = b.x0 + nw;
    } else {
      float nh = w / aspect;
      b.y0 += (h - nh) * 0.5f, b.y1 = b.y0 + nh;
    }
  }
  float fill = std::clamp(img.fillAmount, 0.f, 1.f);
  using F = pc::Image::Fill;
  if (img.fillMethod == F::Horizontal || img.fillMethod == F::Vertical) {
    if (fill <= 0) return;
    if (img.fillMethod == F::Horizontal)
      quad(place, b.x0, b.y0, b.x0 + b.width() * fill, b.y1, reg.u0, reg.v0, reg.u0 + (reg.u1 - reg.u0) * fill, reg.v1,
           c, out);
    else
      quad(place, b.x0, b.y0, b.x1, b.y0 + b.height() * fill, reg.u0, reg.v1 - (reg.v1 - reg.v0) * fill, reg.u1, reg.v1,
           c, out);
    return;
  }
  if (img.fillMethod == F::Radial360) {
    if (fill <= 0) return;
    // A fan from the centre, clockwise from the top, with the box corners as extra stops.
    float cx = (b.x0 + b.x1) * 0.5f, cy = (b.y0 + b.y1) * 0.5f, hw = b.width() * 0.5f, hh = b.height() * 0.5f;
    float end = fill * 2 * pc::kPi;
    std::vector<float> angles;
    for (float a = 0; a < end; a += pc::kPi / 24) angles.push_back(a);
    float corner = std::atan2(hw, hh);
    for (float a : {corner, pc::kPi - corner, pc::kPi + corner, 2 * pc::kPi - corner})
      if (a < end) angles.push_back(a);
    angles.push_back(end);
    std::sort(angles.begin(), angles.end());
    auto edge = [&](float a, float& x, float& y) {
      float dx = std::sin(a), dy = std::cos(a);
      float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                         std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
      x = cx + dx * t;
      y = cy + dy * t;
    };
    auto uvOf = [&](float x, float y, float& u, float& v) {
      u = reg.u0 + (reg.u1 - reg.u0) * (x - b.x0) / b.width();
      v = reg.v1 - (reg.v1 - reg.v0) * (y - b.y0) / b.height();
    };
    UiVertex center{};
    pc::Vec3 pc0 = place(cx, cy);
    float cu, cv;
    uvOf(cx, cy, cu, cv);
    center = {pc0.x, pc0.y, pc0.z, cu, cv, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}};
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
      float x0, y0, x1, y1, u0, v0, u1, v1;
      edge(angles[i], x0, y0);
      edge(angles[i + 1], x1, y1);
      uvOf(x0, y0, u0, v0);
      uvOf(x1, y1, u1, v1);
      UiVertex p = center, q = center;
      pc::Vec3 w0 = place(x0, y0), w1 = place(x1, y1);
      p.x = w0.x, p.y = w0.y, p.z = w0.z, p.u = u0, p.v = v0;
      q.x = w1.x, q.y = w1.y, q.z = w1.z, q.u = u1, q.v = v1;
      out.insert(out.end(), {center, q, p});
    }
    return;
  }
  if (reg.valid && reg.slice > 0) {
    // Nine-slice: corners keep their size, edges and middle stretch.
    float border = std::min({static_cast<float>(reg.slice), b.width() * 0.5f, b.height() * 0.5f});
    float du = (reg.u1 - reg.u0) * static_cast<float>(reg.slice) / static_cast<float>(reg.width);
    float dv = (reg.v1 - reg.v0) * static_cast<float>(reg.slice) / static_cast<float>(reg.height);
    float xs[4] = {b.x0, b.x0 + border, b.x1 - border, b.x1}, ys[4] = {b.y0, b.y0 + border, b.y1 - border, b.y1};
    float us[4] = {reg.u0, reg.u0 + du, reg.u1 - du, reg.u1}, vs[4] = {reg.v1, reg.v1 - dv, reg.v0 + dv, reg.v0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        quad(place, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j], c, out);
    return;
  }
  if (reg.valid && reg.hollow > 0 && reg.hollow < 0.5f && !reg.frameSamples.empty()) {
    // A frame around a clear middle (full-screen glows): a grid of plain quads coloured at their
    // corners from the sprite. The software rasterizer then neither reads the texture nor
    // blends the cells that are clear.
    const int n = Atlas::kFrameGrid;
    const float wu = atlas_.whiteU(), wv = atlas_.whiteV();
    auto vertex = [&](int i, int j) {
      const uint8_t* s =
          &reg.frameSamples[(static_cast<size_t>(n - j) * (n + 1) + static_cast<size_t>(i)) * 4];  // rows from the top
      float x = b.x0 + b.width() * static_cast<float>(i) / static_cast<float>(n),
            y = b.y0 + b.height() * static_cast<float>(j) / static_cast<float>(n);
      pc::Vec3 p = place(x, y);
      return UiVertex{
          p.x,
          p.y,
          p.z,
          wu,
          wv,
          {byte(c.r * s[0] / 255.f), byte(c.g * s[1] / 255.f), byte(c.b * s[2] / 255.f), byte(c.a * s[3] / 255.f)}};
    };
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        UiVertex v00 = vertex(i, j), v10 = vertex(i + 1, j), v11 = vertex(i + 1, j + 1), v01 = vertex(i, j + 1);
        // A cell whose corners are all at most 1/255 opaque moves no pixel below it by more
        // than one level (the blend adds alpha times the difference): left out, as a clear one.
        if (std::max({v00.color[3], v10.color[3], v11.color[3], v01.color[3]}) <= 1) continue;
        out.insert(out.end(), {v00, v10, v11, v00, v11, v01});
      }
    return;
  }
  quad(place, b.x0, b.y0, b.x1, b.y1, reg.u0, reg.v0, reg.u1, reg.v1, c, out);
}

bool UiBuilder::rimQuad(const GlyphQuad& g, float r, float alpha, pc::Color ink, float shear, const Place& place,
                        std::vector<UiVertex>& out) {
  // Only the baked faces' glyphs: their coverage is at hand in the font bitmap.
  if (!fonts_.loaded() || g.x1 <= g.x0 || g.y1 <= g.y0) return false;
  constexpr float S = static_cast<float>(Atlas::kSize);
  const long gx = std::lround(g.u0 * S), gy = std::lround(g.v0 * S), gw = std::lround(g.u1 * S) - gx,
             gh = std::lround(g.v1 * S) - gy;
  const long bx = gx - fonts_.atlasX(), by = gy - fonts_.atlasY();
  if (gw <= 0 || gh <= 0 || bx < 0 || by < 0 || bx + gw > Fonts::kBitmap || by + gh > Fonts::kBitmap) return false;
  // The rim's reach in texels (the faces are oversampled along x), in quarters of a texel: text
  // shrunk to fit its box then shares the images of nearby sizes instead of filling the atlas.
  const float sx = static_cast<float>(gw) / (g.x1 - g.x0), sy = static_cast<float>(gh) / (g.y1 - g.y0);
  const long qx = std::lround(r * sx * 4.f), qy = std::lround(r * sy * 4.f);
  if (qx <= 0 || qy <= 0 || qx >= 4096 || qy >= 4096) return false;
  const float rx = static_cast<float>(qx) / 4.f, ry = static_cast<float>(qy) / 4.f;
  // One clear texel beyond the reach keeps the bilinear reads at the border at zero.
  const int padX = static_cast<int>(std::ceil(rx)) + 1, padY = static_cast<int>(std::ceil(ry)) + 1;
  const uint64_t key = static_cast<uint64_t>(gx) | static_cast<uint64_t>(gy) << 12 | static_cast<uint64_t>(qx) << 24 |
                       static_cast<uint64_t>(qy) << 36 | static_cast<uint64_t>(std::lround(alpha * 255.f)) << 48;
  const AtlasRegion* rim = atlas_.baked(key, static_cast<int>(gw) + 2 * padX, static_cast<int>(gh) + 2 * padY, [&] {
    return bakeOutline(fonts_.bitmap().data(), Fonts::kBitmap, static_cast<int>(bx), static_cast<int>(by),
                       static_cast<int>(gw), static_cast<int>(gh), rx, ry, alpha, padX, padY);
  });
  if (!rim) return false;
  const float mx = static_cast<float>(padX) / sx, my = static_cast<float>(padY) / sy;
  // The grown quad slants like the glyph's from the glyph's own foot.
  const float slant = shear != 0 ? shear / (g.y1 - g.y0) : 0.f;
  quad(place, g.x0 - mx - slant * my, g.y0 - my, g.x1 + mx - slant * my, g.y1 + my, rim->u0, rim->v0, rim->u1, rim->v1,
       {ink.r, ink.g, ink.b, g.color.a}, out, slant * (g.y1 - g.y0 + 2 * my));
  return true;
}

void UiBuilder::text(const std::string& s, bool rich, float size, pc::TextAlign align, pc::Color color,
                     const pc::UiBox& box, bool wrap, const Place& place, std::vector<UiVertex>& out, bool outline) {
  if (s.empty() || color.a <= 0.002f) return;
  std::vector<GlyphQuad> glyphs;
  fonts_.layout(parseRichText(s, color, rich), size, align, box, wrap, glyphs);
  if (outline) {
    // A dark rim all round: the glyph's coverage at eight offsets under the text, baked once
    // per glyph and rim width into one image (one blended quad instead of eight).
    float r = std::max(1.5f, size * 0.055f);
    constexpr float kRimAlpha = 0.9f;
    const pc::Color ink(0.04f, 0.05f, 0.1f, 1.f);
    for (const GlyphQuad& g : glyphs) {
      float shear = g.italic ? (g.y1 - g.y0) * 0.2f : 0.f;
      if (rimQuad(g, r, kRimAlpha, ink, shear, place, out)) continue;
      pc::Color rim(ink.r, ink.g, ink.b, kRimAlpha * g.color.a);
      for (const auto& d : kOutlineDirs)
        quad(place, g.x0 + d[0] * r, g.y0 + d[1] * r, g.x1 + d[0] * r, g.y1 + d[1] * r, g.u0, g.v0, g.u1, g.v1, rim,
             out, shear);
    }
  } else {
    // A soft drop shadow keeps text readable over sky, grass and road alike.
    float off = std::max(1.f, size * 0.06f);
    for (const GlyphQuad& g : glyphs) {
      float shear = g.italic ? (g.y1 - g.y0) * 0.2f : 0.f;
      pc::Color sh(0.05f, 0.06f, 0.12f, 0.45f * g.color.a);
      quad(place, g.x0 + off, g.y0 - off, g.x1 + off, g.y1 - off, g.u0, g.v0, g.u1, g.v1, sh, out, shear);
    }
  }
  for (const GlyphQuad& g : glyphs) {
    float shear = g.italic ? (g.y1 - g.y0) * 0.2f : 0.f;
    quad(place, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.color, out, shear);
  }
}

void UiBuilder::node(pc::GameObject& obj, const pc::UiBox& box, pc::Color tint, const Place& outer, double time,
                     std::vector<UiVertex>& out) {
  // An animated panel (a pop-up opening or closing) scales about its centre and fades.
  Place place = outer;
  if (auto* an = obj.getComponent<pc::Animator>(); art_ && an && an->enabled() && !an->currentState().empty()) {
    pc::Pose pose;
    if (art_->pose(an->currentState(), an->stateTime(), pose)) {
      float cx = (box.x0 + box.x1) * 0.5f + pose.offset.x, cy = (box.y0 + box.y1) * 0.5f + pose.offset.y;
      float sx = pose.scale.x, sy = pose.scale.y;
      float bx = (box.x0 + box.x1) * 0.5f, by = (box.y0 + box.y1) * 0.5f;
      place = [outer, cx, cy, bx, by, sx, sy](float x, float y) {
        return outer(cx + (x - bx) * sx, cy + (y - by) * sy);
      };
      tint.a *= std::clamp(pose.opacity, 0.f, 1.f);
    }
  }
  if (auto* btn = obj.getComponent<pc::Button>(); btn && btn->enabled()) {
    if (!btn->interactable)
      tint = mul(tint, {0.6f, 0.6f, 0.62f, 0.8f});
    else if (btn->pressedLook)
      tint = mul(tint, {0.78f, 0.78f, 0.78f, 1.f});
  }
  for (auto& comp : obj.components()) {
    if (!comp->alive() || !comp->enabled()) continue;
    if (auto* img = dynamic_cast<pc::Image*>(comp.get())) {
      image(*img, box, tint, place, out);
    } else if (auto* lbl = dynamic_cast<pc::Label*>(comp.get())) {
      text(lbl->text, lbl->richText, lbl->fontSize, lbl->align, mul(lbl->color, tint), box, true, place, out,
           lbl->outline);
    } else if (auto* field = dynamic_cast<pc::InputField*>(comp.get())) {
      float size = std::max(12.f, box.height() * 0.45f);
      pc::UiBox inner{box.x0 + size * 0.4f, box.y0, box.x1 - size * 0.4f, box.y1};
      bool empty = field->text().empty();
      pc::Color ink = empty ? pc::Color(0.45f, 0.47f, 0.55f, 1) : pc::Color(0.12f, 0.13f, 0.2f, 1);
      text(empty ? field->placeholder : field->text(), false, size, pc::TextAlign::Left, mul(ink, tint), inner, false,
           place, out);
      if (field->focused && std::fmod(time, 1.0) < 0.55) {
        float x = empty ? inner.x0 : fonts_.lineEnd(field->text(), size, pc::TextAlign::Left, inner);
        float cy = (box.y0 + box.y1) * 0.5f;
        quad(place, x + 1, cy - size * 0.5f, x + 1 + std::max(2.f, size * 0.07f), cy + size * 0.5f, atlas_.whiteU(),
             atlas_.whiteV(), atlas_.whiteU(), atlas_.whiteV(), mul({0.1f, 0.1f, 0.2f, 1}, tint), out);
      }
    }
  }
  for (pc::Transform* ch : obj.transform().children()) {
    pc::GameObject* c = ch->gameObject();
    if (!c->activeSelf() || c->pendingDestroy()) continue;
    auto* r = c->getComponent<pc::UiRect>();
    node(*c, r ? pc::childBox(box, *r) : box, tint, place, time, out);
  }
}

void UiBuilder::buildScreen(pc::GameObject& obj, const pc::Canvas& canvas, int w, int h, double time,
                            std::vector<UiVertex>& out) {
  float s = pc::canvasScale(canvas, w, h);
  Place place = [s](float x, float y) { return pc::Vec3{x * s, y * s, 0}; };
  node(obj, pc::canvasBox(obj, canvas, w, h), pc::Color::white(), place, time, out);
}

namespace {
// The tallest a world-space canvas (a name label) may stand on screen, as a share of its height.
constexpr float kMaxWorldLabelHeight = 0.045f;
}  // namespace

void UiBuilder::buildWorld(pc::GameObject& obj, const pc::Canvas& canvas, const Mat4& world, const CameraView& cam,
                           double time, std::vector<UiVertex>& out) {
  pc::Vec3 origin = world.translation();
  pc::Vec3 scale{world.transformDir({1, 0, 0}).length(), world.transformDir({0, 1, 0}).length(), 1};
  float ws = canvas.worldScale;
  // Near the camera a world label would fill the screen: its on-screen height is capped.
  const float boxHeight = canvasBox(obj, canvas, 0, 0).height() * ws * scale.y;
  float a[4], b[4];
  cam.viewProj.project(origin, a);
  cam.viewProj.project(origin + cam.up * boxHeight, b);
  if (a[3] > 1e-4f && b[3] > 1e-4f) {
    const float shown = std::fabs(b[1] / b[3] - a[1] / a[3]) * 0.5f;  // share of the screen's height
    if (shown > kMaxWorldLabelHeight) ws *= kMaxWorldLabelHeight / shown;
  }
  pc::Vec3 right = cam.right * (ws * scale.x), up = cam.up * (ws * scale.y);
  Place place = [origin, right, up](float x, float y) { return origin + right * x + up * y; };
  node(obj, pc::canvasBox(obj, canvas, 0, 0), pc::Color::white(), place, time, out);
}

}  // namespace render
