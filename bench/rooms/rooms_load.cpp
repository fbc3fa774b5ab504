// rooms_load: N simulated players in rooms of two play the message pattern of an online race
// (a distance report every 0.1 s, animations, roads, the placement stream) against a room
// server, and report delivered messages per second and delivery latency percentiles.
//
//   rooms_load [--server ADDR:PORT | --spawn] [--players N] [--seconds S] [--rate-multiplier K]
//              [--threads T] [--window W]
//
// Without --server it starts the server in-process on 127.0.0.1 (one thread). Without
// --rate-multiplier it runs two phases: the race's own rate (latency) and saturation (K = 1000,
// throughput), and reports the throughput of the second and the p99 of the first.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/client.h"
#include "net/enet_transport.h"
#include "server/rooms/room_server.h"

using namespace pc::net;

namespace {

double clockSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Options {
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  bool spawn = true;
  int players = 1000;
  double seconds = 10;
  double multiplier = -1;  // < 0: both phases
  int threads = 0;
  int window = 64;
  int listRooms = 3000;   // rooms in the list-flood phase (0: no such phase)
  double listRate = 900;  // the flooder's room lists a second (0: none, the phase's baseline)
  double holderSpread = 3;  // seconds over which the rooms' holders arrive (0: all at once)
};

constexpr size_t kRing = 8192;

struct Sim {
  std::unique_ptr<Client> client;
  int partner = -1;
  bool creator = false;
  std::string room;
  int32_t view = 0;
  int32_t seq = 0;
  uint64_t generated = 0;  // messages this player should have sent by now
  uint64_t sent = 0;
  uint64_t received = 0;
  double nextDistance = 0, nextAnimation = 0, nextRoad = 0;
  float distance = 0;
  int animation = 0;
  std::vector<double> sentAt = std::vector<double>(kRing, 0);
};

struct PhaseResult {
  uint64_t delivered = 0;  // remote calls that reached their receiver in the window
  std::vector<float> latencyMs;
  double seconds = 0;
};

// One thread's players: its own ENet hub, rooms of two inside it.
class Group {
 public:
  Group(const Options& o, int first, int count) : o_(o) {
    hub_ = EnetHub::create(size_t(count) + 4, o.host == "127.0.0.1" ? "127.0.0.1" : "");
    sims_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
      Sim& s = sims_[size_t(i)];
      s.client = std::make_unique<Client>(hub_->makeTransport());
      s.client->setConnectTimeout(60);
      s.creator = i % 2 == 0;
      s.partner = s.creator ? i + 1 : i - 1;
      if (s.partner >= count) s.partner = -1;
      s.room = "load_" + std::to_string(first + (s.creator ? i : i - 1));
      int idx = i;
      s.client->callbacks.rpc = [this, idx](const RpcCall& c) { onCall(idx, c); };
    }
  }

  // Connects, pairs everyone into rooms and creates each player's chicken. False on failure.
  bool setUp(std::string& error) {
    for (auto& s : sims_) s.client->connect(o_.host, o_.port, "load");
    if (!pumpUntil(
            [&] {
              for (auto& s : sims_)
                if (s.client->state() != ClientState::Connected) return false;
              return true;
            },
            error, "connecting"))
      return false;
    for (auto& s : sims_) {
      if (!s.creator) continue;
      RoomOptions ro;
      ro.name = s.room;
      ro.maxPlayers = 2;
      ro.customProperties = {{"C0", std::string("betNumber0")}};
      ro.lobbyProperties = {"C0"};
      s.client->createRoom(ro);
    }
    if (!pumpUntil(
            [&] {
              for (auto& s : sims_)
                if (s.creator && !s.client->inRoom()) return false;
              return true;
            },
            error, "creating rooms"))
      return false;
    for (auto& s : sims_)
      if (!s.creator) s.client->joinRoom(s.room);
    if (!pumpUntil(
            [&] {
              for (auto& s : sims_)
                if (!s.client->inRoom() || (s.partner >= 0 && s.client->players().size() < 2)) return false;
              return true;
            },
            error, "joining rooms"))
      return false;
    for (auto& s : sims_) s.view = s.client->instantiate("Chicken0", {0, 0.5f, 0}, {0, 1, 0, 0});
    return true;
  }

  // Plays the race pattern at `multiplier` times its rate for `warmup` + `seconds`.
  PhaseResult run(double multiplier, double warmup, double seconds) {
    PhaseResult r;
    r.latencyMs.reserve(1 << 20);
    result_ = &r;
    double start = clockSeconds();
    measureFrom_ = start + warmup;
    measureUntil_ = measureFrom_ + seconds;
    double distanceEvery = 0.1 / multiplier, animationEvery = 0.5 / multiplier, roadEvery = 2.0 / multiplier;
    double placementRate = std::min(60.0, 10.0 * multiplier);
    for (auto& s : sims_) {
      s.client->setPlacementRate(placementRate);
      s.nextDistance = start + distanceEvery * (double(std::rand() % 1000) / 1000.0);
      s.nextAnimation = start + animationEvery * (double(std::rand() % 1000) / 1000.0);
      s.nextRoad = start + roadEvery * (double(std::rand() % 1000) / 1000.0);
      s.received = 0;
      s.sent = 0;
    }
    uint64_t rounds = 0;
    double maxRound = 0, lastRound = start;
    for (;;) {
      double now = clockSeconds();
      if (now >= measureUntil_) break;
      ++rounds;
      maxRound = std::max(maxRound, now - lastRound);
      lastRound = now;
      for (size_t i = 0; i < sims_.size(); ++i) {
        Sim& s = sims_[i];
        if (s.partner < 0) continue;
        const Sim& p = sims_[size_t(s.partner)];
        auto inFlight = [&] { return s.sent - p.received; };
        bool moved = false;
        while (s.nextDistance <= now && inFlight() < uint64_t(o_.window)) {
          s.distance += 0.25f;
          send(s, "updatePlayerDistance", s.distance, now);
          s.nextDistance += distanceEvery;
          moved = true;
        }
        while (s.nextAnimation <= now && inFlight() < uint64_t(o_.window)) {
          s.animation = s.animation == 1 ? 0 : 1;
          send(s, "playAnimation", float(s.animation), now);
          s.nextAnimation += animationEvery;
        }
        while (s.nextRoad <= now && inFlight() < uint64_t(o_.window)) {
          send(s, "increamentRoad", 0.f, now);
          s.nextRoad += roadEvery;
        }
        // Under back-pressure the schedule slips instead of piling up.
        if (s.nextDistance < now - 1.0) s.nextDistance = now;
        if (s.nextAnimation < now - 1.0) s.nextAnimation = now;
        if (s.nextRoad < now - 1.0) s.nextRoad = now;
        if (moved) s.client->setPlacement(s.view, {0, 0.5f, -s.distance}, {0, 1, 0, 0});
        s.client->service(now);
      }
      // At the race's own rate the clients sleep on their socket between messages (a game does
      // not spin either); at saturation they never wait.
      hub_->service(multiplier <= 10 ? 1 : 0);
    }
    r.seconds = seconds;
    if (std::getenv("ROOMS_LOAD_DEBUG"))
      std::fprintf(stderr, "group: %llu rounds, mean %.3f ms, max %.3f ms\n", (unsigned long long)rounds,
                   1000.0 * (measureUntil_ - start) / double(rounds), maxRound * 1000);
    result_ = nullptr;
    return r;
  }

  // Players the server dropped (a server with its default --rate refuses saturation).
  int dropped() const {
    int n = 0;
    for (auto& s : sims_) n += !s.client->inRoom();
    return n;
  }

  void close() {
    for (auto& s : sims_) s.client->disconnect();
    hub_->service(0);
  }

 private:
  void send(Sim& s, const char* method, float value, double now) {
    int32_t seq = s.seq++;
    s.sentAt[size_t(seq) % kRing] = now;
    s.client->rpc(1, method, {seq, value}, Target::All);
    ++s.sent;
  }

  void onCall(int receiver, const RpcCall& c) {
    Sim& me = sims_[size_t(receiver)];
    if (me.partner < 0 || c.sender == me.client->localActor()) return;  // our own call, run locally
    Sim& from = sims_[size_t(me.partner)];
    ++me.received;
    if (!result_ || c.args.empty()) return;
    double now = clockSeconds();
    if (now < measureFrom_ || now >= measureUntil_) return;
    int32_t seq = std::get<int32_t>(c.args[0]);
    ++result_->delivered;
    result_->latencyMs.push_back(float((now - from.sentAt[size_t(seq) % kRing]) * 1000.0));
  }

  template <class F>
  bool pumpUntil(F done, std::string& error, const char* what) {
    double until = clockSeconds() + 60;
    while (!done()) {
      if (clockSeconds() > until) {
        error = std::string("timed out ") + what;
        return false;
      }
      double now = clockSeconds();
      for (auto& s : sims_) s.client->service(now);
      hub_->service(1);
    }
    return true;
  }

  const Options& o_;
  std::shared_ptr<EnetHub> hub_;
  std::vector<Sim> sims_;
  PhaseResult* result_ = nullptr;
  double measureFrom_ = 0, measureUntil_ = 0;
};

bool parse(int argc, char** argv, Options& o, std::string& err) {
  for (int i = 1; i < argc; ++i) {
    std::string f = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        err = "missing value for " + f;
        return {};
      }
      return argv[++i];
    };
    if (f == "--spawn")
      o.spawn = true;
    else if (f == "--server") {
      std::string v = value();
      auto colon = v.rfind(':');
      if (colon == std::string::npos) {
        err = "--server wants ADDR:PORT";
        return false;
      }
      o.host = v.substr(0, colon);
      o.port = uint16_t(std::atoi(v.c_str() + colon + 1));
      o.spawn = false;
    } else if (f == "--players")
      o.players = std::atoi(value().c_str());
    else if (f == "--seconds")
      o.seconds = std::atof(value().c_str());
    else if (f == "--rate-multiplier")
      o.multiplier = std::atof(value().c_str());
    else if (f == "--threads")
      o.threads = std::atoi(value().c_str());
    else if (f == "--window")
      o.window = std::atoi(value().c_str());
    else if (f == "--list-flood-rooms")
      o.listRooms = std::atoi(value().c_str());
    else if (f == "--list-flood-rate")
      o.listRate = std::atof(value().c_str());
    else if (f == "--holder-spread")
      o.holderSpread = std::atof(value().c_str());
    else {
      err = "unknown flag " + f;
      return false;
    }
    if (!err.empty()) return false;
  }
  if (o.players < 2 || o.seconds <= 0 || o.window < 1 || o.window > int(kRing / 2)) {
    err = "need --players >= 2, --seconds > 0, --window 1.." + std::to_string(kRing / 2);
    return false;
  }
  return true;
}

float percentile(std::vector<float>& v, double p) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, size_t(p * double(v.size())));
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}

struct Summary {
  double deliveredPerSecond = 0;
  double deliveredPerCore = 0;  // per second of the server thread's CPU time (0: not measured)
  float p50 = 0, p99 = 0, p999 = 0, max = 0;
};

Summary runPhase(std::vector<std::unique_ptr<Group>>& groups, double multiplier, double seconds,
                 pc::rooms::RoomServer* server) {
  std::vector<PhaseResult> results(groups.size());
  std::vector<std::thread> threads;
  double t0 = clockSeconds();
  for (size_t g = 0; g < groups.size(); ++g)
    threads.emplace_back([&, g] { results[g] = groups[g]->run(multiplier, 1.0, seconds); });
  // The server's counters and CPU time over the groups' measuring window (after their warm-up).
  auto sampleAt = [&](double at) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, at - clockSeconds())));
    return std::make_pair(server ? server->stats() : pc::rooms::ServerStats{}, clockSeconds());
  };
  auto [before, beforeAt] = sampleAt(t0 + 1.0);
  auto [after, afterAt] = sampleAt(t0 + 1.0 + seconds);
  for (auto& t : threads) t.join();
  double elapsed = afterAt - beforeAt;
  int dropped = 0;
  for (auto& g : groups) dropped += g->dropped();

  uint64_t delivered = 0;
  std::vector<float> lat;
  for (auto& r : results) {
    delivered += r.delivered;
    lat.insert(lat.end(), r.latencyMs.begin(), r.latencyMs.end());
  }
  Summary s;
  s.deliveredPerSecond = double(delivered) / seconds;
  s.p50 = percentile(lat, 0.50);
  s.p99 = percentile(lat, 0.99);
  s.p999 = percentile(lat, 0.999);
  s.max = lat.empty() ? 0 : *std::max_element(lat.begin(), lat.end());
  std::printf("phase x%.0f: %.0f calls delivered/s, latency p50 %.3f ms, p99 %.3f ms, p99.9 %.3f ms, max %.3f ms\n",
              multiplier, s.deliveredPerSecond, s.p50, s.p99, s.p999, s.max);
  if (server) {
    double out = double(after.messagesOut - before.messagesOut) / elapsed;
    double in = double(after.messagesIn - before.messagesIn) / elapsed;
    double packets = double(after.packetsOut - before.packetsOut) / elapsed;
    double busy = (after.cpuSeconds - before.cpuSeconds) / elapsed;
    std::printf(
        "  server (1 thread): %.0f messages in/s, %.0f messages out/s (calls and placements) in %.0f packets/s, "
        "%.0f%% of a core busy\n",
        in, out, packets, 100 * busy);
    // The service thread's CPU time, not the wall clock, says what one core delivers: the load's
    // own clients may leave it waiting.
    if (busy > 0) s.deliveredPerCore = s.deliveredPerSecond / std::min(1.0, busy);
    std::printf("  delivered per server core: %.0f calls/s\n", s.deliveredPerCore);
  }
  if (dropped > 0)
    std::printf("  warning: the server dropped %d players (flood limit? start it with a higher --rate and --burst)\n",
                dropped);
  return s;
}

// A normal player's round trip (a call to its partner and the answer back) while another player
// asks for room lists as fast as its message rate allows, with `rooms` rooms in the lobby. The
// rooms' holders sit on a hub of their own, serviced on a thread of their own. The p99 in ms,
// or a negative number on failure.
double listFloodP99(const Options& o, int rooms, double seconds, std::string& error) {
  auto holdersHub = EnetHub::create(size_t(rooms) + 4, "127.0.0.1");
  std::vector<std::unique_ptr<Client>> holders;
  for (int i = 0; i < rooms; ++i) {
    holders.push_back(std::make_unique<Client>(holdersHub->makeTransport()));
    holders.back()->setConnectTimeout(60);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> inRooms{0};
  // The holders connect and create their rooms spread over a few seconds, as players arriving
  // on their own would: ENet keeps an idle connection alive with a ping 0.5 s after the last
  // thing it heard, so holders that all connected at once would ping (and the server would
  // answer) in lockstep, thousands of datagrams in one burst every half second, ahead of the
  // measured round trip in the socket's queue.
  double spreadSeconds = o.holderSpread;
  std::thread holderThread([&] {
    double t0 = clockSeconds();
    int started = 0;
    std::vector<char> created(holders.size(), 0);
    while (!stop) {
      double now = clockSeconds();
      int due = spreadSeconds > 0 ? std::min(rooms, int(double(rooms) * (now - t0) / spreadSeconds) + 1) : rooms;
      for (; started < due; ++started) holders[size_t(started)]->connect(o.host, o.port, "holder");
      int in = 0;
      for (int i = 0; i < started; ++i) {
        Client& h = *holders[size_t(i)];
        h.service(now);
        if (!created[size_t(i)] && h.state() == ClientState::Connected) {
          RoomOptions ro;
          ro.name = "listed_" + std::to_string(i);
          ro.maxPlayers = 4;
          ro.customProperties = {{"C0", std::string("betNumber0")}};
          ro.lobbyProperties = {"C0"};
          h.createRoom(ro);
          created[size_t(i)] = 1;
        }
        in += h.inRoom();
      }
      inRooms = in;
      holdersHub->service(1);
    }
    for (auto& h : holders) h->disconnect();
    holdersHub->service(0);
  });
  auto hub = EnetHub::create(8, "127.0.0.1");
  Client a(hub->makeTransport()), b(hub->makeTransport()), flooder(hub->makeTransport());
  std::vector<float> rtt;
  double sentAt = 0;
  bool waiting = false;
  a.callbacks.rpc = [&](const RpcCall& c) {
    if (c.method == "pong" && waiting) {
      rtt.push_back(float((clockSeconds() - sentAt) * 1000));
      waiting = false;
    }
  };
  b.callbacks.rpc = [&](const RpcCall& c) {
    if (c.method == "ping") b.rpc(1, "pong", {}, Target::Others);
  };
  uint64_t lists = 0, refused = 0;
  flooder.callbacks.roomList = [&](const std::vector<RoomListEntry>&) { ++lists; };
  flooder.callbacks.roomListFailed = [&](const std::string&) { ++refused; };
  auto pump = [&](auto done, double bound) {
    double until = clockSeconds() + bound;
    while (!done()) {
      if (clockSeconds() > until) return false;
      double now = clockSeconds();
      a.service(now);
      b.service(now);
      flooder.service(now);
      hub->service(1);
    }
    return true;
  };
  auto finish = [&](double result) {
    stop = true;
    holderThread.join();
    return result;
  };
  a.connect(o.host, o.port, "pinger");
  b.connect(o.host, o.port, "ponger");
  flooder.connect(o.host, o.port, "flooder");
  if (!pump([&] { return inRooms == rooms && a.isConnected() && b.isConnected() && flooder.isConnected(); }, 120)) {
    error = "timed out setting up the list flood";
    return finish(-1);
  }
  RoomOptions ro;
  ro.name = "pingpong";
  ro.maxPlayers = 2;
  ro.isVisible = false;
  a.createRoom(ro);
  if (!pump([&] { return a.inRoom(); }, 20)) return error = "timed out creating the ping room", finish(-1);
  b.joinRoom("pingpong");
  if (!pump([&] { return b.inRoom() && a.players().size() == 2; }, 20))
    return error = "timed out joining the ping room", finish(-1);
  // The flood: 900 lists a second by default, under the default message rate (1,000/s).
  double start = clockSeconds(), nextList = o.listRate > 0 ? start : 1e300, nextPing = start;
  while (clockSeconds() < start + seconds) {
    double now = clockSeconds();
    for (; nextList < now; nextList += 1.0 / o.listRate) flooder.getRoomList("", "");
    if (!waiting && now >= nextPing) {
      sentAt = now;
      waiting = true;
      a.rpc(1, "ping", {}, Target::Others);
      nextPing = now + 0.005;
    }
    a.service(now);
    b.service(now);
    flooder.service(now);
    hub->service(0);
  }
  std::printf("list flood: %d rooms, %llu lists answered, %llu refused, %zu round trips\n", rooms,
              (unsigned long long)lists, (unsigned long long)refused, rtt.size());
  a.disconnect();
  b.disconnect();
  flooder.disconnect();
  hub->service(0);
  if (rtt.empty()) return error = "no round trip came back", finish(-1);
  std::sort(rtt.begin(), rtt.end());
  std::printf("list flood: round trip p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", rtt[rtt.size() / 2],
              rtt[size_t(double(rtt.size() - 1) * 0.99)], rtt.back());
  return finish(rtt[size_t(double(rtt.size() - 1) * 0.99)]);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string err;
  if (!parse(argc, argv, o, err)) {
    std::fprintf(stderr, "rooms_load: %s\n", err.c_str());
    return 2;
  }
  if (o.threads <= 0) {
    int hw = int(std::thread::hardware_concurrency());
    o.threads = std::max(1, std::min(4, hw / 2));
  }
  pc::Log serverLog;
  std::unique_ptr<pc::rooms::RoomServer> server;
  if (o.spawn) {
    pc::rooms::ServerConfig c;
    c.bindAddress = "127.0.0.1";
    c.port = 0;
    c.maxPeers = std::min<size_t>(4095, size_t(std::max(o.players, o.listRooms)) + 16);
    c.limits.maxRooms = size_t(o.players + o.listRooms);
    c.limits.messagesPerSecond = 1e9;  // the load is the point here
    c.limits.messageBurst = 1e9;
    c.limits.maxPeersPerAddress = 0;  // every player comes from 127.0.0.1
    c.statsIntervalSeconds = 0;
    serverLog.setLevel(pc::LogLevel::Warn);  // only the drops: they mean the load is wrong
    c.log = &serverLog;
    server = std::make_unique<pc::rooms::RoomServer>(c);
    auto port = server->start(&err);
    if (!port) {
      std::fprintf(stderr, "rooms_load: %s\n", err.c_str());
      return 1;
    }
    o.port = *port;
  }
  std::printf("rooms_load: %d players in rooms of two, %d client threads, server %s:%u%s\n", o.players, o.threads,
              o.host.c_str(), unsigned(o.port), o.spawn ? " (in-process, one thread)" : "");

  std::vector<std::unique_ptr<Group>> groups;
  int per = (o.players / o.threads) & ~1;
  int first = 0;
  for (int t = 0; t < o.threads; ++t) {
    int count = t == o.threads - 1 ? o.players - first : per;
    groups.push_back(std::make_unique<Group>(o, first, count));
    first += count;
  }
  {
    std::vector<std::thread> setup;
    std::vector<std::string> errors(groups.size());
    std::vector<char> ok(groups.size(), 0);
    for (size_t g = 0; g < groups.size(); ++g) setup.emplace_back([&, g] { ok[g] = groups[g]->setUp(errors[g]); });
    for (auto& t : setup) t.join();
    for (size_t g = 0; g < groups.size(); ++g)
      if (!ok[g]) {
        std::fprintf(stderr, "rooms_load: %s\n", errors[g].c_str());
        return 1;
      }
  }
  std::printf("all %d players connected and paired\n", o.players);

  Summary race, saturated;
  if (o.multiplier > 0) {
    race = saturated = runPhase(groups, o.multiplier, o.seconds, server.get());
  } else {
    race = runPhase(groups, 1, o.seconds, server.get());
    saturated = runPhase(groups, 1000, o.seconds, server.get());
  }
  for (auto& g : groups) g->close();
  groups.clear();
  double listP99 = 0;
  if (o.listRooms > 0) {
    // The players have gone; the server has room for the list holders.
    listP99 = listFloodP99(o, o.listRooms, o.seconds, err);
    if (listP99 < 0) {
      std::fprintf(stderr, "rooms_load: %s\n", err.c_str());
      return 1;
    }
  }
  if (server) server->stop();
  std::printf("RESULT rooms_delivered_per_s=%.0f\n", saturated.deliveredPerSecond);
  if (saturated.deliveredPerCore > 0)
    std::printf("RESULT rooms_delivered_per_core_s=%.0f\n", saturated.deliveredPerCore);
  std::printf("RESULT rooms_p99_ms=%.3f\n", race.p99);
  if (o.listRooms > 0) std::printf("RESULT rooms_rtt_p99_under_list_flood_ms=%.3f\n", listP99);
  return 0;
}
