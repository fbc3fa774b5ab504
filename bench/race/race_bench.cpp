// Full offline races, headless (three by default, the median reported): 97 AI chickens, the player holding the screen
// across 40 roads, every road spawning cars until the race ends. Prints game seconds simulated per wall second, the
// mean and worst cost of a physics step (the fixed-step work: the cars' look-ahead rays and the physics world step),
// and the cost of one ranking poll over 98 entries.
//
// The player's chicken keeps a shield up the whole way (re-armed after each car it destroys),
// so the run always reaches its 40th road; every other part of the race runs as in play.
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/engine.h"
#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
#include "game/race/game_play.h"
#include "game/race/player.h"
#include "game/race/roads_manager.h"
#include "game/scenes/menu_services.h"
#include "game/scenes/race_probes.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Brackets each fixed step: its fixedUpdate runs first of all behaviours, its routine resumes
// first after the physics world has stepped.
class StepTimer final : public pc::Behaviour {
 public:
  std::vector<double> costs;
  void start() override { startCoroutine("afterStep", afterStep()); }
  void fixedUpdate() override { begin_ = Clock::now(); }
  pc::Routine afterStep() {
    for (;;) {
      co_await pc::waitForFixedUpdate();
      costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin_).count());
    }
  }

 private:
  Clock::time_point begin_;
};

struct RaceRun {
  double game = 0, wall = 0;
  std::vector<double> stepCosts;
  size_t maxCars = 0;
  uint64_t frames = 0;
  int roads = 0, laid = 0, entries = 0, place = 0;
  double pollUs = 0;
  // The AI field's survival: chickens alive at 5, 10, 20 and 30 s of race, deaths by cause.
  int aiCount = 0;
  int aliveAt[4] = {};
  int deaths[6] = {};             // indexed by CharacterAI::DeathCause
  std::vector<float> aiDistance;  // each chicken's distance from its start when the race ended
  uint64_t stateHash = 0;         // of the race state every 10 game seconds and at the end
};

constexpr double kSurvivalMarks[4] = {5, 10, 20, 30};

// FNV-1a, folded over successive state dumps: two runs agree only when every dump agrees.
uint64_t foldHash(uint64_t h, const std::string& s) {
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  return h;
}

RaceRun runRace(int roadsToCross, uint32_t seed, bool measurePoll) {
  RaceRun out;
  pc::Engine engine;
  engine.random().setSeed(seed);
  auto* timerObj = engine.createObject("StepTimer");
  timerObj->dontDestroyOnLoad();
  auto* timer = timerObj->addComponent<StepTimer>();
  game::registerScenes(engine);
  engine.suspendAwake();
  game::buildGameWideObjects(engine);
  game::buildGameWideServices(engine);
  engine.resumeAwake();
  game::GameManager::instance->totalPlayers = 98;
  engine.loadSceneNow(1);

  const float dt = 1.0f / 60.0f;
  auto& gp = *game::GamePlay::instance;
  const double raceStart = engine.time().time();
  auto t0 = Clock::now();
  Clock::duration sampling{};
  double endAt = -1;
  out.stateHash = 14695981039346656037ull;
  for (;;) {
    if (!gp.issGameOver) gp.isUsingShieldPowerup = true;
    bool hold = gp.roadCrossed < roadsToCross && !gp.issGameOver;
    engine.input().setPointer(hold, {540, 1400});
    engine.frame(dt);
    ++out.frames;
    if (out.frames % 60 == 0) {  // a scene-wide search: kept out of the measured time
      auto s0 = Clock::now();
      out.maxCars = std::max(out.maxCars, engine.findObjectsOfType<game::CarAI>().size());
      if (out.frames % 600 == 0) out.stateHash = foldHash(out.stateHash, game::raceStateDump(engine));
      sampling += Clock::now() - s0;
    }
    // Once the results are up no road spawns any more; let the last cars finish their way.
    if (gp.isGameEndCompletely && endAt < 0) endAt = engine.time().time() + 5.0;
    if (endAt >= 0 && engine.time().time() >= endAt) break;
    if (engine.time().time() > 600) {
      std::fprintf(stderr, "race did not end\n");
      std::exit(1);
    }
  }
  out.wall = std::chrono::duration<double>(Clock::now() - t0 - sampling).count();
  for (auto* ai : engine.findObjectsOfType<game::CharacterAI>()) {
    ++out.aiCount;
    double died = ai->deathTime();
    for (int m = 0; m < 4; ++m)
      if (died < 0 || died - raceStart >= kSurvivalMarks[m]) ++out.aliveAt[m];
    ++out.deaths[static_cast<int>(ai->deathCause())];
    out.aiDistance.push_back(ai->distanceAfterDeath());
  }
  out.game = engine.time().time();
  out.stateHash = foldHash(out.stateHash, game::raceStateDump(engine));
  out.stepCosts = timer->costs;
  out.roads = gp.roadCrossed;
  out.laid = game::RoadsManager::instance->roadsLaid();
  out.entries = static_cast<int>(gp.charactersList.size());
  out.place = gp.place();
  if (measurePoll) {
    // One ranking poll over the field with the player's record added (98 entries).
    const int polls = 200000;
    auto r0 = Clock::now();
    for (int i = 0; i < polls; ++i) gp.showPlayerPosition();
    out.pollUs = std::chrono::duration<double, std::micro>(Clock::now() - r0).count() / polls;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int roadsToCross = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<RaceRun> all;
  for (int i = 0; i < runs; ++i) all.push_back(runRace(roadsToCross, 20261223u + static_cast<uint32_t>(i), i == 0));

  std::vector<double> speedups, costs;
  double worst = 0;
  for (auto& r : all) {
    speedups.push_back(r.game / r.wall);
    for (double c : r.stepCosts) {
      costs.push_back(c);
      worst = std::max(worst, c);
    }
    std::printf(
        "race: %d roads crossed, %d laid, %d entries ranked, place %d; %.1f game s in %.3f wall s "
        "(%llu frames of 1/60 s, %zu physics steps, at most %zu cars alive), state %016llx\n",
        r.roads, r.laid, r.entries, r.place, r.game, r.wall, static_cast<unsigned long long>(r.frames),
        r.stepCosts.size(), r.maxCars, static_cast<unsigned long long>(r.stateHash));
  }
  std::sort(speedups.begin(), speedups.end());
  std::sort(costs.begin(), costs.end());
  double sum = 0;
  for (double c : costs) sum += c;
  double mean = costs.empty() ? 0 : sum / static_cast<double>(costs.size());
  double p99 = costs.empty() ? 0 : costs[costs.size() * 99 / 100];
  double median = speedups[speedups.size() / 2];
  std::printf("game s per wall s: median %.1f of %d races (min %.1f, max %.1f)\n", median, runs, speedups.front(),
              speedups.back());
  std::printf("physics step: mean %.2f us, p99 %.2f us, worst %.2f us\n", mean, p99, worst);
  std::printf("ranking poll: %.3f us\n", all[0].pollUs);
  // Survival of the AI field over every race: the share alive at each mark, deaths by cause.
  int ai = 0, alive[4] = {}, deaths[6] = {};
  for (auto& r : all) {
    ai += r.aiCount;
    for (int m = 0; m < 4; ++m) alive[m] += r.aliveAt[m];
    for (int c = 0; c < 6; ++c) deaths[c] += r.deaths[c];
  }
  auto pct = [&](int n) { return ai ? 100.0 * n / ai : 0.0; };
  std::printf("AI alive (%d chickens over %d races): 5 s %.1f %%, 10 s %.1f %%, 20 s %.1f %%, 30 s %.1f %%\n", ai, runs,
              pct(alive[0]), pct(alive[1]), pct(alive[2]), pct(alive[3]));
  std::printf(
      "AI deaths by cause: car while walking %d, while backing off %d, while returning %d; timed %d; "
      "still alive at the end %d\n",
      deaths[1], deaths[2], deaths[3], deaths[4], deaths[0]);
  std::vector<float> dist;
  for (auto& r : all) dist.insert(dist.end(), r.aiDistance.begin(), r.aiDistance.end());
  std::sort(dist.begin(), dist.end());
  if (!dist.empty())
    std::printf("AI distance reached: median %.1f, best %.1f (the player crossed %d roads)\n", dist[dist.size() / 2],
                dist.back(), all[0].roads);
  std::printf("RESULT race_speedup=%.1f\n", median);
  std::printf("RESULT physics_step_mean_us=%.2f\n", mean);
  std::printf("RESULT physics_step_worst_us=%.2f\n", worst);
  std::printf("RESULT ranking_us=%.3f\n", all[0].pollUs);
  std::printf("RESULT ai_alive_10s_pct=%.1f\n", pct(alive[1]));
  return 0;
}
