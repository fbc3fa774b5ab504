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
  // Grows this rectangle to cover r as well.
  void cover(const CellRect& r) {
    x0 = std::min(x0, r.x0);
    x1 = std::max(x1, r.x1);
    z0 = std::min(z0, r.z0);
    z1 = std::max(z1, r.z1);
  }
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
    CellRect all{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    if (cover && cover->x0 <= cover->x1 && cover->z0 <= cover->z1) all = *cover;
    for (size_t i = 0; i < n; ++i) {
      rects_[i] = rectOf(in[i].shape->b);
      all.cover(rects_[i]);
    }
    const int x0 = all.x0, x1 = all.x1, z0 = all.z0, z1 = all.z1;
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
    q = q < 1e9f ? q : 1e9f;  // NaN too
    q = -1e9f < q ? q : -1e9f;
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

// What queries walk: the cells of the static grid and of the colliders that move, in one
// numbering and one array. It is laid out every step: each cell holds a copy of the static
// grid's blocks for that cell, then blocks of the moving colliders binned into it (a counting
// sort). A ray or a contact query finds its cells once; the cells of a row, static and moving
// blocks, lie side by side, so a run of cells along a row is one run of blocks. Between steps
// it keeps the bounds colliders had when the step began: the world checks at a hit that the
// collider still counts, and takes its current place in the order.
class CellView {
 public:
  using Block = Grid::Block;
  // Lanes of a block: exact (bits 0-3), trigger (4-7), moving (8-11).
  static constexpr int kMovingLanes = 8;

  // Lays out the view over the static grid's cells and the moving items (on the same lattice
  // of edge `cell`).
  void build(const Grid& statics, const std::vector<GridInput>& in, float cell) {
    cell_ = cell;
    inv_ = 1.f / cell;
    const size_t n = in.size();
    rects_.resize(n);
    const CellRect se = statics.extent();
    CellRect all{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    if (se.x0 <= se.x1) all = se;
    for (size_t i = 0; i < n; ++i) {
      const Collider::Bounds& b = in[i].shape->b;
      rects_[i] = CellRect{Grid::floorCell(b.min.x, inv_), Grid::floorCell(b.max.x, inv_),
                           Grid::floorCell(b.min.z, inv_), Grid::floorCell(b.max.z, inv_)};
      all.cover(rects_[i]);
    }
    const int x0 = all.x0, x1 = all.x1, z0 = all.z0, z1 = all.z1;
    if (x0 > x1) {
      w_ = h_ = 0;
      return;
    }
    gx0_ = x0;
    gz0_ = z0;
    w_ = x1 - x0 + 1;
    h_ = z1 - z0 + 1;
    const size_t cells = static_cast<size_t>(w_) * static_cast<size_t>(h_);
    count_.assign(cells, 0);
    for (const CellRect& r : rects_)
      for (int z = r.z0; z <= r.z1; ++z) {
        uint32_t* row = count_.data() + static_cast<size_t>(z - gz0_) * static_cast<size_t>(w_);
        for (int x = r.x0 - gx0_; x <= r.x1 - gx0_; ++x) ++row[x];
      }
    // Each cell: its static blocks, then its moving ones rounded up to whole blocks.
    start_.resize(cells + 1);
    mid_.resize(cells);
    uint32_t total = 0;
    for (int z = 0; z < h_; ++z) {
      const int az = gz0_ + z;
      const bool rowIn = se.x0 <= se.x1 && az >= se.z0 && az <= se.z1;
      const uint32_t* ss =
          rowIn ? statics.start_.data() + static_cast<size_t>(az - se.z0) * static_cast<size_t>(statics.w_) : nullptr;
      for (int x = 0; x < w_; ++x) {
        const size_t k = static_cast<size_t>(z) * static_cast<size_t>(w_) + static_cast<size_t>(x);
        const int ax = gx0_ + x;
        uint32_t own = rowIn && ax >= se.x0 && ax <= se.x1 ? ss[ax - se.x0 + 1] - ss[ax - se.x0] : 0;
        start_[k] = total;
        mid_[k] = total + own;
        total += own + (count_[k] + 3) / 4;
        count_[k] = mid_[k] * 4;  // from here on: the next free lane of the cell
      }
    }
    start_[cells] = total;
    blocks_.resize(total);
    lanes_.resize(total);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int z = 0; z < h_; ++z) {
      const int az = gz0_ + z;
      const bool rowIn = se.x0 <= se.x1 && az >= se.z0 && az <= se.z1;
      const uint32_t* ss =
          rowIn ? statics.start_.data() + static_cast<size_t>(az - se.z0) * static_cast<size_t>(statics.w_) : nullptr;
      for (int x = 0; x < w_; ++x) {
        const size_t k = static_cast<size_t>(z) * static_cast<size_t>(w_) + static_cast<size_t>(x);
        const int ax = gx0_ + x;
        if (mid_[k] > start_[k]) {
          const uint32_t from = ss[ax - se.x0];
          std::copy(statics.blocks_.begin() + from, statics.blocks_.begin() + from + (mid_[k] - start_[k]),
                    blocks_.begin() + start_[k]);
          for (uint32_t j = 0; j < mid_[k] - start_[k]; ++j) lanes_[start_[k] + j] = statics.lanes_[from + j];
        }
        for (uint32_t j = mid_[k]; j < start_[k + 1]; ++j) {
          Block& b = blocks_[j];
          for (int l = 0; l < 4; ++l) b.minx[l] = b.maxx[l] = nan;
          lanes_[j] = 0;
        }
      }
    }
    for (size_t i = 0; i < n; ++i) {
      const CellRect& r = rects_[i];
      const shapes::WorldShape& s = *in[i].shape;
      // What every cell of the item gets, worked out once.
      const float mnx = s.b.min.x, mny = s.b.min.y, mnz = s.b.min.z, mxx = s.b.max.x, mxy = s.b.max.y, mxz = s.b.max.z;
      const uint32_t slot = in[i].slot;
      const uint32_t word = (in[i].order << 2) | (s.trigger ? Grid::kTrigger : 0u) | (s.simpleBox() ? 0u : Grid::kExact);
      const uint32_t bits = (s.simpleBox() ? 0u : 1u) | (s.trigger ? 0x10u : 0u) | (1u << kMovingLanes);
      uint32_t* counts = count_.data() + static_cast<size_t>(r.z0 - gz0_) * static_cast<size_t>(w_);
      for (int z = r.z0; z <= r.z1; ++z, counts += w_)
        for (int x = r.x0 - gx0_; x <= r.x1 - gx0_; ++x) {
          const uint32_t at = counts[x]++;
          Block& b = blocks_[at / 4];
          const uint32_t l = at % 4;
          b.minx[l] = mnx;
          b.miny[l] = mny;
          b.minz[l] = mnz;
          b.maxx[l] = mxx;
          b.maxy[l] = mxy;
          b.maxz[l] = mxz;
          b.slot[l] = slot;
          b.order[l] = word;
          lanes_[at / 4] = static_cast<uint16_t>(lanes_[at / 4] | (bits << l));
        }
    }
  }

  // Calls f(slot, word, moving) for every item whose bounds overlap `q` (once per cell it
  // shares with q), with only triggers among them: `word` is the world order (as of the step)
  // shifted left by two over the flags kTrigger and kExact.
  template <class F>
  void forOverlaps(const Collider::Bounds& q, bool onlyTriggers, F&& f) const {
    int x0, x1, z0, z1;
    if (!clip(q, x0, x1, z0, z1)) return;
    using namespace simd;
    const BoxLanes B{splat(q.min.x), splat(q.min.y), splat(q.min.z), splat(q.max.x), splat(q.max.y), splat(q.max.z)};
    const int keep = onlyTriggers ? 0 : 0xf;
    for (int z = z0; z <= z1; ++z) {
      const size_t row = static_cast<size_t>(z) * static_cast<size_t>(w_);
      for (uint32_t k = start_[row + x0], k1 = start_[row + x1 + 1]; k < k1; ++k) {
        const Block& bl = blocks_[k];
        const int lanes = lanes_[k];
        int m = overlapMask(bl, B) & ((lanes >> 4) | keep);
        while (m) {
          int l = Grid::lowestBit(m);
          m &= m - 1;
          f(bl.slot[l], bl.order[l], (lanes >> (kMovingLanes + l)) & 1);
        }
      }
    }
  }

  // Hands every item that the ray hits to hit(slot, t) (boxes whose bounds are their shape,
  // with the slab test's distance) or exact(slot) (the rest), leaving out the slot `ignore`
  // and, with skipTriggers, triggers. Four items at a time are checked against the bounds of
  // the ray's segment and take the slab test together. Cells go along the ray's main axis
  // nearest first and stop once the next ones start beyond best.t (which the callbacks lower).
  template <class H, class E>
  void forRay(const shapes::Ray& ray, const float& bestT, uint32_t ignore, bool skipTriggers, H&& hit, E&& exact,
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
    const uint32_t* st = start_.data();
    for (int a = first;; a += step) {
      if (a != first && mayStop && bestT != std::numeric_limits<float>::infinity()) {
        // Where the ray enters this column (or row) of cells.
        float edge = static_cast<float>(base + a + (forward ? 0 : 1)) * cell_;
        if ((edge - oa) / da > bestT) break;
      }
      if (alongX) {
        // One cell per row of the column.
        size_t k = static_cast<size_t>(z0) * static_cast<size_t>(w_) + static_cast<size_t>(a);
        for (int z = z0; z <= z1; ++z, k += static_cast<size_t>(w_)) {
          blocks += st[k + 1] - st[k];
          rays(st[k], st[k + 1], L, bestT, ignore, skip, hit, exact, narrow);
        }
        cells += static_cast<uint64_t>(z1 - z0 + 1);
      } else {
        // The row's cells lie side by side.
        const size_t row = static_cast<size_t>(a) * static_cast<size_t>(w_);
        blocks += st[row + x1 + 1] - st[row + x0];
        rays(st[row + x0], st[row + x1 + 1], L, bestT, ignore, skip, hit, exact, narrow);
        cells += static_cast<uint64_t>(x1 - x0 + 1);
      }
      if (a == last) break;
    }
    stats.cellsVisited += cells;
    stats.itemsScanned += 4 * blocks;
    stats.narrowTests += narrow;
  }

 private:
  struct BoxLanes {
    simd::F4 x0, y0, z0, x1, y1, z1;
  };
  struct RayLanes {
    BoxLanes seg;
    simd::F4 ox, oy, oz, ix, iy, iz, maxd;
  };

  // The view's cells of `q`, counted from the view's corner.
  // Grid::floorCell of four values at once.
  inline __attribute__((always_inline)) bool clip(const Collider::Bounds& q, int& x0, int& x1, int& z0,
                                                  int& z1) const {
    if (w_ == 0) return false;
    using namespace simd;
    alignas(16) float v[4] = {q.min.x, q.max.x, q.min.z, q.max.z};
    alignas(16) int32_t c[4];
    floorToInt(max(splat(-1e9f), min(splat(1e9f), load(v) * splat(inv_))), c);
    x0 = std::max(0, c[0] - gx0_);
    x1 = std::min(w_ - 1, c[1] - gx0_);
    z0 = std::max(0, c[2] - gz0_);
    z1 = std::min(h_ - 1, c[3] - gz0_);
    return x0 <= x1 && z0 <= z1;
  }

  static inline __attribute__((always_inline)) int overlapMask(const Block& bl, const BoxLanes& q) {
    using namespace simd;
    return mask(le(q.x0, load(bl.maxx)) & ge(q.x1, load(bl.minx)) & le(q.y0, load(bl.maxy)) &
                ge(q.y1, load(bl.miny)) & le(q.z0, load(bl.maxz)) & ge(q.z1, load(bl.minz)));
  }

  template <class H, class E>
  inline __attribute__((always_inline)) void rays(uint32_t k0, uint32_t k1, const RayLanes& L, const float& bestT,
                                                  uint32_t ignore, int skip, H& onHit, E& exact,
                                                  uint64_t& narrow) const {
    using namespace simd;
    for (uint32_t k = k0; k < k1; ++k) {
      const Block& bl = blocks_[k];
      int m = overlapMask(bl, L.seg);
      if (!m) continue;
      const int f = lanes_[k];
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
                mask(andNot(andNot(ge(tmax, tmin), lt(tmin, splat(0.f))), gt(tmin, L.maxd)) & le(tmin, splat(bestT)));
      if (hit) {
        alignas(16) float ts[4];
        store(ts, tmin);
        do {
          int l = Grid::lowestBit(hit);
          hit &= hit - 1;
          if (bl.slot[l] == ignore) continue;
          ++narrow;
          onHit(bl.slot[l], ts[l]);
        } while (hit);
      }
      for (int e = ex; e; e &= e - 1) {
        int l = Grid::lowestBit(e);
        if (bl.slot[l] == ignore) continue;
        ++narrow;
        exact(bl.slot[l]);
      }
    }
  }

  float cell_ = 4.f, inv_ = 0.25f;
  int gx0_ = 0, gz0_ = 0, w_ = 0, h_ = 0;
  std::vector<uint32_t> start_{0}, mid_, count_;  // cell k: blocks start_[k]..start_[k+1], moving from mid_[k]
  std::vector<Block> blocks_;
  std::vector<uint16_t> lanes_;
  std::vector<CellRect> rects_;
};

}  // namespace pc
