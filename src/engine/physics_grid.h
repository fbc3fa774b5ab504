#pragma once
// One broad-phase grid of the physics world: a dense grid over x/z whose cells hold, as
// structure-of-arrays, the bounds and flags of the colliders they overlap and nothing more.
// Cell k holds items start[k]..start[k+1], so a row of cells is one run of memory: a ray along
// a row or a box over a few cells scans it four items at a time.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/physics_shapes.h"
#include "engine/simd4.h"

namespace pc {

struct CellRect {
  int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
  bool operator==(const CellRect&) const = default;
};

struct GridInput {
  uint32_t slot, order;
  const shapes::WorldShape* shape;
};

class Grid {
 public:
  static constexpr uint8_t kTrigger = 1, kExact = 2;  // kExact: bounds are not the shape
  float baseCell = 0;  // the smallest cell edge the last pack was asked for

  // Lays the items out afresh. A world spread thin over a large area gets coarser cells
  // (at most a few per item) instead of an array that costs more to clear than to fill.
  // rewrite() and kill() can later reach item i where it lies.
  void pack(const std::vector<GridInput>& in, float base) {
    const bool keepPlaces = true;
    baseCell = base;
    size_t n = in.size();
    rects_.resize(n);
    cell_ = base;
    inv_ = 1.f / cell_;
    if (n == 0) {
      w_ = h_ = 0;
      start_.assign(1, 0);
      resize(0);
      placeStart_.assign(1, 0);
      places_.clear();
      return;
    }
    for (;;) {
      int x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
      for (size_t i = 0; i < n; ++i) {
        CellRect r = rectOf(in[i].shape->b);
        rects_[i] = r;
        x0 = std::min(x0, r.x0);
        x1 = std::max(x1, r.x1);
        z0 = std::min(z0, r.z0);
        z1 = std::max(z1, r.z1);
      }
      long long cells = static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1);
      long long wanted = std::max<long long>(256, 4 * static_cast<long long>(n));
      if (cells <= wanted || (cell_ >= 64.f && cells <= (1 << 20))) {
        gx0_ = x0;
        gz0_ = z0;
        w_ = x1 - x0 + 1;
        h_ = z1 - z0 + 1;
        break;
      }
      cell_ *= 2;
      inv_ = 1.f / cell_;
    }
    // Counting sort of the items into cells.
    start_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_) + 1, 0);
    for (const CellRect& r : rects_)
      for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) ++start_[cellIndex(x, z) + 1];
    for (size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
    resize(start_.back());
    cursor_.assign(start_.begin(), start_.end() - 1);
    if (keepPlaces) {
      placeStart_.resize(n + 1);
      places_.resize(start_.back());
    }
    uint32_t placed = 0;
    for (size_t i = 0; i < n; ++i) {
      const CellRect& r = rects_[i];
      if (keepPlaces) placeStart_[i] = placed;
      for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
          uint32_t at = cursor_[cellIndex(x, z)]++;
          write(at, in[i].slot, in[i].order, *in[i].shape);
          if (keepPlaces) places_[placed++] = at;
        }
    }
    if (keepPlaces) placeStart_[n] = placed;
  }

  // Cells of `b` at the current cell size (not clipped to the grid).
  CellRect rectOf(const Collider::Bounds& b) const { return {cellOf(b.min.x), cellOf(b.max.x), cellOf(b.min.z), cellOf(b.max.z)}; }
  const CellRect& rectOfInput(size_t i) const { return rects_[i]; }

  // Item i of the last pack has a new shape over the same cells.
  void rewrite(size_t i, const shapes::WorldShape& s) {
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p)
      write(places_[p], slot_[places_[p]], order_[places_[p]], s);
  }
  // Item i of the last pack has a new place in the world's order.
  void reorder(size_t i, uint32_t order) {
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p) order_[places_[p]] = order;
  }
  // Item i of the last pack leaves: its bounds become NaN, which overlap nothing.
  void kill(size_t i) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p) minx_[places_[p]] = maxx_[places_[p]] = nan;
  }

  // Calls f(slot, order) for every item whose bounds overlap `q` (once per cell it shares with q).
  template <class F>
  void forOverlaps(const Collider::Bounds& q, F&& f) const {
    CellRect r;
    if (!clip(q, r)) return;
    using namespace simd;
    const F4 qx0 = splat(q.min.x), qy0 = splat(q.min.y), qz0 = splat(q.min.z);
    const F4 qx1 = splat(q.max.x), qy1 = splat(q.max.y), qz1 = splat(q.max.z);
    for (int z = r.z0; z <= r.z1; ++z) {
      uint32_t n0 = start_[cellIndex(r.x0, z)], n1 = start_[cellIndex(r.x1, z) + 1];
      for (uint32_t n = n0; n < n1; n += 4) {
        F4 ov = le(qx0, load(&maxx_[n])) & ge(qx1, load(&minx_[n])) & le(qy0, load(&maxy_[n])) &
                ge(qy1, load(&miny_[n])) & le(qz0, load(&maxz_[n])) & ge(qz1, load(&minz_[n]));
        int m = mask(ov) & tail(n1 - n);
        while (m) {
          int b = lowestBit(m);
          m &= m - 1;
          f(slot_[n + static_cast<uint32_t>(b)], order_[n + static_cast<uint32_t>(b)]);
        }
      }
    }
  }

  // The nearest hit so far: of equally near ones the earliest in the world's order.
  struct RayBest {
    float t = std::numeric_limits<float>::infinity();
    uint32_t order = UINT32_MAX;
    uint32_t slot = UINT32_MAX;
    void offer(float d, uint32_t o, uint32_t s) {
      if (d >= 0 && (d < t || (d == t && o < order))) {
        t = d;
        order = o;
        slot = s;
      }
    }
  };

  // Offers every item the ray hits to `best`, leaving out the slot `ignore` and, with
  // skipTriggers, triggers. Four items at a time are first checked against the bounds of the
  // ray's segment; boxes whose bounds are their shape then take the slab test, other shapes
  // go to exact(slot, order). Cells go along the ray's main axis nearest first and stop once
  // the next ones start beyond the best hit.
  template <class F>
  void forRay(const shapes::Ray& ray, RayBest& best, uint32_t ignore, bool skipTriggers, F&& exact,
              Physics::Stats& stats) const {
    CellRect r;
    if (!clip(ray.seg, r)) return;
    using namespace simd;
    const Collider::Bounds& q = ray.seg;
    const F4 qx0 = splat(q.min.x), qy0 = splat(q.min.y), qz0 = splat(q.min.z);
    const F4 qx1 = splat(q.max.x), qy1 = splat(q.max.y), qz1 = splat(q.max.z);
    const uint8_t skip = skipTriggers ? kTrigger : 0;
    auto scan = [&](uint32_t n0, uint32_t n1) __attribute__((always_inline)) {
      stats.itemsScanned += n1 - n0;
      for (uint32_t n = n0; n < n1; n += 4) {
        F4 ov = le(qx0, load(&maxx_[n])) & ge(qx1, load(&minx_[n])) & le(qy0, load(&maxy_[n])) &
                ge(qy1, load(&miny_[n])) & le(qz0, load(&maxz_[n])) & ge(qz1, load(&minz_[n]));
        int m = mask(ov) & tail(n1 - n);
        while (m) {
          uint32_t at = n + static_cast<uint32_t>(lowestBit(m));
          m &= m - 1;
          uint8_t f = flags_[at];
          if ((f & skip) || slot_[at] == ignore) continue;
          ++stats.narrowTests;
          if (f & kExact) {
            exact(slot_[at], order_[at]);
            continue;
          }
          Collider::Bounds b{{minx_[at], miny_[at], minz_[at]}, {maxx_[at], maxy_[at], maxz_[at]}};
          best.offer(shapes::raySlab(b, ray.origin, ray.invDir, ray.maxDistance), order_[at], slot_[at]);
        }
      }
    };
    bool alongX = std::fabs(ray.dir.x) >= std::fabs(ray.dir.z);
    float da = alongX ? ray.dir.x : ray.dir.z, oa = alongX ? ray.origin.x : ray.origin.z;
    int a0 = alongX ? r.x0 : r.z0, a1 = alongX ? r.x1 : r.z1;
    int stepA = da >= 0 ? 1 : -1;
    int first = da >= 0 ? a0 : a1, last = da >= 0 ? a1 : a0;
    for (int a = first;; a += stepA) {
      if (a != first && std::fabs(da) > 1e-6f) {
        float edge = static_cast<float>(da >= 0 ? a : a + 1) * cell_;
        if ((edge - oa) / da > best.t) break;
      }
      if (alongX) {
        // One cell per row of the column.
        stats.cellsVisited += static_cast<uint64_t>(r.z1 - r.z0 + 1);
        for (int z = r.z0; z <= r.z1; ++z) {
          size_t k = cellIndex(a, z);
          scan(start_[k], start_[k + 1]);
        }
      } else {
        // The row's cells lie side by side.
        stats.cellsVisited += static_cast<uint64_t>(r.x1 - r.x0 + 1);
        scan(start_[cellIndex(r.x0, a)], start_[cellIndex(r.x1, a) + 1]);
      }
      if (a == last) break;
    }
  }

 private:
  // floor(v / cell) without a libm call (baseline x86-64 has no rounding instruction).
  int cellOf(float v) const {
    float q = v * inv_;
    int i = static_cast<int>(q);
    return q < static_cast<float>(i) ? i - 1 : i;
  }
  size_t cellIndex(int x, int z) const {
    return static_cast<size_t>(z - gz0_) * static_cast<size_t>(w_) + static_cast<size_t>(x - gx0_);
  }
  bool clip(const Collider::Bounds& q, CellRect& r) const {
    if (w_ == 0) return false;
    r.x0 = std::max(gx0_, cellOf(q.min.x));
    r.x1 = std::min(gx0_ + w_ - 1, cellOf(q.max.x));
    r.z0 = std::max(gz0_, cellOf(q.min.z));
    r.z1 = std::min(gz0_ + h_ - 1, cellOf(q.max.z));
    return r.x0 <= r.x1 && r.z0 <= r.z1;
  }
  static int tail(uint32_t left) { return left >= 4 ? 15 : (1 << left) - 1; }
  static int lowestBit(int m) { return __builtin_ctz(static_cast<unsigned>(m)); }
  void resize(size_t n) {
    // Three spare lanes so that four can always be loaded.
    for (auto* v : {&minx_, &miny_, &minz_, &maxx_, &maxy_, &maxz_}) v->resize(n + 3);
    slot_.resize(n + 3);
    order_.resize(n + 3);
    flags_.resize(n + 3);
  }
  void write(uint32_t at, uint32_t slot, uint32_t order, const shapes::WorldShape& s) {
    minx_[at] = s.b.min.x;
    miny_[at] = s.b.min.y;
    minz_[at] = s.b.min.z;
    maxx_[at] = s.b.max.x;
    maxy_[at] = s.b.max.y;
    maxz_[at] = s.b.max.z;
    slot_[at] = slot;
    order_[at] = order;
    flags_[at] = static_cast<uint8_t>((s.trigger ? kTrigger : 0) | (s.simpleBox() ? 0 : kExact));
  }

  float cell_ = 4.f, inv_ = 0.25f;
  int gx0_ = 0, gz0_ = 0, w_ = 0, h_ = 0;
  std::vector<uint32_t> start_{0}, cursor_;
  std::vector<float> minx_, miny_, minz_, maxx_, maxy_, maxz_;
  std::vector<uint32_t> slot_, order_;
  std::vector<uint8_t> flags_;
  std::vector<CellRect> rects_;
  std::vector<uint32_t> placeStart_, places_;
};

}  // namespace pc
