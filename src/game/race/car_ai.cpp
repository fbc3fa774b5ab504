#include "game/race/car_ai.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/physics.h"
#include "engine/simd4.h"

#include "game/race/character_ai.h"
#include "game/race/game_play.h"
#include "game/shell/game_manager.h"
#include "game/shell/game_tags.h"

namespace game {

float CarAI::speedFor(const Tuning& tuning, int mode, bool multiplayer, pc::Random& random) {
  if (multiplayer) return tuning.multiplayerSpeed;
  if (mode < 0 || mode > 2) mode = 0;
  return random.range(tuning.speedMin[mode], tuning.speedMax[mode]);
}

void CarAI::awake() {
  ownCollider_ = gameObject()->getComponent<pc::Collider>();
  if (ownCollider_ && ownCollider_->shape() == pc::Collider::Shape::Box) {
    const pc::Vec3& size = static_cast<pc::BoxCollider*>(ownCollider_)->size;
    halfLength_ = size.x / 2;
    halfDepth_ = size.z / 2;
  }
  if (!audioSource) audioSource = gameObject()->getComponent<pc::AudioSource>();
  tempRandom = engine().random().range(0, 4);
  if (audioSource && (tempRandom == 1 || tempRandom == 3)) audioSource->setEnabled(false);
  if (audioSource && GameManager::instance && !GameManager::instance->isSoundAllow) audioSource->setVolume(0);
}

void CarAI::start() {
  bool multiplayer = GameManager::instance && GameManager::instance->isMultiplayerGame;
  int mode = GamePlay::instance ? static_cast<int>(GamePlay::instance->gameMode) : 0;
  carSpeed = speedFor(tuning, mode, multiplayer, engine().random());
  // The end point is only a position; no marker object is needed for it.
  pc::Vec3 end =
      transform().position() + pc::Vec3{carSide == CarSide::right ? tuning.endDistance : -tuning.endDistance, 0, 0};
  if (audioSource && audioSource->enabled() && audioSource->clip) audioSource->play();
  MoveOverSpeed(gameObject(), end, carSpeed);
}

// The cars of one engine on their way, driven in one pass at the end of every frame (its
// routine, which goes on while the game is not paused). A car that arrives is removed and
// leaves the pass at once; one that stops driving otherwise leaves a hole, swept out once the
// holes are many. Lives on an object of its own in the scene, made by the first car to set off.
class CarTraffic final : public pc::Behaviour {
 public:
  struct Entry {
    CarAI* car;  // null: a hole
    pc::Transform* moved;
    pc::Vec3 end;
    float speed;
    float arrival;
    bool endFiniteYZ;
  };

  static CarTraffic* find(pc::Engine& engine) {
    for (CarTraffic* t : all_)
      if (&t->engine() == &engine) return t;
    return nullptr;
  }
  static CarTraffic& of(pc::Engine& engine) {
    if (CarTraffic* t = find(engine)) return *t;
    pc::GameObject* obj = engine.createObject("CarTraffic");
    auto* t = obj->addComponent<CarTraffic>();
    all_.push_back(t);
    t->startCoroutine("MoveOverSpeed", t->drive());
    return *t;
  }

  void join(CarAI& car, const Entry& e) {
    car.trafficSlot_ = cars_.size();
    cars_.push_back(e);
  }
  void leave(CarAI& car) {
    cars_[car.trafficSlot_].car = nullptr;
    car.trafficSlot_ = CarAI::kNoSlot;
    ++holes_;
  }

  void onDestroy() override {
    for (Entry& e : cars_)
      if (e.car) e.car->trafficSlot_ = CarAI::kNoSlot;
    cars_.clear();
    all_.erase(std::find(all_.begin(), all_.end(), this));
  }
  std::string typeName() const override { return "CarTraffic"; }

  // One move of `e`'s object: false (and the object removed) once it has arrived.
  static inline __attribute__((always_inline)) bool move(pc::Engine& eng, const Entry& e, float dt) {
    pc::Transform& t = *e.moved;
    pc::Vec3 at = t.position();
    if (alongX(at, e)) {
      // The same sums as below, worked out for a way along x alone: the gap is (g, +0, +0), its
      // squared length g * g, its length |g| (the square root of a rounded square that is a
      // normal float is |g| again, as a walk over every float shows), its direction (±1, +0, +0).
      const float g = e.end.x - at.x, g2 = g * g;
      if (g2 >= std::numeric_limits<float>::min() && g2 <= std::numeric_limits<float>::max()) {
        if (g2 <= e.arrival * e.arrival) {
          eng.destroy(t.gameObject());
          return false;
        }
        const float step = e.speed * dt, len = std::abs(g);
        if (len <= step) {
          t.setPosition(e.end);
        } else {
          const float still = 0.f * step;  // (+0 / len) * step
          t.setPosition({at.x + (g > 0 ? step : -step), at.y + still, at.z + still});
        }
        return true;
      }
    }
    pc::Vec3 gap = e.end - at;
    if (gap.sqrLength() <= e.arrival * e.arrival) {
      eng.destroy(t.gameObject());
      return false;
    }
    t.setPosition(pc::moveTowards(at, e.end, e.speed * dt));
    return true;
  }

 private:
  pc::Routine drive() {
    for (;;) {
      co_await pc::waitForEndOfFrame();
      pc::Engine& eng = engine();
      const float dt = eng.time().deltaTime();
      // Index loop: nothing joins during the pass (cars set off from their start).
      const size_t n = cars_.size();
      for (size_t i = 0; i < n; ++i) {
        // The cars' objects lie all over the heap: the one a few entries on is asked for early.
        if (i + kAhead < n) prefetchPlace(cars_[i + kAhead].moved);
        Entry& e = cars_[i];
        if (e.car && !move(eng, e, dt)) leave(*e.car);
      }
      if (holes_ >= 16 && holes_ * 8 >= cars_.size()) sweep();
    }
  }
  static constexpr size_t kAhead = 6;
  static void prefetchPlace(const pc::Transform* t) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(t, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(t) + 64, 1);
#endif
  }
  // `at` the same as the entry's end in y and z bit for bit, the end finite there (so end - at
  // is +0 in y and z).
  static bool alongX(pc::Vec3 at, const Entry& e) {
    static_assert(offsetof(pc::Vec3, z) == offsetof(pc::Vec3, y) + 4);
    return e.endFiniteYZ && std::memcmp(&at.y, &e.end.y, 8) == 0;
  }
  void sweep() {
    size_t out = 0;
    for (Entry& e : cars_) {
      if (!e.car) continue;
      e.car->trafficSlot_ = out;
      cars_[out++] = e;
    }
    cars_.resize(out);
    holes_ = 0;
  }

  std::vector<Entry> cars_;
  size_t holes_ = 0;
  static std::vector<CarTraffic*> all_;  // one per engine that has had a car
};

std::vector<CarTraffic*> CarTraffic::all_;

void CarAI::MoveOverSpeed(pc::GameObject* objectToMove, pc::Vec3 end, float speed) {
  leaveTraffic();  // a new drive takes the place of the one under way
  CarTraffic::Entry e{this, &objectToMove->transform(), end, speed, tuning.arrival,
                      std::isfinite(end.y) && std::isfinite(end.z)};
  if (!CarTraffic::move(engine(), e, engine().time().deltaTime())) return;
  CarTraffic::of(engine()).join(*this, e);
}

void CarAI::leaveTraffic() {
  if (trafficSlot_ == kNoSlot) return;
  if (CarTraffic* t = CarTraffic::find(engine()))
    t->leave(*this);
  else
    trafficSlot_ = kNoSlot;
}

// Like a routine, the drive ends with the object's activity (not when only the car is switched off).
void CarAI::onDisable() {
  if (!gameObject()->activeInHierarchy()) leaveTraffic();
}

void CarAI::onDestroy() {
  leaveTraffic();
  if (sleepingIn_) sleepingIn_->forgetSleeper(this, sleepingIn_);
}

float CarAI::timeToReachNPCCharacter(pc::GameObject* tempNPC) {
  destinationDistance = pc::distance(transform().position(), tempNPC->transform().position());
  return destinationDistance / carSpeed;
}

void CarAI::lookAhead(pc::Vec3 origin, pc::Vec3 dir, pc::RaycastHit& hit) {
  hit = {};
  if (!engine().physics().raycast(origin, dir, hit, static_cast<float>(rayCastLength), ownCollider_)) return;
  pc::GameObject* obj = hit.gameObject();
  if (!obj->compareTag(GameTags::NPCCharacter)) return;
  auto* npc = obj->getComponent<CharacterAI>();
  if (!npc) return;
  tempNPCCharacterObject = obj;
  if (timeToReachNPCCharacter(obj) < npc->timeToReachDestination()) npc->wanderCharacter();
}

namespace {

// The part of [t0, t1] in which a point at d0 at time t0, moving at `rate`, lies within
// ±band; false when it never does.
inline bool inBand(float d0, float rate, float t0, float t1, float band, float& from, float& to) {
  if (rate == 0) {
    if (std::abs(d0) >= band) return false;
    from = t0;
    to = t1;
    return true;
  }
  float a = t0 + (-band - d0) / rate, b = t0 + (band - d0) / rate;
  if (a > b) std::swap(a, b);
  from = std::max(a, t0);
  to = std::min(b, t1);
  return from < to;
}

constexpr float kNeverF = 1e30f;
// The margin of the warning's quick rejections (see warnField).
constexpr float kFarSlack = 0.01f;

// When a chicken in band over [from, to] first meets a car passing over [passFrom, passTo].
float meets(bool in, float from, float to, float passFrom, float passTo) {
  if (!in || from >= passTo || to <= passFrom) return kNeverF;
  return std::max(from, passFrom);
}

}  // namespace

// The offline warning. Every live chicken near the band of z the car sweeps and up to
// tuning.lookAhead ahead of it is checked against the car's pass over its x, for two courses:
// walking on, and backing off now (out and back). What every car foresees is gathered on the
// chicken during a physics step and read in the next, so each car acts on what all of them
// see; a chicken backing off is foreseen from where and when it will walk on again. A
// chicken outside the band is told to back off
// - when walking on would take it into this car: at the band's edge always (its back-off leads
//   away from this car), further back wherever no car is foreseen to meet its back-off (it is
//   held where it is safe rather than caught in the next lane);
// - at the band's edge, when the band will not stay clear for clearSeconds after it has
//   crossed (a back-off asked by the next lane's car would lead back into this band, and a
//   chicken backing off hears no warning), as long as backing off from where it is is safe.
// A chicken already inside is told only when the car would meet it walking on and backing
// out is quicker. Where backing off is not foreseen safe but standing where it is is, the
// chicken is held instead until the car has passed; a returning chicken (it walks on as on a
// step) can only be held. The same look is taken by each road for its next car, before it
// appears at the strip's edge (RoadController::fixedUpdate; `car` is null then).
void CarAI::warnField(const GamePlay& director, const Tuning& tuning, const Pass& pass, CarAI* car) {
  const auto& field = director.liveAIByZ();
  if (field.empty()) return;
  const pc::Vec3 at = pass.at;
  const float dirX = pass.dirX, carSpeed = pass.speed;
  const uint64_t step = director.engine().time().fixedStepCount();
  const double now = director.engine().time().time();
  const float band = pass.halfDepth + tuning.chickenHalfSize + tuning.sideMargin;
  const float reachX = pass.halfLength + tuning.chickenHalfSize;
  const float length = pass.lookAhead;
  const float margin = tuning.passMargin + pass.slack;
  // The field is ordered by where the chickens stand; one backing off stands up to backOff
  // behind the point it walks on from.
  const float zLow = at.z - band - tuning.backOff;
  const float zHigh = at.z + band + tuning.watchBehind + tuning.backOff;
  // Each chicken in reach is looked at on its own, in the field's order (see below).
  auto look = [&](const GamePlay::LiveAI& e) {
    if (e.speed <= 0) return;
    // A chicken backing off is foreseen from where and when it will walk on again.
    const bool wandering = e.wandering;
    const float resume = e.resume;
    float ahead = (e.walkX - at.x) * dirX;  // along the car's way
    if (ahead < -reachX || ahead - reachX > length) return;
    const float passFrom = (ahead - reachX) / carSpeed - margin - resume;
    const float passTo = (ahead + reachX) / carSpeed + margin - resume;
    if (passTo <= 0) return;
    const float dz = e.walkZ - at.z;  // the chicken walks towards -z
    const float u = e.speed;
    // Still behind the band once the car has passed, whether it walks on or backs off (which
    // leads away from the band): nothing to foresee or tell. Tested with a slack well above the
    // rounding of the sums below, so that only chickens they would pass over are passed over.
    if (dz >= band + kFarSlack && dz - band >= u * passTo * (1 + kFarSlack) + kFarSlack) return;
    // Behind the band, not at its edge yet, and across it before the car comes: the same.
    if (dz >= band + kFarSlack && dz + band <= u * passFrom * (1 - kFarSlack) - kFarSlack &&
        dz - band >= u * tuning.warnLead * (1 + kFarSlack) + kFarSlack)
      return;
    const float backSpeed = u * tuning.backOffSpeedFactor;
    const float backTime = tuning.backOff / backSpeed, returnTime = tuning.backOff / u;
    const float wanderTime = backTime + returnTime;
    // Already across the band, and back on its way before the car comes: the same.
    if (dz + band < 0 && passFrom >= wanderTime) return;
    float f, t;
    // Walking on.
    bool walkIn = inBand(dz, -u, 0, kNeverF, band, f, t);
    float enters = walkIn ? f : kNeverF, leaves = walkIn ? t : kNeverF;
    float walkHit = meets(walkIn, enters, leaves, passFrom, passTo);
    // Backing off now: out to backOff behind, then back.
    bool backIn = inBand(dz, backSpeed, 0, backTime, band, f, t);
    float backHit = meets(backIn, f, t, passFrom, passTo);
    bool returnIn = inBand(dz + tuning.backOff, -u, backTime, wanderTime, band, f, t);
    backHit = std::min(backHit, meets(returnIn, f, t, passFrom, passTo));
    CharacterAI* npc = e.ai;
    CharacterAI::Foresight seen = npc->foresightSeen(step);
    CharacterAI::Foresight& gather = npc->foresightToGather(step);
    if (walkHit < kNeverF) gather.addWalkHit(now + resume + walkHit, at.z);
    if (backHit < kNeverF) gather.backOffHit = std::min(gather.backOffHit, now + resume + backHit);
    if (wandering) return;  // it does not hear a warning now
    // Standing where it is (a held chicken stands at e.z, e.x until it walks on).
    const float standAhead = (e.x - at.x) * dirX;
    const float standFrom = (standAhead - reachX) / carSpeed - margin;
    const float standTo = (standAhead + reachX) / carSpeed + margin;
    if (standTo > 0 && std::abs(e.z - at.z) < band)
      gather.standHit = std::min(gather.standHit, now + std::max(0.f, standFrom));

    // What it is told: to back off (the chicken's own answer to a warning), or, where its way
    // back or its return would meet a car, to stand where it is until this car has passed (a
    // returning chicken can only be held).
    enum class Tell { nothing, backOff, hold } tell = Tell::nothing;
    const bool returning = npc->isWandering;
    const double passed = now + resume + passTo;
    const bool standSafe = seen.standHit >= passed;
    if (dz >= band) {
      bool backOffSafe = !returning && seen.backOffHit >= now + wanderTime + tuning.passMargin;
      bool atEdge = enters <= tuning.warnLead;
      bool needed = false;
      if (walkHit < kNeverF) {
        // At the band's edge it must stop; further back it is held wherever backing off is
        // foreseen safe.
        needed = atEdge || backOffSafe;
      } else if (atEdge) {
        // It may have to back off into this band from the next one: held at the edge while
        // the band will not stay clear that long.
        needed = meets(true, enters, leaves + tuning.clearSeconds, passFrom, passTo) < kNeverF;
        if (needed && !backOffSafe && !standSafe) needed = false;
      }
      if (needed) tell = backOffSafe ? Tell::backOff : standSafe || returning ? Tell::hold : Tell::backOff;
    } else if (dz > -band && !returning) {
      float backOut = (band - dz) / backSpeed;
      if (walkHit < kNeverF && backOut < leaves) tell = Tell::backOff;
    }
    // A car before this one in the step may have warned it already (or killed it).
    if (tell == Tell::nothing || npc->isDead) return;
    if (tell == Tell::hold) {
      npc->holdUntil(passed);
      return;
    }
    if (npc->isWandering || npc->held()) return;
    if (car) {
      car->tempNPCCharacterObject = npc->gameObject();
      car->timeToReachNPCCharacter(car->tempNPCCharacterObject);
    }
    npc->wanderCharacter();
  };
  // Four at a time first: the same sums as the look's first rejections (a chicken standing
  // still, out of reach along x, passed already, still behind the band once the car has
  // passed or across it before the car comes), so that only the chickens the look would not
  // pass over at once are looked at.
  using namespace pc::simd;
  const GamePlay::LiveAIColumns& col = director.liveAIColumns();
  const size_t count = field.size();
  size_t i = static_cast<size_t>(std::lower_bound(col.z.begin(), col.z.begin() + static_cast<long>(count), zLow) -
                                 col.z.begin());
  const F4 atX = splat(at.x), atZ = splat(at.z), dir = splat(dirX), reach = splat(reachX), negReach = splat(-reachX);
  const F4 look4 = splat(length), speed4 = splat(carSpeed), margin4 = splat(margin), zero = splat(0.f);
  const F4 band4 = splat(band), farBand = splat(band + kFarSlack), farScale = splat(1 + kFarSlack),
           farSlack = splat(kFarSlack), zTop = splat(zHigh), nearScale = splat(1 - kFarSlack),
           lead4 = splat(tuning.warnLead);
  for (; i < count; i += 4) {
    // The look ends at the first chicken beyond zHigh (the padding is beyond every z).
    const int within = mask(le(load(&col.z[i]), zTop));
    const int run = within == 0xF ? 0xF : (within & ~(within + 1));  // the lanes before the first beyond
    const F4 u = load(&col.speed[i]);
    const F4 ahead = (load(&col.walkX[i]) - atX) * dir;
    // Out of reach along x or standing still, each of them (the most common case): no more sums.
    const int near = run & ~mask(le(u, zero) | lt(ahead, negReach) | gt(ahead - reach, look4));
    if (!near) {
      if (run != 0xF) break;
      continue;
    }
    const F4 passTo = (ahead + reach) / speed4 + margin4 - load(&col.resume[i]);
    const F4 dz = load(&col.walkZ[i]) - atZ;
    const F4 passFrom = (ahead - reach) / speed4 - margin4 - load(&col.resume[i]);
    const F4 behind = ge(dz, farBand);
    const F4 out = le(passTo, zero) | (behind & ge(dz - band4, u * passTo * farScale + farSlack)) |
                   (behind & le(dz + band4, u * passFrom * nearScale - farSlack) &
                    ge(dz - band4, u * lead4 * farScale + farSlack));
    for (int m = near & ~mask(out); m; m &= m - 1) look(field[i + static_cast<size_t>(__builtin_ctz(m))]);
    if (run != 0xF) break;
  }
}

void CarAI::fixedUpdate() {
  if (carSpeed <= 0) return;
  pc::Vec3 p = transform().position();
  if (GamePlay::instance) {
    // Offline: the look-ahead over the director's field, skipped while no live chicken is
    // near enough along z to be looked at.
    float reach = halfDepth_ + tuning.chickenHalfSize + tuning.sideMargin + tuning.backOff + tuning.watchBehind + 1.f;
    if (!GamePlay::instance->liveAIWithin(p.z, reach)) {
      GamePlay::instance->sleepUntilFieldNear(this, sleepingIn_, p.z, p.z, reach);
      return;
    }
    pc::Vec3 dir = transform().rotation() * pc::Vec3::left();
    warnField(*GamePlay::instance, tuning,
              {p, dir.x < 0 ? -1.f : 1.f, carSpeed, halfLength_, halfDepth_, tuning.lookAhead, 0.f}, this);
    return;
  }
  pc::Vec3 dir = transform().rotation() * pc::Vec3::left();
  // Online: the three first-hit rays.
  lookAhead(p, dir, hit1);
  lookAhead(p - pc::Vec3{0, 0, tuning.rayOffsetZ}, dir, hit2);
  lookAhead(p + pc::Vec3{0, 0, tuning.rayOffsetZ}, dir, hit3);
}

void CarAI::onTriggerEnter(pc::Collider& other) {
  pc::GameObject* obj = other.gameObject();
  if (obj->compareTag(GameTags::characterAI)) {
    if (auto* parent = obj->transform().parent())
      if (auto* npc = parent->gameObject()->getComponent<CharacterAI>()) npc->deathByCar();
  }
  // Each car of a touching pair removes itself: the engine reports the contact to both sides.
  if (obj->compareTag(GameTags::car)) engine().destroy(gameObject());
}

}  // namespace game
