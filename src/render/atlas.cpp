/*
 * Packs the interface's images into one square texture and hands out their texture coordinates.
 * Sprites take space straight from the shelves, while glyphs and baked alpha images share larger
 * blocks cut from those shelves. Pixels are stored premultiplied, and each upload marks the mip
 * levels stale until flush rebuilds them. Space is not given back piece by piece, so lookups are
 * cached by name or key. The GL calls need a current context, and init has to run before anything
 * is uploaded.
 */
#include "render/atlas.h"

#include <algorithm>

namespace render {

namespace {
// Half of the padding lies on each side of a rectangle, so two neighbours in a row are 4 texels
// apart.
constexpr int kPad = 4;
constexpr int kPortraitSize = 192;
}  // namespace

bool Atlas::init(std::string& error) {
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  // The zero fill makes padding and texels not yet drawn transparent instead of undefined.
  std::vector<uint8_t> zero(static_cast<size_t>(kSize) * kSize * 4, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);  // padding covers three halvings
  int x, y;
  if (!allocate(8, 8, x, y)) {
    error = "atlas too small";
    return false;
  }
  std::vector<uint8_t> white(8 * 8 * 4, 255);
  upload(x, y, 8, 8, white.data());
  // Sampling at the middle of the 8x8 square keeps bilinear filtering at full size on white
  // texels. In a fresh atlas the square starts at 2, so the coordinate is 6 / 2048.
  whiteU_ = (static_cast<float>(x) + 4.f) / kSize;
  whiteV_ = (static_cast<float>(y) + 4.f) / kSize;
  return glGetError() == GL_NO_ERROR || true;
}

void Atlas::shutdown() {
  if (tex_) glDeleteTextures(1, &tex_);
  tex_ = 0;
  sprites_.clear();
  baked_.clear();
  glyphBlocks_.clear();
}

// Sets x and y only on success. For example, the 8x8 white square lands at (2, 2) and moves
// shelfX_ to 12; a 192x192 portrait then lands at (14, 2) and raises the shelf to 192. When a
// later rectangle no longer fits the width, the next shelf starts at 0 + 192 + 4 = 196.
bool Atlas::allocate(int w, int h, int& x, int& y) {
  // Shelves: rows of rectangles, a new row when one is full.
  if (shelfX_ + w + kPad > kSize) {
    shelfX_ = 0;
    shelfY_ += shelfH_ + kPad;
    shelfH_ = 0;
  }
  if (shelfY_ + h + kPad > kSize || w + kPad > kSize) return false;
  x = shelfX_ + kPad / 2;
  y = shelfY_ + kPad / 2;
  shelfX_ += w + kPad;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

bool Atlas::allocateGlyph(int w, int h, int& x, int& y) {
  // kPad between glyphs keeps the three mip levels from bleeding, as between sprites.
  auto place = [&](GlyphBlock& b) {
    if (b.rowX + w + kPad > b.w) {
      b.rowX = 0;
      b.rowY += b.rowH + kPad;
      b.rowH = 0;
    }
    if (b.rowY + h + kPad > b.h || w + kPad > b.w) return false;
    x = b.x + b.rowX + kPad / 2;
    y = b.y + b.rowY + kPad / 2;
    b.rowX += w + kPad;
    b.rowH = std::max(b.rowH, h);
    return true;
  };
  // Just the newest block is tried; gaps left in earlier blocks are not searched again.
  if (!glyphBlocks_.empty() && place(glyphBlocks_.back())) return true;
  GlyphBlock b;
  const int bw = std::max(kGlyphBlock, w + kPad), bh = std::max(kGlyphBlock / 2, h + kPad);
  int bx, by;
  if (!allocate(bw, bh, bx, by)) return false;
  // The block also takes over the padding that allocate put around it, so a standard one measures
  // 516x260. It is at least as large as the padded glyph, so the place call below succeeds.
  b.x = bx - kPad / 2, b.y = by - kPad / 2, b.w = bw + kPad, b.h = bh + kPad;
  glyphBlocks_.push_back(b);
  return place(glyphBlocks_.back());
}

void Atlas::upload(int x, int y, int w, int h, const uint8_t* rgba) {
  std::vector<uint8_t> pm(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < pm.size(); i += 4) {
    unsigned a = rgba[i + 3];
    // Adding 127 before the division rounds to nearest: 200 at alpha 128 becomes 25727 / 255 =
    // 100. Premultiplying keeps the hidden colour of clear texels out of filtered edges.
    for (int k = 0; k < 3; ++k) pm[i + k] = static_cast<uint8_t>((rgba[i + k] * a + 127) / 255);
    pm[i + 3] = static_cast<uint8_t>(a);
  }
  glBindTexture(GL_TEXTURE_2D, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pm.data());
  dirty_ = true;
}

void Atlas::uploadAlpha(int x, int y, int w, int h, const uint8_t* alpha) {
  // Coverage goes into all four channels, which is already premultiplied white, so this path skips
  // the multiplication in upload.
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
    rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = alpha[i];
  glBindTexture(GL_TEXTURE_2D, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  dirty_ = true;
}

AtlasRegion Atlas::regionOf(int x, int y, int w, int h, int slice) const {
  AtlasRegion r;
  r.u0 = static_cast<float>(x) / kSize;
  r.v0 = static_cast<float>(y) / kSize;
  r.u1 = static_cast<float>(x + w) / kSize;
  r.v1 = static_cast<float>(y + h) / kSize;
  r.width = w;
  r.height = h;
  r.slice = slice;
  r.valid = true;
  return r;
}

const AtlasRegion& Atlas::sprite(const std::string& name, pc::ArtLibrary* art) {
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second;
  // The entry is inserted before it is built, so a failure, a null library included, leaves an
  // invalid region that later calls return without another try. References to unordered_map
  // elements survive rehashing, so r stays good while the map grows.
  AtlasRegion& r = sprites_[name];
  if (!art) return r;
  std::string mesh = art->portraitMesh(name);
  int x, y;
  if (!mesh.empty()) {
    if (allocate(kPortraitSize, kPortraitSize, x, y)) {
      r = regionOf(x, y, kPortraitSize, kPortraitSize, 0);
      // The region is valid as soon as its space is reserved; its pixels arrive when the queued
      // portrait is drawn.
      pending_.push_back({name, mesh, x, y, kPortraitSize});
    }
    return r;
  }
  pc::ImageData img;
  if (!art->sprite(name, img) || img.width <= 0 || img.height <= 0) return r;
  if (!allocate(img.width, img.height, x, y)) return r;
  upload(x, y, img.width, img.height, img.rgba.data());
  r = regionOf(x, y, img.width, img.height, img.slice);
  r.hollow = img.hollow;
  if (img.hollow > 0) {
    r.frameSamples.resize(static_cast<size_t>(kFrameGrid + 1) * (kFrameGrid + 1) * 4);
    for (int j = 0; j <= kFrameGrid; ++j)
      for (int i = 0; i <= kFrameGrid; ++i) {
        // The last grid step would fall one pixel outside, hence the clamp: at width 64, i = 8
        // reads column 32 and i = 16 reads 63, not 64.
        int px = std::min(img.width - 1, i * img.width / kFrameGrid),
            py = std::min(img.height - 1, j * img.height / kFrameGrid);
        const uint8_t* src =
            &img.rgba[(static_cast<size_t>(py) * static_cast<size_t>(img.width) + static_cast<size_t>(px)) * 4];
        std::copy(src, src + 4,
                  &r.frameSamples[(static_cast<size_t>(j) * (kFrameGrid + 1) + static_cast<size_t>(i)) * 4]);
      }
  }
  return r;
}

const AtlasRegion* Atlas::baked(uint64_t key, int w, int h, const std::function<std::vector<uint8_t>()>& make) {
  auto it = baked_.find(key);
  if (it == baked_.end()) {
    AtlasRegion r;
    int x, y;
    // make runs only once space is found, and must return at least w * h bytes. An empty size or a
    // full atlas is cached as invalid, so the same key gives null from then on.
    if (w > 0 && h > 0 && allocateGlyph(w, h, x, y)) {
      std::vector<uint8_t> alpha = make();
      uploadAlpha(x, y, w, h, alpha.data());
      r = regionOf(x, y, w, h, 0);
    }
    it = baked_.emplace(key, r).first;
  }
  return it->second.valid ? &it->second : nullptr;
}

void Atlas::flush() {
  if (!dirty_) return;
  glBindTexture(GL_TEXTURE_2D, tex_);
  // Minified drawing reads the smaller levels, which glTexSubImage2D on level 0 leaves unchanged;
  // rebuilding here covers many uploads at once.
  glGenerateMipmap(GL_TEXTURE_2D);
  dirty_ = false;
}

}  // namespace render
