#pragma once
// One broad-phase grid of the physics world: a dense grid over x/z whose cells hold the bounds
// of the colliders they overlap, their world order and flags, and nothing more. A cell is a run
// of blocks of four items, each block's bounds as structure-of-arrays in two cache lines, so
// four items are tested at once from memory that is already close; unused lanes hold NaN
// bounds, which overlap nothing. Cell k holds blocks start[k]..start[k+1].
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
  static constexpr uint32_t kTrigger = 1, kExact = 2;  // kExact: bounds are not the shape

  // The cell edge for these items: `base` doubled while the grid would need more than
  // `cellsPerItem` cells per item (a world spread thin over a large area gets coarser cells
  // instead of an array that costs more to clear than to fill).
  static float cellFor(const std::vector<GridInput>& in, float base, int cellsPerItem) {
    if (in.empty()) return base;
    float x0 = in[0].shape->b.min.x, x1 = in[0].shape->b.max.x, z0 = in[0].shape->b.min.z, z1 = in[0].shape->b.max.z;
    for (const GridInput& g : in) {
      x0 = std::min(x0, g.shape->b.min.x);
      x1 = std::max(x1, g.shape->b.max.x);
      z0 = std::min(z0, g.shape->b.min.z);
      z1 = std::max(z1, g.shape->b.max.z);
    }
    long long wanted = std::max<long long>(64 * cellsPerItem, cellsPerItem * static_cast<long long>(in.size()));
    for (float cell = base;; cell *= 2) {
      float inv = 1.f / cell;
      long long cells = static_cast<long long>(floorCell(x1, inv) - floorCell(x0, inv) + 1) *
                        (floorCell(z1, inv) - floorCell(z0, inv) + 1);
      if (cells <= wanted || (cell >= 64.f && cells <= (1 << 20))) return cell;
    }
  }

  // Lays the items out afresh in cells of edge `cell`; rewrite(), reorder() and kill() can
  // later reach item i where it lies.
  void pack(const std::vector<GridInput>& in, float cell) {
    size_t n = in.size();
    rects_.resize(n);
    cell_ = cell;
    inv_ = 1.f / cell_;
    if (n == 0) {
      w_ = h_ = 0;
      start_.assign(1, 0);
      blocks_.clear();
      lanes_.clear();
      placeStart_.assign(1, 0);
      places_.clear();
      return;
    }
    int x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
    for (size_t i = 0; i < n; ++i) {
      CellRect r = rectOf(in[i].shape->b);
      rects_[i] = r;
      x0 = std::min(x0, r.x0);
      x1 = std::max(x1, r.x1);
      z0 = std::min(z0, r.z0);
      z1 = std::max(z1, r.z1);
    }
    gx0_ = x0;
    gz0_ = z0;
    w_ = x1 - x0 + 1;
    h_ = z1 - z0 + 1;
    // Counting sort of the items into cells, each cell rounded up to whole blocks.
    size_t cells = static_cast<size_t>(w_) * static_cast<size_t>(h_);
    count_.assign(cells, 0);
    for (const CellRect& r : rects_)
      for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) ++count_[cellIndex(x, z)];
    start_.resize(cells + 1);
    start_[0] = 0;
    for (size_t k = 0; k < cells; ++k) {
      start_[k + 1] = start_[k] + (count_[k] + 3) / 4;
      count_[k] = start_[k] * 4;  // from here on: the next free lane of the cell
    }
    blocks_.resize(start_.back());
    lanes_.assign(start_.back(), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Block& b : blocks_)
      for (int l = 0; l < 4; ++l) b.minx[l] = b.maxx[l] = nan;
    placeStart_.resize(n + 1);
    places_.clear();
    for (size_t i = 0; i < n; ++i) {
      const CellRect& r = rects_[i];
      placeStart_[i] = static_cast<uint32_t>(places_.size());
      for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
          uint32_t at = count_[cellIndex(x, z)]++;
          write(at, in[i].slot, in[i].order, *in[i].shape);
          places_.push_back(at);
        }
    }
    placeStart_[n] = static_cast<uint32_t>(places_.size());
  }

  // Cells of `b` at the current cell size (not clipped to the grid).
  CellRect rectOf(const Collider::Bounds& b) const {
    return {cellOf(b.min.x), cellOf(b.max.x), cellOf(b.min.z), cellOf(b.max.z)};
  }
  const CellRect& rectOfInput(size_t i) const { return rects_[i]; }

  // Item i of the last pack has a new shape over the same cells.
  void rewrite(size_t i, const shapes::WorldShape& s) {
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p) {
      uint32_t at = places_[p];
      const Block& b = blocks_[at / 4];
      write(at, b.slot[at % 4], b.order[at % 4] >> 2, s);
    }
  }
  // Item i of the last pack has a new place in the world's order.
  void reorder(size_t i, uint32_t order) {
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p) {
      uint32_t at = places_[p];
      uint32_t& o = blocks_[at / 4].order[at % 4];
      o = (order << 2) | (o & 3);
    }
  }
  // Item i of the last pack leaves: its bounds become NaN, which overlap nothing.
  void kill(size_t i) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p) {
      uint32_t at = places_[p];
      blocks_[at / 4].minx[at % 4] = blocks_[at / 4].maxx[at % 4] = nan;
    }
  }

  // Calls f(slot, word) for every item whose bounds overlap `q` (once per cell it shares with
  // q), with only triggers among them: `word` is the world order shifted left by two over the
  // flags kTrigger and kExact.
  template <class F>
  void forOverlaps(const Collider::Bounds& q, bool onlyTriggers, F&& f) const {
    CellRect r;
    if (!clip(q, r)) return;
    using namespace simd;
    const F4 qx0 = splat(q.min.x), qy0 = splat(q.min.y), qz0 = splat(q.min.z);
    const F4 qx1 = splat(q.max.x), qy1 = splat(q.max.y), qz1 = splat(q.max.z);
    const int keep = onlyTriggers ? 0 : 0xf;
    for (int z = r.z0; z <= r.z1; ++z) {
      uint32_t k0 = start_[cellIndex(r.x0, z)], k1 = start_[cellIndex(r.x1, z) + 1];
      for (uint32_t k = k0; k < k1; ++k) {
        const Block& bl = blocks_[k];
        F4 ov = le(qx0, load(bl.maxx)) & ge(qx1, load(bl.minx)) & le(qy0, load(bl.maxy)) & ge(qy1, load(bl.miny)) &
                le(qz0, load(bl.maxz)) & ge(qz1, load(bl.minz));
        int m = mask(ov) & ((lanes_[k] >> 4) | keep);
        while (m) {
          int l = lowestBit(m);
          m &= m - 1;
          f(bl.slot[l], bl.order[l]);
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

  float cell() const { return cell_; }

  // Offers every item of both grids (which share one cell edge) that the ray hits to `best`,
  // leaving out the slot `ignore` and, with skipTriggers, triggers. Four items at a time are
  // checked against the bounds of the ray's segment and take the slab test together; shapes
  // other than boxes whose bounds are their shape go to exact(slot, order). Cells go along
  // the ray's main axis nearest first, each column (or row) of both grids together, and stop
  // once the next ones start beyond the best hit.
  template <class F>
  static void forRay(const Grid& g1, const Grid& g2, const shapes::Ray& ray, RayBest& best, uint32_t ignore,
                     bool skipTriggers, F&& exact, Physics::Stats& stats) {
    const Grid& any = g1.w_ ? g1 : g2;
    if (!any.w_) return;
    const bool alongX = std::fabs(ray.dir.x) >= std::fabs(ray.dir.z);
    // Cells of the segment on the shared lattice: `a` along the main axis, `c` across it.
    CellRect r = any.rectOf(ray.seg);
    const int ra0 = alongX ? r.x0 : r.z0, ra1 = alongX ? r.x1 : r.z1;
    const int rc0 = alongX ? r.z0 : r.x0, rc1 = alongX ? r.z1 : r.x1;
    // Each grid's part of them, clipped once.
    struct Span {
      const Grid* g;
      int a0, a1, c0, c1;
    };
    Span spans[2];
    int n = 0, lo = INT_MAX, hi = INT_MIN;
    for (const Grid* g : {&g1, &g2}) {
      if (!g->w_) continue;
      int ga0 = alongX ? g->gx0_ : g->gz0_, gc0 = alongX ? g->gz0_ : g->gx0_;
      int ga1 = ga0 + (alongX ? g->w_ : g->h_) - 1, gc1 = gc0 + (alongX ? g->h_ : g->w_) - 1;
      Span sp{g, std::max(ra0, ga0), std::min(ra1, ga1), std::max(rc0, gc0), std::min(rc1, gc1)};
      if (sp.a0 > sp.a1 || sp.c0 > sp.c1) continue;
      lo = std::min(lo, sp.a0);
      hi = std::max(hi, sp.a1);
      spans[n++] = sp;
    }
    if (!n) return;
    using namespace simd;
    const Collider::Bounds& q = ray.seg;
    RayLanes L{splat(q.min.x),        splat(q.min.y),      splat(q.min.z),      splat(q.max.x),
               splat(q.max.y),        splat(q.max.z),      splat(ray.origin.x), splat(ray.origin.y),
               splat(ray.origin.z),   splat(ray.invDir.x), splat(ray.invDir.y), splat(ray.invDir.z),
               splat(ray.maxDistance)};
    const int skip = skipTriggers ? 0xf : 0;
    uint64_t cells = 0, blocks = 0, narrow = 0;
    const float da = alongX ? ray.dir.x : ray.dir.z, oa = alongX ? ray.origin.x : ray.origin.z;
    const int stepA = da >= 0 ? 1 : -1;
    const int first = da >= 0 ? lo : hi, last = da >= 0 ? hi : lo;
    const float edgeCell = any.cell_;
    const bool mayStop = std::fabs(da) > 1e-6f;
    for (int a = first;; a += stepA) {
      if (a != first && mayStop && best.t != std::numeric_limits<float>::infinity()) {
        float edge = static_cast<float>(da >= 0 ? a : a + 1) * edgeCell;
        if ((edge - oa) / da > best.t) break;
      }
      for (int i = 0; i < n; ++i) {
        const Span& sp = spans[i];
        if (a < sp.a0 || a > sp.a1) continue;
        const Grid& g = *sp.g;
        if (alongX) {
          // One cell per row of the column.
          size_t k = g.cellIndex(a, sp.c0);
          for (int c = sp.c0; c <= sp.c1; ++c, k += static_cast<size_t>(g.w_)) {
            uint32_t k0 = g.start_[k], k1 = g.start_[k + 1];
            blocks += k1 - k0;
            g.scan(k0, k1, L, best, ignore, skip, exact, narrow);
          }
          cells += static_cast<uint64_t>(sp.c1 - sp.c0 + 1);
        } else {
          // The row's cells lie side by side.
          uint32_t k0 = g.start_[g.cellIndex(sp.c0, a)], k1 = g.start_[g.cellIndex(sp.c1, a) + 1];
          cells += static_cast<uint64_t>(sp.c1 - sp.c0 + 1);
          blocks += k1 - k0;
          g.scan(k0, k1, L, best, ignore, skip, exact, narrow);
        }
      }
      if (a == last) break;
    }
    stats.cellsVisited += cells;
    stats.itemsScanned += 4 * blocks;
    stats.narrowTests += narrow;
  }

 private:
  struct RayLanes {
    simd::F4 qx0, qy0, qz0, qx1, qy1, qz1, ox, oy, oz, ix, iy, iz, maxd;
  };
  template <class F>
  inline __attribute__((always_inline)) void scan(uint32_t k0, uint32_t k1, const RayLanes& L, RayBest& best,
                                                  uint32_t ignore, int skip, F& exact, uint64_t& narrow) const {
    using namespace simd;
    for (uint32_t k = k0; k < k1; ++k) {
      const Block& bl = blocks_[k];
      F4 x0 = load(bl.minx), x1 = load(bl.maxx), y0 = load(bl.miny), y1 = load(bl.maxy);
      F4 z0 = load(bl.minz), z1 = load(bl.maxz);
      int m = mask(le(L.qx0, x1) & ge(L.qx1, x0) & le(L.qy0, y1) & ge(L.qy1, y0) & le(L.qz0, z1) & ge(L.qz1, z0));
      if (!m) continue;
      const int f = lanes_[k];
      m &= ~((f >> 4) & skip);  // triggers, when the query leaves them out
      const int ex = m & f & 0xf;
      // The slab test of shapes::raySlab on all four at once (the same floats).
      F4 tx1 = (x0 - L.ox) * L.ix, tx2 = (x1 - L.ox) * L.ix;
      F4 ty1 = (y0 - L.oy) * L.iy, ty2 = (y1 - L.oy) * L.iy;
      F4 tz1 = (z0 - L.oz) * L.iz, tz2 = (z1 - L.oz) * L.iz;
      F4 tmin = max(max(min(tx1, tx2), min(ty1, ty2)), min(tz1, tz2));
      F4 tmax = min(min(max(tx1, tx2), max(ty1, ty2)), max(tz1, tz2));
      int hit = m & ~ex &
                mask(andNot(andNot(ge(tmax, tmin), lt(tmin, splat(0.f))), gt(tmin, L.maxd)) & le(tmin, splat(best.t)));
      if (hit) {
        alignas(16) float ts[4];
        store(ts, tmin);
        do {
          int l = lowestBit(hit);
          hit &= hit - 1;
          if (bl.slot[l] == ignore) continue;
          ++narrow;
          best.offer(ts[l], bl.order[l] >> 2, bl.slot[l]);
        } while (hit);
      }
      for (int e = ex; e; e &= e - 1) {
        int l = lowestBit(e);
        if (bl.slot[l] == ignore) continue;
        ++narrow;
        exact(bl.slot[l], bl.order[l] >> 2);
      }
    }
  }

  // floor(v / cell) without a libm call (baseline x86-64 has no rounding instruction).
  static int floorCell(float v, float inv) {
    float q = v * inv;
    int i = static_cast<int>(q);
    return q < static_cast<float>(i) ? i - 1 : i;
  }
  int cellOf(float v) const { return floorCell(v, inv_); }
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
  static int lowestBit(int m) { return __builtin_ctz(static_cast<unsigned>(m)); }
  void write(uint32_t at, uint32_t slot, uint32_t order, const shapes::WorldShape& s) {
    Block& b = blocks_[at / 4];
    uint32_t l = at % 4;
    b.minx[l] = s.b.min.x;
    b.miny[l] = s.b.min.y;
    b.minz[l] = s.b.min.z;
    b.maxx[l] = s.b.max.x;
    b.maxy[l] = s.b.max.y;
    b.maxz[l] = s.b.max.z;
    b.slot[l] = slot;
    b.order[l] = (order << 2) | (s.trigger ? kTrigger : 0u) | (s.simpleBox() ? 0u : kExact);
    uint8_t& f = lanes_[at / 4];
    f = static_cast<uint8_t>(f & ~(0x11u << l));
    if (!s.simpleBox()) f = static_cast<uint8_t>(f | (1u << l));
    if (s.trigger) f = static_cast<uint8_t>(f | (0x10u << l));
  }

  // Four items: bounds, slots, and world order shifted left by two over the flags.
  struct alignas(64) Block {
    float minx[4], miny[4], minz[4], maxx[4], maxy[4], maxz[4];
    uint32_t slot[4], order[4];
  };
  float cell_ = 4.f, inv_ = 0.25f;
  int gx0_ = 0, gz0_ = 0, w_ = 0, h_ = 0;
  std::vector<uint32_t> start_{0}, count_;
  std::vector<Block> blocks_;
  // Per block, the lanes whose shape needs the exact test (low four bits) and the trigger lanes
  // (high four bits): the flags of the order words, ready to mask a block's lanes at once.
  std::vector<uint8_t> lanes_;
  std::vector<CellRect> rects_;
  std::vector<uint32_t> placeStart_, places_;
};

}  // namespace pc
