/*
 * Simulates client-to-host links on a fake clock. The Network, its hosts and its transports share
 * one State and find their records in it by id. Sends pass through transmit() and launch(), which
 * draw the faults and put dated datagrams into a single priority queue; resends and timeouts are
 * entries in that queue too. Advancing the clock delivers nothing by itself: the next poll on any
 * transport or host runs everything due, for all links, through arrive() and deliver(), which fill
 * the event lists that polls empty. There is no locking, so use it from one thread.
 */
#include "net/sim/network.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <queue>
#include <unordered_map>
#include <utility>

namespace pc::net::sim {

namespace {

using Rng = FaultRng;

// The values index Link::dir.
enum class Dir : uint8_t { ToHost = 0, ToClient = 1 };
// Connect, Accept, Refuse and Disconnect travel in the reliable channel's order with the data.
enum class Kind : uint8_t { Connect, Accept, Refuse, Data, Disconnect, Resend, Timeout, DownCheck };

// One queue entry: a message in transit, or a timer (Resend, Timeout, DownCheck) that arrive()
// handles before it looks for a receiver.
struct Datagram {
  double at = 0;       // when it arrives (Resend: when it is sent again)
  uint64_t order = 0;  // ties in `at` keep the order of scheduling
  uint32_t link = 0;
  Dir dir = Dir::ToHost;
  Kind kind = Kind::Data;
  uint8_t channel = 0;
  uint64_t seq = 0;
  uint32_t code = 0;
  // Stays fixed across resends, since the timeout is measured from it; sentAt moves with each
  // attempt.
  double firstSent = 0;
  double sentAt = 0;
  double resendInterval = 0;
  Kind resendKind = Kind::Data;  // what a Resend sends again
  // Duplicates and resends share one immutable packet instead of copying its bytes.
  std::shared_ptr<const std::vector<uint8_t>> data;
};

// std::priority_queue puts the greatest element on top, so "greater" here means later and the
// earliest datagram comes out first.
struct Later {
  bool operator()(const Datagram& a, const Datagram& b) const { return a.at != b.at ? a.at > b.at : a.order > b.order; }
};

bool isIpLiteral(const std::string& h) {
  if (h.empty()) return false;
  int dots = 0;
  for (char c : h) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3;
}

}  // namespace

struct State {
  // Both ends of one direction: the sender's counters and the receiver's progress.
  struct DirState {
    uint64_t nextReliableSeq = 0;
    // Starts at 1 because arrive() drops anything not above lastSequenced, which starts at 0; from
    // 0 the first update would be discarded.
    uint64_t nextSequencedSeq = 1;
    uint64_t nextDeliver = 0;           // receiver: the next reliable seq to hand over
    std::map<uint64_t, Datagram> held;  // receiver: reliable datagrams that came early
    uint64_t lastSequenced = 0;         // receiver: newest sequenced update handed over
  };
  struct Link {
    uint32_t id = 0;
    uint32_t endpoint = 0;
    std::string hostName;
    uint16_t port = 0;
    uint32_t host = 0;            // once accepted
    ConnectionId connection = 0;  // once accepted
    enum Phase { Connecting, Open, Closed } phase = Connecting;
    LinkFaults faults;
    bool down = false;
    double downSince = 0;
    Rng rng;
    DirState dir[2];
    LinkStats stats;
  };
  struct Endpoint {
    uint32_t link = 0;      // the current link, 0 when none
    uint32_t lastLink = 0;  // for stats
    LinkFaults faults;
    std::vector<TransportEvent> events;
  };
  struct HostData {
    std::string name;
    uint16_t port = 0;
    bool listening = true;
    size_t maxConnections = SIZE_MAX;
    ConnectionId nextConnection = 1;
    std::unordered_map<ConnectionId, uint32_t> connections;  // to link ids
    std::vector<Host::Event> events;
  };

  double now = 0;
  uint64_t seed = 1;
  uint64_t nextOrder = 0;
  // Ids start at 1 because 0 means "none" in Endpoint::link and Link::host.
  uint32_t nextLink = 1, nextEndpoint = 1, nextHost = 1;
  uint16_t nextPort = 40000;
  LinkFaults defaultFaults;
  std::unordered_map<uint32_t, Link> links;
  std::unordered_map<uint32_t, Endpoint> endpoints;
  std::unordered_map<uint32_t, HostData> hosts;
  std::map<std::pair<std::string, uint16_t>, uint32_t> addresses;
  std::priority_queue<Datagram, std::vector<Datagram>, Later> queue;

  // The one way into the queue: stamping `order` here is what makes equal arrival times
  // deterministic.
  void push(Datagram d) {
    d.order = nextOrder++;
    queue.push(std::move(d));
  }

  // A closed link counts as missing, so datagrams still queued for it are dropped on arrival.
  Link* link(uint32_t id) {
    auto it = links.find(id);
    return it == links.end() || it->second.phase == Link::Closed ? nullptr : &it->second;
  }

  static bool reliable(const Datagram& d) { return d.kind != Kind::Data || d.channel == kChannelReliable; }

  // Hands a new datagram to the link at the current time.
  void transmit(Link& l, Dir dir, Kind kind, uint8_t channel, uint32_t code,
                std::shared_ptr<const std::vector<uint8_t>> data) {
    Datagram d;
    d.link = l.id;
    d.dir = dir;
    d.kind = kind;
    // Control messages take the reliable channel's faults and sequence numbers, so a Disconnect
    // cannot overtake reliable data sent before it.
    d.channel = kind == Kind::Data ? channel : kChannelReliable;
    d.code = code;
    d.data = std::move(data);
    DirState& s = l.dir[int(dir)];
    d.seq = reliable(d) ? s.nextReliableSeq++ : s.nextSequencedSeq++;
    d.firstSent = d.sentAt = now;
    d.resendInterval = l.faults.firstResendInterval(d.channel);
    ++l.stats.sent;
    launch(l, std::move(d));
  }

  // One transmission of `d` at d.sentAt: lost (a reliable one is sent again later), or on its
  // way, maybe twice.
  void launch(Link& l, Datagram d) {
    Transmission t;
    // A cut link draws no random numbers, so its stream resumes where it stopped.
    if (!l.down) t = drawTransmission(l.faults.channel[d.channel], l.rng);
    if (l.down || t.lost) {
      ++l.stats.lost;
      if (reliable(d)) scheduleResend(l, std::move(d));
      return;
    }
    // Each copy has its own delay but the same seq, by which the receiver recognises the second
    // one.
    for (int i = 0; i < t.copies; ++i) {
      Datagram c = d;
      c.at = d.sentAt + t.delay[size_t(i)];
      if (i > 0) ++l.stats.duplicated;
      push(std::move(c));
    }
  }

  // Queues the next attempt, or the link's end if that attempt would come too late. With a timeout
  // of 5, a datagram first sent at 10 and last at 14 with an interval of 2 would go again at 16; 6
  // is past the limit, so a Timeout is set for 15. Times count from sentAt, not now, so after a
  // big clock step several resends can run in one deliverDue(), each at its own time.
  void scheduleResend(Link& l, Datagram d) {
    double next = d.sentAt + d.resendInterval;
    if (next - d.firstSent >= l.faults.timeout) {
      Datagram t;
      t.link = l.id;
      t.kind = Kind::Timeout;
      // A missing receiver may be noticed only after that moment, hence the lower bound of now.
      t.at = std::max(now, d.firstSent + l.faults.timeout);
      push(std::move(t));
      return;
    }
    // `kind` is about to become Resend; arrive() restores the real one from resendKind.
    d.resendKind = d.kind;
    d.kind = Kind::Resend;
    d.at = next;
    d.sentAt = next;
    d.resendInterval = l.faults.nextResendInterval(d.resendInterval);
    push(std::move(d));
  }

  // An endpoint that has left or reconnected no longer names this link, so old links cannot add
  // events to a new connection.
  void toEndpoint(Link& l, TransportEvent e) {
    auto it = endpoints.find(l.endpoint);
    if (it != endpoints.end() && it->second.link == l.id) it->second.events.push_back(std::move(e));
  }
  // Null before acceptance and once the host has forgotten the connection, which is how
  // disconnect() and crash() make the host unreachable for this link.
  HostData* hostOf(Link& l) {
    if (!l.host) return nullptr;
    auto it = hosts.find(l.host);
    if (it == hosts.end()) return nullptr;
    auto c = it->second.connections.find(l.connection);
    return c != it->second.connections.end() && c->second == l.id ? &it->second : nullptr;
  }

  // The Link stays in the map so stats() can still read it. Held datagrams will never be handed
  // over, so they are freed.
  void close(Link& l) {
    l.phase = Link::Closed;
    l.dir[0].held.clear();
    l.dir[1].held.clear();
    auto it = endpoints.find(l.endpoint);
    if (it != endpoints.end() && it->second.link == l.id) it->second.link = 0;
  }

  // Ends the link for both sides. Events must go out before close(), which clears the endpoint's
  // link that toEndpoint() checks. If the host accepted but the Accept never arrived, the host
  // sees Disconnected and the client ConnectFailed.
  void timeOut(Link& l) {
    TransportEvent e;
    e.kind = l.phase == Link::Open ? TransportEvent::Disconnected : TransportEvent::ConnectFailed;
    toEndpoint(l, std::move(e));
    if (HostData* h = hostOf(l)) {
      h->connections.erase(l.connection);
      Host::Event he;
      he.kind = Host::Event::Disconnected;
      he.connection = l.connection;
      h->events.push_back(std::move(he));
    }
    close(l);
  }

  // Whether the receiving side of `d` is there to take it; a reliable datagram that finds
  // nobody is lost (and resent), as it would be unacknowledged.
  bool receiverPresent(Link& l, const Datagram& d) {
    if (d.dir == Dir::ToClient) {
      auto it = endpoints.find(l.endpoint);
      return it != endpoints.end() && it->second.link == l.id;
    }
    // Looked up at each attempt, so a host that starts listening while the Connect is being resent
    // still receives it.
    if (d.kind == Kind::Connect) {
      auto a = addresses.find({l.hostName, l.port});
      return a != addresses.end() && hosts.at(a->second).listening;
    }
    return hostOf(l) != nullptr;
  }

  void arrive(Datagram d) {
    Link* lp = link(d.link);
    if (!lp) return;
    Link& l = *lp;
    if (d.kind == Kind::Timeout) return timeOut(l);
    if (d.kind == Kind::DownCheck) {
      // The tolerance absorbs rounding in the subtraction. A check left from an earlier cut does
      // nothing: with a timeout of 5, cut at 1, mended at 2 and cut again at 3, the check run at 6
      // sees only 3 seconds.
      if (l.down && now - l.downSince >= l.faults.timeout - 1e-9) timeOut(l);
      return;
    }
    if (d.kind == Kind::Resend) {
      d.kind = d.resendKind;
      ++l.stats.resent;
      return launch(l, std::move(d));
    }
    if (!receiverPresent(l, d)) {
      if (reliable(d)) {
        ++l.stats.lost;
        scheduleResend(l, std::move(d));
      }
      return;
    }
    DirState& s = l.dir[int(d.dir)];
    if (!reliable(d)) {
      // Gaps are accepted but never filled: if 3 arrives before 2, the late 2 is dropped.
      if (d.seq <= s.lastSequenced) {
        ++l.stats.discarded;
        return;
      }
      s.lastSequenced = d.seq;
      return deliver(l, d);
    }
    // Already handed over, or already waiting in held: a duplicate either way.
    if (d.seq < s.nextDeliver || s.held.count(d.seq)) {
      ++l.stats.discarded;
      return;
    }
    s.held.emplace(d.seq, std::move(d));
    // Releases the unbroken run from nextDeliver: with 5 and 6 held, the arrival of 4 hands over
    // 4, 5 and 6.
    for (auto it = s.held.find(s.nextDeliver); it != s.held.end() && l.phase != Link::Closed;
         it = s.held.find(s.nextDeliver)) {
      // Taken out and erased before deliver(), which may close the link and clear held,
      // invalidating the iterator.
      Datagram next = std::move(it->second);
      s.held.erase(it);
      ++s.nextDeliver;
      deliver(l, next);
    }
  }

  void deliver(Link& l, const Datagram& d) {
    if (d.kind == Kind::Data) ++l.stats.delivered;
    if (d.dir == Dir::ToHost) {
      if (d.kind == Kind::Connect) {
        uint32_t hid = addresses.at({l.hostName, l.port});
        HostData& h = hosts.at(hid);
        // A refusal leaves l.host at 0 and the link Connecting; it closes when the Refuse reaches
        // the client.
        if (h.connections.size() >= h.maxConnections) {
          transmit(l, Dir::ToClient, Kind::Refuse, kChannelReliable, 0, nullptr);
          return;
        }
        // The host counts the client as connected from here, while the client stays Connecting
        // until the Accept arrives.
        l.host = hid;
        l.connection = h.nextConnection++;
        h.connections[l.connection] = l.id;
        Host::Event e;
        e.kind = Host::Event::Connected;
        e.connection = l.connection;
        h.events.push_back(std::move(e));
        transmit(l, Dir::ToClient, Kind::Accept, kChannelReliable, 0, nullptr);
        return;
      }
      HostData* h = hostOf(l);
      if (!h) return;
      Host::Event e;
      e.connection = l.connection;
      if (d.kind == Kind::Disconnect) {
        h->connections.erase(l.connection);
        e.kind = Host::Event::Disconnected;
        h->events.push_back(std::move(e));
        close(l);
        return;
      }
      e.kind = Host::Event::Received;
      e.channel = d.channel;
      e.data = *d.data;
      h->events.push_back(std::move(e));
      return;
    }
    TransportEvent e;
    switch (d.kind) {
      case Kind::Accept:
        l.phase = Link::Open;
        e.kind = TransportEvent::Connected;
        toEndpoint(l, std::move(e));
        break;
      case Kind::Refuse: {
        // A timeout gives the same event kind with empty data; the text marks a refusal.
        e.kind = TransportEvent::ConnectFailed;
        std::string why = "the server refused the connection";
        e.data.assign(why.begin(), why.end());
        toEndpoint(l, std::move(e));
        close(l);
        break;
      }
      case Kind::Disconnect:
        e.kind = TransportEvent::Disconnected;
        e.code = d.code;
        toEndpoint(l, std::move(e));
        close(l);
        break;
      case Kind::Data:
        e.kind = TransportEvent::Received;
        e.channel = d.channel;
        e.data = *d.data;
        toEndpoint(l, std::move(e));
        break;
      default: break;
    }
  }

  // Datagrams queued during delivery are handled in the same loop if already due, such as an
  // Accept without delay. Replies are stamped with now, so a Connect due at 1.0 but polled at 1.5
  // is answered at 1.5.
  void deliverDue() {
    while (!queue.empty() && queue.top().at <= now) {
      Datagram d = queue.top();
      queue.pop();
      arrive(std::move(d));
    }
  }

  // The local side leaves a link: the far side hears it after what was already sent.
  void leave(Endpoint& ep) {
    // The endpoint lets go at once and may reconnect, but the link stays alive so the Disconnect
    // can be resent until it arrives or times out.
    Link* l = link(ep.link);
    ep.link = 0;
    ep.events.clear();
    if (!l) return;
    transmit(*l, Dir::ToHost, Kind::Disconnect, kChannelReliable, 0, nullptr);
  }
};

// ---- SimTransport ----

SimTransport::SimTransport(std::shared_ptr<State> state, uint32_t endpoint)
    : state_(std::move(state)), endpoint_(endpoint) {}

SimTransport::~SimTransport() {
  auto it = state_->endpoints.find(endpoint_);
  if (it == state_->endpoints.end()) return;
  state_->leave(it->second);
  state_->endpoints.erase(it);
}

bool SimTransport::connect(const std::string& host, uint16_t port, std::string& error) {
  State& s = *state_;
  State::Endpoint& ep = s.endpoints.at(endpoint_);
  if (s.link(ep.link)) {
    error = "already connected";
    return false;
  }
  // Only the name decides whether connect() can start; a missing listener shows up later as
  // ConnectFailed.
  bool known = host == "localhost" || isIpLiteral(host);
  for (auto& [address, id] : s.addresses) known = known || address.first == host;
  if (!known) {
    error = "unknown host " + host;
    return false;
  }
  State::Link l;
  l.id = s.nextLink++;
  l.endpoint = endpoint_;
  l.hostName = host == "localhost" ? "127.0.0.1" : host;
  l.port = port;
  l.faults = ep.faults;
  // Each link has its own random stream, so extra traffic on one does not shift the faults of
  // another.
  l.rng.s = s.seed * 0x100000001B3ull + l.id;
  uint32_t id = l.id;
  s.links.emplace(id, std::move(l));
  // leave() clears link but not lastLink, so stats() still works after disconnecting.
  ep.link = ep.lastLink = id;
  ep.events.clear();
  s.transmit(s.links.at(id), Dir::ToHost, Kind::Connect, kChannelReliable, 0, nullptr);
  return true;
}

void SimTransport::send(uint8_t channel, const std::vector<uint8_t>& packet) {
  State& s = *state_;
  State::Link* l = s.link(s.endpoints.at(endpoint_).link);
  // Packets sent before the Connected event or after the link ends are silently dropped.
  if (!l || l->phase != State::Link::Open || channel >= kChannelCount) return;
  s.transmit(*l, Dir::ToHost, Kind::Data, channel, 0, std::make_shared<const std::vector<uint8_t>>(packet));
}

void SimTransport::poll(std::vector<TransportEvent>& out) {
  state_->deliverDue();
  auto& events = state_->endpoints.at(endpoint_).events;
  for (auto& e : events) out.push_back(std::move(e));
  events.clear();
}

void SimTransport::disconnect() { state_->leave(state_->endpoints.at(endpoint_)); }

// Copies already queued keep their arrival times; later transmissions, pending resends included,
// use the new faults.
void SimTransport::setFaults(const LinkFaults& faults) {
  State::Endpoint& ep = state_->endpoints.at(endpoint_);
  ep.faults = faults;
  if (State::Link* l = state_->link(ep.link)) l->faults = faults;
}

const LinkFaults& SimTransport::faults() const { return state_->endpoints.at(endpoint_).faults; }

void SimTransport::setLinkDown(bool down) {
  State& s = *state_;
  State::Link* l = s.link(s.endpoints.at(endpoint_).link);
  if (!l || l->down == down) return;
  l->down = down;
  // Mending need not remove the queued DownCheck, which finds `down` false and does nothing.
  if (!down) return;
  // Nothing at all gets through: even an idle connection ends at the timeout, as ENet's pings
  // stop being answered.
  l->downSince = s.now;
  Datagram check;
  check.link = l->id;
  check.kind = Kind::DownCheck;
  check.at = s.now + l->faults.timeout;
  s.push(std::move(check));
}

bool SimTransport::connected() const {
  const State::Link* l = state_->link(state_->endpoints.at(endpoint_).link);
  return l && l->phase == State::Link::Open;
}

LinkStats SimTransport::stats() const {
  auto it = state_->links.find(state_->endpoints.at(endpoint_).lastLink);
  return it == state_->links.end() ? LinkStats{} : it->second.stats;
}

// ---- Host ----

Host::Host(std::shared_ptr<State> state, uint32_t id, std::string hostName, uint16_t port)
    : state_(std::move(state)), id_(id), hostName_(std::move(hostName)), port_(port) {}

Host::~Host() = default;

// deliverDue() serves the whole network, so this may also fill other hosts' and transports' lists
// for their own polls.
void Host::poll(std::vector<Event>& out) {
  state_->deliverDue();
  auto& events = state_->hosts.at(id_).events;
  for (auto& e : events) out.push_back(std::move(e));
  events.clear();
}

void Host::send(ConnectionId connection, uint8_t channel, const std::vector<uint8_t>& packet) {
  State& s = *state_;
  auto& h = s.hosts.at(id_);
  auto c = h.connections.find(connection);
  if (c == h.connections.end() || channel >= kChannelCount) return;
  if (State::Link* l = s.link(c->second))
    s.transmit(*l, Dir::ToClient, Kind::Data, channel, 0, std::make_shared<const std::vector<uint8_t>>(packet));
}

// Forgetting the connection first frees its slot at once and stops further client data from
// reaching the host, while the link lives on to carry `code`.
void Host::disconnect(ConnectionId connection, uint32_t code) {
  State& s = *state_;
  auto& h = s.hosts.at(id_);
  auto c = h.connections.find(connection);
  if (c == h.connections.end()) return;
  uint32_t linkId = c->second;
  h.connections.erase(c);
  if (State::Link* l = s.link(linkId)) s.transmit(*l, Dir::ToClient, Kind::Disconnect, kChannelReliable, code, nullptr);
}

void Host::setMaxConnections(size_t n) { state_->hosts.at(id_).maxConnections = n; }

size_t Host::connectionCount() const { return state_->hosts.at(id_).connections.size(); }

void Host::crash() {
  State& s = *state_;
  auto& h = s.hosts.at(id_);
  h.listening = false;
  // Frees the address, so a new host can listen on it; the crashed host's record stays, so its
  // Host object can still be polled.
  s.addresses.erase({hostName_, port_});
  for (auto& [conn, linkId] : h.connections) {
    if (State::Link* l = s.link(linkId)) {
      // A timer for each link lets idle clients notice too, not only those with a reliable
      // datagram outstanding.
      Datagram t;
      t.link = linkId;
      t.kind = Kind::Timeout;
      t.at = s.now + l->faults.timeout;
      s.push(std::move(t));
    }
  }
  h.connections.clear();
  h.events.clear();
}

// ---- Network ----

Network::Network(uint64_t seed) : state_(std::make_shared<State>()) { state_->seed = seed; }

Network::~Network() = default;

double Network::now() const { return state_->now; }

void Network::advance(double seconds) {
  // Zero and negative steps are ignored, so the clock never runs backwards.
  if (seconds > 0) state_->now += seconds;
}

Host& Network::listen(const std::string& hostName, uint16_t port) {
  State& s = *state_;
  std::string name = hostName == "localhost" ? "127.0.0.1" : hostName;
  // Explicit ports do not move nextPort, so taken ones are skipped: with 40000 in use, port 0
  // gives 40001.
  if (port == 0)
    while (s.addresses.count({name, s.nextPort})) ++s.nextPort;
  uint16_t p = port == 0 ? s.nextPort++ : port;
  assert(!s.addresses.count({name, p}) && "two hosts listening on one address");
  uint32_t id = s.nextHost++;
  State::HostData h;
  h.name = name;
  h.port = p;
  s.hosts.emplace(id, std::move(h));
  s.addresses[{name, p}] = id;
  // The constructor is private, so std::make_unique cannot call it. Holding each Host by pointer
  // keeps returned references valid as hosts_ grows.
  hosts_.push_back(std::unique_ptr<Host>(new Host(state_, id, name, p)));
  return *hosts_.back();
}

std::unique_ptr<SimTransport> Network::makeTransport() { return makeTransport(state_->defaultFaults); }

std::unique_ptr<SimTransport> Network::makeTransport(const LinkFaults& faults) {
  uint32_t id = state_->nextEndpoint++;
  // The faults are copied, so a later setDefaultFaults() does not affect this transport.
  state_->endpoints[id].faults = faults;
  return std::unique_ptr<SimTransport>(new SimTransport(state_, id));
}

void Network::setDefaultFaults(const LinkFaults& faults) { state_->defaultFaults = faults; }

const LinkFaults& Network::defaultFaults() const { return state_->defaultFaults; }

// Timers count too, even those of closed links, until a poll at or after their time removes them.
size_t Network::inFlight() const { return state_->queue.size(); }

}  // namespace pc::net::sim
