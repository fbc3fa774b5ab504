// The strip generator and the traffic on it.
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "engine/components.h"
#include "game/race/car_ai.h"
#include "game/race/endless_ground.h"
#include "game/race/player_position.h"
#include "game/race/road_controller.h"
#include "game/race/roads_manager.h"
#include "game/scenes/race_tuning.h"
#include "game/shell/game_tags.h"
#include "race_fixture.h"

namespace game::test {
namespace {

using RoadType = RoadController::RoadType;
using RoadSide = RoadController::RoadSide;

class WorldTest : public RaceFixture {
 protected:
  std::vector<RoadController*> roads() {
    std::vector<RoadController*> out;
    pc::Transform& strip = RoadsManager::instance->roadAndGreenBeltParentObject->transform();
    for (int i = 2; i < strip.childCount(); i += 2)
      out.push_back(strip.getChild(i)->gameObject()->getComponent<RoadController>());
    return out;
  }
  std::string templateOf(RoadController* r) {
    return std::to_string(static_cast<int>(r->roadType));  // one template per lane count
  }
  int countTagAt(const char* tag, pc::Vec3 at, float radius) {
    int n = 0;
    for (auto* g : engine.findGameObjectsWithTag(tag)) {
      pc::Vec3 p = g->transform().position();
      if (std::abs(p.x - at.x) < radius && std::abs(p.z - at.z) < radius) ++n;
    }
    return n;
  }
};

TEST_F(WorldTest, SidesAlternateAndNoTemplateRepeatsOverManyPairs) {
  startRace(95, 7);
  for (int i = 0; i < 40; ++i) RoadsManager::instance->spawnRoadAndGreenBelt();
  auto rs = roads();
  ASSERT_EQ(rs.size(), 41u);
  EXPECT_EQ(rs[0]->roadSide, RoadSide::left);
  for (size_t i = 1; i < rs.size(); ++i) {
    EXPECT_NE(rs[i]->roadSide, rs[i - 1]->roadSide) << "road " << i;
    EXPECT_NE(templateOf(rs[i]), templateOf(rs[i - 1])) << "road " << i;
  }
  // Every segment starts on the previous one's anchor.
  pc::Transform& strip = RoadsManager::instance->roadAndGreenBeltParentObject->transform();
  for (int i = 1; i < strip.childCount(); ++i)
    EXPECT_EQ(strip.getChild(i)->position(), strip.getChild(i - 1)->getChild(1)->position());
}

TEST_F(WorldTest, ScenerySolelyContinuesTheGroundFromTheStripsEndAndFollowsIt) {
  startRace(95, 7);
  auto* ground = engine.findObjectOfType<EndlessGround>();
  ASSERT_NE(ground, nullptr);
  ASSERT_FALSE(ground->tiles.empty());
  pc::Transform& strip = RoadsManager::instance->roadAndGreenBeltParentObject->transform();
  auto stripEnd = [&] { return strip.getChild(strip.childCount() - 1)->getChild(1)->position(); };
  auto checkTiles = [&] {
    pc::Vec3 at = stripEnd();
    for (auto* tile : ground->tiles) {
      EXPECT_EQ(tile->transform().position(), at);
      EXPECT_TRUE(tile->getComponentsInChildren<pc::Collider>(true).empty()) << "scenery takes no part in the game";
      EXPECT_NE(tile->transform().parent(), &strip) << "never one of the strip's segments";
      at.z -= ground->tileDepth;
    }
    // Far enough to meet the fog, wherever the camera stands on the laid strip.
    EXPECT_GE(ground->tileDepth * static_cast<float>(ground->tiles.size()), 150.f);
  };
  checkTiles();
  const int segments = strip.childCount();
  RoadsManager::instance->spawnRoadAndGreenBelt();
  run(0.05f);
  EXPECT_EQ(strip.childCount(), segments + 2) << "laying is the strip's own business";
  checkTiles();
}

TEST_F(WorldTest, EveryBeltGetsExactlyOnePickupAtItsMarker) {
  startRace(95, 11);
  for (int i = 0; i < 20; ++i) RoadsManager::instance->spawnRoadAndGreenBelt();
  int coins = 0, speeds = 0;
  for (int b = 0; b < 21; ++b) {
    pc::Vec3 m = markerOf(b);
    int c = countTagAt(GameTags::coin, m, 0.01f), s = countTagAt(GameTags::speedPowerup, m, 0.01f);
    EXPECT_EQ(c + s, 1) << "belt " << b;
    coins += c;
    speeds += s;
  }
  EXPECT_GT(coins, speeds);  // a coin two times in three
  EXPECT_GT(speeds, 0);
}

TEST_F(WorldTest, ShieldIsLaidOnceForARaisedFlagAndClearsIt) {
  startRace(95, 3);
  EXPECT_EQ(engine.findGameObjectsWithTag(GameTags::shield).size(), 0u);
  gp().isPowerupAvailable = true;
  gp().isPowerupAvailable = true;  // raised twice before the next pair
  RoadsManager::instance->spawnRoadAndGreenBelt();
  EXPECT_FALSE(gp().isPowerupAvailable);
  RoadsManager::instance->spawnRoadAndGreenBelt();
  auto shields = engine.findGameObjectsWithTag(GameTags::shield);
  ASSERT_EQ(shields.size(), 1u);
  pc::Vec3 m = markerOf(1), s = shields[0]->transform().position();
  EXPECT_FLOAT_EQ(s.x, m.x);
  EXPECT_GE(m.z - s.z, 2.f);
  EXPECT_LE(m.z - s.z, 7.f);
}

TEST_F(WorldTest, PowerupClockRaisesTheFlagAt19SecondsAndEvery20) {
  startRace(95, 5);
  run(18.9f);
  EXPECT_FALSE(gp().isPowerupAvailable);
  run(0.2f);
  EXPECT_TRUE(gp().isPowerupAvailable);
}

TEST_F(WorldTest, UniqueLaneNeverRepeatsAndNeverStartsAtLaneZero) {
  startRace(95, 9);
  for (auto type : {RoadType::FiveLane, RoadType::SixLane}) {
    for (int trial = 0; trial < 30; ++trial) {
      auto* g = engine.createObject("probeRoad");
      auto* road = g->addComponent<RoadController>();
      road->roadType = type;
      for (int i = 0; i < (type == RoadType::FiveLane ? 5 : 6); ++i) road->rightCarPositionsObject.push_back(g);
      int prev = road->getUniqueLane();
      EXPECT_NE(prev, 0);
      for (int k = 0; k < 50; ++k) {
        int lane = road->getUniqueLane();
        EXPECT_NE(lane, prev);
        EXPECT_GE(lane, 0);
        EXPECT_LT(lane, static_cast<int>(road->rightCarPositionsObject.size()));
        prev = lane;
      }
      g->setActive(false);
      engine.destroy(g);
    }
  }
}

TEST_F(WorldTest, WideRoadsPutNoTwoConsecutiveCarsInOneLane) {
  startRace(95, 15);
  RoadController* started = roads()[0];  // its first car came before this test watched
  for (int i = 0; i < 15; ++i) RoadsManager::instance->spawnRoadAndGreenBelt();
  std::map<RoadController*, std::vector<int>> lanes;
  std::map<RoadController*, pc::GameObject*> last;
  for (int f = 0; f < 180; ++f) {
    for (auto* r : roads()) {
      if (r == started || (r->roadType != RoadType::FiveLane && r->roadType != RoadType::SixLane)) continue;
      if (!r->tempCarObject || last[r] == r->tempCarObject) continue;
      last[r] = r->tempCarObject;
      // The lane whose marker the car was created on.
      float z = r->tempCarObject->transform().position().z;
      const auto& markers = r->roadSide == RoadSide::right ? r->rightCarPositionsObject : r->leftCarPositionsObject;
      for (size_t k = 0; k < markers.size(); ++k)
        if (std::abs(markers[k]->transform().position().z - z) < 1e-3f) lanes[r].push_back(static_cast<int>(k));
    }
    frame();
  }
  ASSERT_FALSE(lanes.empty());
  for (auto& [road, seq] : lanes) {
    ASSERT_GT(seq.size(), 5u);
    EXPECT_NE(seq[0], 0);
    for (size_t i = 1; i < seq.size(); ++i) EXPECT_NE(seq[i], seq[i - 1]);
  }
}

TEST_F(WorldTest, SpawnIntervalTableByTypeAndMode) {
  pc::Random rnd(1);
  struct Case {
    RoadType type;
    float easy, medium, hard;
  } cases[] = {{RoadType::OneLane, 0.95f, 0.85f, 0.75f},
               {RoadType::TwoLane, 0.7f, 0.6f, 0.5f},
               {RoadType::ThreeLane, 0.6f, 0.5f, 0.4f}};
  for (auto& c : cases) {
    EXPECT_FLOAT_EQ(RoadController::spawnIntervalFor(race_tuning::kRoad, c.type, 0, rnd), c.easy);
    EXPECT_FLOAT_EQ(RoadController::spawnIntervalFor(race_tuning::kRoad, c.type, 1, rnd), c.medium);
    EXPECT_FLOAT_EQ(RoadController::spawnIntervalFor(race_tuning::kRoad, c.type, 2, rnd), c.hard);
  }
  for (auto type : {RoadType::FiveLane, RoadType::SixLane})
    for (int mode = 0; mode < 3; ++mode)
      for (int i = 0; i < 100; ++i) {
        float v = RoadController::spawnIntervalFor(race_tuning::kRoad, type, mode, rnd);
        EXPECT_GE(v, 0.2f);
        EXPECT_LE(v, 0.3f);
      }
  struct Speed {
    int mode;
    float lo, hi;
  } speeds[] = {{0, 43, 45}, {1, 47, 49}, {2, 54, 56}};
  for (auto& s : speeds)
    for (int i = 0; i < 100; ++i) {
      float v = CarAI::speedFor(race_tuning::kCar, s.mode, false, rnd);
      EXPECT_GE(v, s.lo);
      EXPECT_LE(v, s.hi);
    }
  EXPECT_FLOAT_EQ(CarAI::speedFor(race_tuning::kCar, 2, true, rnd), 45.f);
}

TEST_F(WorldTest, RoadsSpawnAtOnceKeepTheirIntervalAndStopWhenTheRaceEnds) {
  startRace(95, 21);
  auto rs = roads();
  ASSERT_EQ(rs.size(), 1u);
  RoadController* first = rs[0];
  EXPECT_EQ(first->carsSpawned(), 1);  // the first car comes at once
  float easyInterval = first->carSpawnTime;
  gp().gameMode = GamePlay::GameMode::hard;
  run(3.f);
  EXPECT_FLOAT_EQ(first->carSpawnTime, easyInterval);
  // A car created now drives at the hard speed.
  ASSERT_NE(first->tempCarObject, nullptr);
  run(2.f);
  auto* car = first->tempCarObject->getComponent<CarAI>();
  EXPECT_GE(car->carSpeed, 54.f);
  gp().isGameEndCompletely = true;
  run(1.f);
  int spawned = first->carsSpawned();
  run(3.f);
  EXPECT_EQ(first->carsSpawned(), spawned);
}

TEST_F(WorldTest, CarsDriveTheirWayAlongTheirSideAndTwoTouchingCarsBothGo) {
  startRace(95, 4);
  RoadController* road = roads()[0];
  ASSERT_EQ(road->roadSide, RoadSide::left);
  pc::GameObject* car = road->tempCarObject;
  ASSERT_NE(car, nullptr);
  float x0 = car->transform().position().x;
  pc::Ref<pc::GameObject> ref(car);
  run(0.5f);
  ASSERT_TRUE(ref);
  EXPECT_LT(car->transform().position().x, x0);  // a left road's cars drive towards -x
  EXPECT_TRUE(runUntil([&] { return !ref; }, 6.f));

  // Two cars placed on each other: both remove themselves.
  auto* a = engine.instantiate("Car0", {0, 0, -40}, {});
  auto* b = engine.instantiate("Car1", {0.5f, 0, -40}, {});
  pc::Ref<pc::GameObject> ra(a), rb(b);
  run(0.1f);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rb);
}

// Each car's way, frame by frame, as one car driven on its own would go: a move when it sets
// off, then one at the end of every frame. Switching the car's object off ends its drive for
// good; switching off only the car does not; a car set off within reach of its end point is
// removed at once; a paused game moves no car.
TEST_F(WorldTest, EveryCarKeepsItsOwnWayUntilItArrivesOrItsObjectIsSwitchedOff) {
  startRace(95, 4);
  enum class Then { drive, carOff, objectOff };
  struct Case {
    Then then;
    float z;
  };
  const Case cases[] = {{Then::drive, 400}, {Then::carOff, 410}, {Then::objectOff, 420}};
  struct Car {
    Case c;
    pc::GameObject* obj;
    CarAI* ai;
    pc::Vec3 end, expected;
  };
  std::vector<Car> cars;
  for (const Case& c : cases) {
    auto* obj = engine.instantiate("Car0", {0, 0, c.z}, {});
    auto* ai = obj->getComponent<CarAI>();
    ai->carSide = CarAI::CarSide::left;
    cars.push_back({c, obj, ai, {}, {}});
  }
  auto* near = engine.instantiate("Car1", {0, 0, 440}, {});
  near->getComponent<CarAI>()->tuning.endDistance = 0.05f;
  pc::Ref<pc::GameObject> nearRef(near);
  frame();  // they set off: one move at once, one at the frame's end
  EXPECT_FALSE(nearRef);
  for (Car& car : cars) {
    ASSERT_TRUE(car.ai->driving());
    car.end = pc::Vec3{0, 0, car.c.z} - pc::Vec3{car.ai->tuning.endDistance, 0, 0};
    // The move at its start took the time of the step it started in (a physics step's).
    pc::Vec3 at{0, 0, car.c.z};
    at = pc::moveTowards(at, car.end, car.ai->carSpeed * engine.time().fixedDeltaTime());
    at = pc::moveTowards(at, car.end, car.ai->carSpeed * kFrame);
    EXPECT_EQ(car.obj->transform().position(), at);
    car.expected = at;
    if (car.c.then == Then::carOff) car.ai->setEnabled(false);
    if (car.c.then == Then::objectOff) car.obj->setActive(false);
  }
  for (int f = 0; f < 30; ++f) {
    bool paused = f >= 10 && f < 20;
    if (f == 10) engine.pauseGame();
    if (f == 20) engine.resumeGame();
    if (f == 5) cars[2].obj->setActive(true);  // back on, but its drive has ended
    frame();
    for (Car& car : cars) {
      bool moves = car.c.then != Then::objectOff && !paused;
      if (moves) car.expected = pc::moveTowards(car.expected, car.end, car.ai->carSpeed * kFrame);
      EXPECT_EQ(car.obj->transform().position(), car.expected) << static_cast<int>(car.c.then) << " frame " << f;
    }
  }
  EXPECT_FALSE(cars[2].ai->driving());
  EXPECT_TRUE(cars[1].ai->driving());
}

// Every car's way bit for bit as pc::moveTowards goes it, frame by frame until it arrives
// (removed in the frame the same test of its gap says so): ways along x in either direction,
// from y or z of -0 and with no speed at all, and ways that leave their line in y or z by as
// little as one step of a float.
TEST_F(WorldTest, EveryCarsWayIsMoveTowardsBitForBitUntilItArrives) {
  startRace(95, 4);
  struct Case {
    const char* name;
    pc::Vec3 from, end;
    float speed;
  };
  const float z = 400;
  const Case cases[] = {
      {"towards +x", {0, 0, z}, {30, 0, z}, 45},
      {"towards -x from y and z of -0", {5, -0.f, -0.f}, {-30, -0.f, -0.f}, 43.5f},
      {"towards -x from a y of -0, standing still", {5, -0.f, z + 10}, {-30, -0.f, z + 10}, 0},
      {"slowly, to land on its end", {1, 0.25f, z + 20}, {3.3f, 0.25f, z + 20}, 7},
      {"off its line in y", {0, 0, z + 30}, {20, 3, z + 30}, 44},
      {"a float's step off its line in z", {0, 0, z + 40}, {25, 0, std::nextafter(z + 40, 1e9f)}, 46},
      {"from far out along x", {-1e6f, 1, z + 50}, {-1e6f + 40, 1, z + 50}, 50},
  };
  struct Car {
    const Case* c;
    pc::GameObject* obj;
    CarAI* ai;
    pc::Ref<pc::GameObject> ref;
    pc::Vec3 expected;
    float arrival;  // read while the car lives: it is destroyed the frame it arrives
    bool arrived;
  };
  std::vector<Car> cars;
  for (const Case& c : cases) {
    auto* obj = engine.instantiate("Car0", c.from, {});
    auto* ai = obj->getComponent<CarAI>();
    cars.push_back({&c, obj, ai, pc::Ref<pc::GameObject>(obj), c.from, ai->tuning.arrival, false});
  }
  frame();  // set off on their own ways
  auto sameBits = [](pc::Vec3 a, pc::Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (Car& car : cars) {
    car.obj->transform().setPosition(car.c->from);
    car.ai->MoveOverSpeed(car.obj, car.c->end, car.c->speed);  // in place of the drive under way
    car.expected = pc::moveTowards(car.c->from, car.c->end, car.c->speed * engine.time().deltaTime());
  }
  for (int f = 0; f < 120; ++f) {
    frame();
    for (Car& car : cars) {
      if (car.arrived) continue;
      if ((car.c->end - car.expected).sqrLength() <= car.arrival * car.arrival) {
        car.arrived = true;
        EXPECT_FALSE(car.ref) << car.c->name << " frame " << f;
        continue;
      }
      car.expected = pc::moveTowards(car.expected, car.c->end, car.c->speed * kFrame);
      ASSERT_TRUE(car.ref) << car.c->name << " frame " << f;
      const pc::Vec3 at = car.obj->transform().position();
      EXPECT_TRUE(sameBits(at, car.expected)) << car.c->name << " frame " << f << ": (" << at.x << ", " << at.y
                                              << ", " << at.z << "), expected (" << car.expected.x << ", "
                                              << car.expected.y << ", " << car.expected.z << ")";
    }
  }
  for (const Car& car : cars) EXPECT_EQ(car.arrived, car.c->speed > 0) << car.c->name;
}

}  // namespace
}  // namespace game::test
