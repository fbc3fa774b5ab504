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

  // Lays the items out afresh in cells of edge `cell`, over at least the cells of `cover`
  // when given (the moving grid covers the static grid's cells, so that both share one cell
  // numbering); rewrite(), reorder() and kill() can later reach item i where it lies.
  void pack(const std::vector<GridInput>& in, float cell, const CellRect* cover = nullptr) {
    size_t n = in.size();
    rects_.resize(n);
    cell_ = cell;
    inv_ = 1.f / cell_;
    int x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
    if (cover && cover->x0 <= cover->x1 && cover->z0 <= cover->z1) {
      x0 = cover->x0;
      x1 = cover->x1;
      z0 = cover->z0;
      z1 = cover->z1;
    }
    for (size_t i = 0; i < n; ++i) {
      CellRect r = rectOf(in[i].shape->b);
      rects_[i] = r;
      x0 = std::min(x0, r.x0);
      x1 = std::max(x1, r.x1);
      z0 = std::min(z0, r.z0);
      z1 = std::max(z1, r.z1);
    }
    if (x0 > x1) {
      w_ = h_ = 0;
      start_.assign(1, 0);
      blocks_.clear();
      lanes_.clear();
      placeStart_.assign(n + 1, 0);
      places_.clear();
      return;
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
  // The cells the grid spans (empty when it holds nothing).
  CellRect extent() const { return w_ ? CellRect{gx0_, gx0_ + w_ - 1, gz0_, gz0_ + h_ - 1} : CellRect{}; }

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

 private:
  friend class CellView;
  // floor(v / cell) without a libm call (baseline x86-64 has no rounding instruction).
  // Clamped far inside int range (an infinitely long ray still walks the cells it can).
  static int floorCell(float v, float inv) {
    float q = v * inv;
    if (!(q > -1e9f)) q = -1e9f;  // NaN too
    if (!(q < 1e9f)) q = 1e9f;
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

// Both grids seen through one cell numbering: the moving grid is packed over at least the
// static grid's cells, and each of its cells names the blocks of both (the static ones, and
// the moving ones). A ray or a contact query finds its cells once and scans both lists. Cells
// of a row have their blocks side by side in either grid, so a run of cells along a row is
// one run of blocks in each.
class CellView {
 public:
  // After both grids were packed (the moving one over the static one's cells).
  void build(const Grid& statics, const Grid& moving) {
    cell_ = moving.cell_;
    inv_ = moving.inv_;
    gx0_ = moving.gx0_;
    gz0_ = moving.gz0_;
    w_ = moving.w_;
    h_ = moving.h_;
    sb_ = statics.blocks_.data();
    sl_ = statics.lanes_.data();
    db_ = moving.blocks_.data();
    dl_ = moving.lanes_.data();
    cells_.resize(static_cast<size_t>(w_) * static_cast<size_t>(h_));
    const CellRect se = statics.extent();
    for (int z = 0; z < h_; ++z) {
      Cell* row = cells_.data() + static_cast<size_t>(z) * static_cast<size_t>(w_);
      const uint32_t* ds = moving.start_.data() + static_cast<size_t>(z) * static_cast<size_t>(w_);
      for (int x = 0; x < w_; ++x) {
        row[x].d0 = ds[x];
        row[x].d1 = ds[x + 1];
      }
      int az = gz0_ + z;
      if (az < se.z0 || az > se.z1) {
        for (int x = 0; x < w_; ++x) row[x].s0 = row[x].s1 = 0;
        continue;
      }
      // Cells of the row left and right of the static grid hold an empty run at its edge.
      const uint32_t* ss = statics.start_.data() + static_cast<size_t>(az - se.z0) * static_cast<size_t>(statics.w_);
      for (int x = 0; x < w_; ++x) {
        if (gx0_ + x > se.x1) {
          row[x].s0 = row[x].s1 = ss[statics.w_];
        } else if (gx0_ + x < se.x0) {
          row[x].s0 = row[x].s1 = ss[0];
        } else {
          row[x].s0 = ss[gx0_ + x - se.x0];
          row[x].s1 = ss[gx0_ + x - se.x0 + 1];
        }
      }
    }
  }

  // Calls fs(slot, word) for every static item and fd(slot, word) for every moving one whose
  // bounds overlap `q` (once per cell it shares with q), with only triggers among them: `word`
  // is the world order shifted left by two over the flags kTrigger and kExact.
  template <class FS, class FD>
  void forOverlaps(const Collider::Bounds& q, bool onlyTriggers, FS&& fs, FD&& fd) const {
    int x0, x1, z0, z1;
    if (!clip(q, x0, x1, z0, z1)) return;
    using namespace simd;
    const BoxLanes B{splat(q.min.x), splat(q.min.y), splat(q.min.z), splat(q.max.x), splat(q.max.y), splat(q.max.z)};
    const int keep = onlyTriggers ? 0 : 0xf;
    for (int z = z0; z <= z1; ++z) {
      const Cell* row = cells_.data() + static_cast<size_t>(z) * static_cast<size_t>(w_);
      overlaps(sb_, sl_, row[x0].s0, row[x1].s1, B, keep, fs);
      overlaps(db_, dl_, row[x0].d0, row[x1].d1, B, keep, fd);
    }
  }

  // Offers every item that the ray hits to `best`, leaving out the slot `ignore` and, with
  // skipTriggers, triggers. Four items at a time are checked against the bounds of the ray's
  // segment and take the slab test together; shapes other than boxes whose bounds are their
  // shape go to exact(slot, order). Cells go along the ray's main axis nearest first and stop
  // once the next ones start beyond the best hit.
  template <class F>
  void forRay(const shapes::Ray& ray, Grid::RayBest& best, uint32_t ignore, bool skipTriggers, F&& exact,
              Physics::Stats& stats) const {
    int x0, x1, z0, z1;
    if (!clip(ray.seg, x0, x1, z0, z1)) return;
    using namespace simd;
    const Collider::Bounds& q = ray.seg;
    const RayLanes L{{splat(q.min.x), splat(q.min.y), splat(q.min.z), splat(q.max.x), splat(q.max.y), splat(q.max.z)},
                     splat(ray.origin.x),
                     splat(ray.origin.y),
                     splat(ray.origin.z),
                     splat(ray.invDir.x),
                     splat(ray.invDir.y),
                     splat(ray.invDir.z),
                     splat(ray.maxDistance)};
    const int skip = skipTriggers ? 0xf : 0;
    uint64_t cells = 0, blocks = 0, narrow = 0;
    const bool alongX = std::fabs(ray.dir.x) >= std::fabs(ray.dir.z);
    const float da = alongX ? ray.dir.x : ray.dir.z, oa = alongX ? ray.origin.x : ray.origin.z;
    const bool forward = da >= 0, mayStop = std::fabs(da) > 1e-6f;
    const int lo = alongX ? x0 : z0, hi = alongX ? x1 : z1, base = alongX ? gx0_ : gz0_;
    const int first = forward ? lo : hi, last = forward ? hi : lo, step = forward ? 1 : -1;
    for (int a = first;; a += step) {
      if (a != first && mayStop && best.t != std::numeric_limits<float>::infinity()) {
        // Where the ray enters this column (or row) of cells.
        float edge = static_cast<float>(base + a + (forward ? 0 : 1)) * cell_;
        if ((edge - oa) / da > best.t) break;
      }
      if (alongX) {
        // One cell per row of the column.
        const Cell* c = cells_.data() + static_cast<size_t>(z0) * static_cast<size_t>(w_) + static_cast<size_t>(a);
        for (int z = z0; z <= z1; ++z, c += w_) {
          blocks += (c->s1 - c->s0) + (c->d1 - c->d0);
          rays(sb_, sl_, c->s0, c->s1, L, best, ignore, skip, exact, narrow);
          rays(db_, dl_, c->d0, c->d1, L, best, ignore, skip, exact, narrow);
        }
        cells += static_cast<uint64_t>(z1 - z0 + 1);
      } else {
        // The row's cells lie side by side.
        const Cell* row = cells_.data() + static_cast<size_t>(a) * static_cast<size_t>(w_);
        blocks += (row[x1].s1 - row[x0].s0) + (row[x1].d1 - row[x0].d0);
        rays(sb_, sl_, row[x0].s0, row[x1].s1, L, best, ignore, skip, exact, narrow);
        rays(db_, dl_, row[x0].d0, row[x1].d1, L, best, ignore, skip, exact, narrow);
        cells += static_cast<uint64_t>(x1 - x0 + 1);
      }
      if (a == last) break;
    }
    stats.cellsVisited += cells;
    stats.itemsScanned += 4 * blocks;
    stats.narrowTests += narrow;
  }

 private:
  using Block = Grid::Block;
  struct Cell {
    uint32_t s0, s1, d0, d1;  // static blocks s0..s1, moving blocks d0..d1
  };
  struct BoxLanes {
    simd::F4 x0, y0, z0, x1, y1, z1;
  };
  struct RayLanes {
    BoxLanes seg;
    simd::F4 ox, oy, oz, ix, iy, iz, maxd;
  };

  // The view's cells of `q`, counted from the view's corner.
  bool clip(const Collider::Bounds& q, int& x0, int& x1, int& z0, int& z1) const {
    if (w_ == 0) return false;
    x0 = std::max(0, Grid::floorCell(q.min.x, inv_) - gx0_);
    x1 = std::min(w_ - 1, Grid::floorCell(q.max.x, inv_) - gx0_);
    z0 = std::max(0, Grid::floorCell(q.min.z, inv_) - gz0_);
    z1 = std::min(h_ - 1, Grid::floorCell(q.max.z, inv_) - gz0_);
    return x0 <= x1 && z0 <= z1;
  }

  static inline __attribute__((always_inline)) int overlapMask(const Block& bl, const BoxLanes& q) {
    using namespace simd;
    return mask(le(q.x0, load(bl.maxx)) & ge(q.x1, load(bl.minx)) & le(q.y0, load(bl.maxy)) &
                ge(q.y1, load(bl.miny)) & le(q.z0, load(bl.maxz)) & ge(q.z1, load(bl.minz)));
  }

  template <class F>
  static inline __attribute__((always_inline)) void overlaps(const Block* blocks, const uint8_t* lanes, uint32_t k0,
                                                             uint32_t k1, const BoxLanes& q, int keep, F& f) {
    for (uint32_t k = k0; k < k1; ++k) {
      const Block& bl = blocks[k];
      int m = overlapMask(bl, q) & ((lanes[k] >> 4) | keep);
      while (m) {
        int l = Grid::lowestBit(m);
        m &= m - 1;
        f(bl.slot[l], bl.order[l]);
      }
    }
  }

  template <class F>
  static inline __attribute__((always_inline)) void rays(const Block* blocks, const uint8_t* lanes, uint32_t k0,
                                                         uint32_t k1, const RayLanes& L, Grid::RayBest& best,
                                                         uint32_t ignore, int skip, F& exact, uint64_t& narrow) {
    using namespace simd;
    for (uint32_t k = k0; k < k1; ++k) {
      const Block& bl = blocks[k];
      int m = overlapMask(bl, L.seg);
      if (!m) continue;
      const int f = lanes[k];
      m &= ~((f >> 4) & skip);  // triggers, when the query leaves them out
      const int ex = m & f & 0xf;
      // The slab test of shapes::raySlab on all four at once (the same floats).
      F4 x0 = load(bl.minx), x1 = load(bl.maxx), y0 = load(bl.miny), y1 = load(bl.maxy);
      F4 z0 = load(bl.minz), z1 = load(bl.maxz);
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
          int l = Grid::lowestBit(hit);
          hit &= hit - 1;
          if (bl.slot[l] == ignore) continue;
          ++narrow;
          best.offer(ts[l], bl.order[l] >> 2, bl.slot[l]);
        } while (hit);
      }
      for (int e = ex; e; e &= e - 1) {
        int l = Grid::lowestBit(e);
        if (bl.slot[l] == ignore) continue;
        ++narrow;
        exact(bl.slot[l], bl.order[l] >> 2);
      }
    }
  }

  float cell_ = 4.f, inv_ = 0.25f;
  int gx0_ = 0, gz0_ = 0, w_ = 0, h_ = 0;
  std::vector<Cell> cells_;
  const Block* sb_ = nullptr;
  const uint8_t* sl_ = nullptr;
  const Block* db_ = nullptr;
  const uint8_t* dl_ = nullptr;
};

}  // namespace pc
