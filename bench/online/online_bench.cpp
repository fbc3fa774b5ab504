// The online race's costs on this machine.
//
// 1. The ranking at its real rate: a full online field of 98 entries, every entry reporting a
//    new distance every 0.1 s (bots walking 4 to 6 units a second, humans alike), 60 s of game.
//    One ranking is one report: the incremental update of FieldRanking. For reference the same
//    reports are ranked the plain way too (copy, sort, count the strictly smaller distances for
//    every entry), as the rules describe it.
// 2. The whole frame of a headless online race client: a lone online player against 96 bots
//    (no network: the race view's calls run locally), the player walking in steps, 40 s of game
//    from the start of the race at 60 frames a second.
//
// Ends with RESULT mp_ranking_us=<median of one ranking of 98> and RESULT mp_frame_us=<median frame>.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "game/online/game_play_multiplayer.h"
#include "game/online/ranking.h"
#include "game/scenes/menu_services.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
double usSince(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The plain ranking the rules describe: sorted copy, then for each entry the count of smaller.
void plainRanking(const std::vector<float>& d, std::vector<float>& sorted, std::vector<int>& pos) {
  sorted = d;
  std::sort(sorted.begin(), sorted.end());
  int n = static_cast<int>(d.size());
  for (int i = 0; i < n; ++i) {
    int k = 0;
    for (float x : sorted) k += x < d[static_cast<size_t>(i)] ? 1 : 0;
    pos[static_cast<size_t>(i)] = n - k;
  }
}

struct RankingFigures {
  double incrementalUs = 0, plainUs = 0;
  int checksum = 0;
};

RankingFigures benchRanking() {
  const int n = 98, ticks = 600;
  pc::Random rnd;
  rnd.setSeed(7);
  std::vector<float> speed(n), d(n, 0.f), sorted;
  std::vector<int> pos(n);
  for (auto& s : speed) s = rnd.range(4.f, 6.f);
  // The reports of one tick come in a shuffled order, as the network and the bots' timers give them.
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;

  game::FieldRanking r;
  r.reset(n);
  std::vector<double> perTick, plainPerTick;
  RankingFigures out;
  for (int t = 0; t < ticks; ++t) {
    for (int i = n - 1; i > 0; --i)
      std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(rnd.range(0, i))]);
    std::vector<float> next = d;
    for (int i = 0; i < n; ++i)
      next[static_cast<size_t>(i)] += speed[static_cast<size_t>(i)] * 0.1f * rnd.range(0.5f, 1.5f);
    auto t0 = Clock::now();
    for (int e : order) r.update(e, next[static_cast<size_t>(e)]);
    perTick.push_back(usSince(t0) / n);
    out.checksum += r.position(0);
    // The same reports ranked the plain way, one full ranking per report.
    std::vector<float> work = d;
    auto t1 = Clock::now();
    for (int e : order) {
      work[static_cast<size_t>(e)] = next[static_cast<size_t>(e)];
      plainRanking(work, sorted, pos);
    }
    plainPerTick.push_back(usSince(t1) / n);
    out.checksum += pos[0];
    d = next;
  }
  out.incrementalUs = median(perTick);
  out.plainUs = median(plainPerTick);
  return out;
}

struct FrameFigures {
  double medianUs = 0, p99Us = 0, worstUs = 0;
  int entries = 0;
  size_t objects = 0;
};

FrameFigures benchFrames(int bots, float seconds) {
  pc::Engine engine;
  engine.log().setLevel(pc::LogLevel::Off);
  engine.random().setSeed(42);
  game::registerScenes(engine);
  engine.suspendAwake();
  game::buildGameWideObjects(engine);
  game::buildGameWideServices(engine);
  engine.resumeAwake();
  auto* g = game::GameManager::instance;
  g->isMultiplayerGame = true;
  g->isOnlineMode = true;
  g->botsOnlineModeCount = bots;
  g->nameSeedOnlineMode = 3;
  engine.loadScene("GamePlayMultiplayer");
  const float dt = 1.f / 60.f;
  for (int i = 0; i < 600 && !(game::GamePlayMultiplayer::instance && game::GamePlayMultiplayer::instance->isGameStart);
       ++i)
    engine.frame(dt);
  FrameFigures out;
  std::vector<double> frames;
  int total = static_cast<int>(seconds / dt);
  for (int i = 0; i < total; ++i) {
    // Walk in steps: 0.7 s held, 0.3 s let go.
    engine.input().setPointer(i % 60 < 42, {540, 1200});
    auto t0 = Clock::now();
    engine.frame(dt);
    frames.push_back(usSince(t0));
  }
  out.medianUs = median(frames);
  out.p99Us = percentile(frames, 0.99);
  out.worstUs = *std::max_element(frames.begin(), frames.end());
  out.entries = game::GamePlayMultiplayer::instance ? game::GamePlayMultiplayer::instance->entryCount() : 0;
  out.objects = engine.objectCount();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  std::vector<double> rank, plain, frame;
  int checksum = 0;
  for (int i = 0; i < runs; ++i) {
    RankingFigures r = benchRanking();
    rank.push_back(r.incrementalUs);
    plain.push_back(r.plainUs);
    checksum += r.checksum;
    FrameFigures f = benchFrames(96, 40.f);
    frame.push_back(f.medianUs);
    std::printf(
        "run %d: ranking %.3f us (plain %.2f us), frame median %.1f us p99 %.1f us worst %.1f us, %d entries, %zu "
        "objects\n",
        i + 1, r.incrementalUs, r.plainUs, f.medianUs, f.p99Us, f.worstUs, f.entries, f.objects);
  }
  std::printf(
      "one ranking of 98 (median of %d runs): incremental %.3f us, plain sort-and-count %.2f us (checksum %d)\n", runs,
      median(rank), median(plain), checksum);
  std::printf("RESULT mp_ranking_us=%.3f\n", median(rank));
  std::printf("RESULT mp_frame_us=%.1f\n", median(frame));
  return 0;
}
