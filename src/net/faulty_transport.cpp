#include "net/faulty_transport.h"

#include <chrono>
#include <queue>
#include <utility>
#include <vector>

namespace pc::net {

namespace {

enum class Dir : uint8_t { Out = 0, In = 1 };

struct Item {
  double at = 0;
  uint64_t order = 0;  // ties in `at` keep the order of scheduling
  Dir dir = Dir::Out;
  bool timeout = false;  // a reliable packet that never got through: the connection ends
  uint64_t seq = 0;      // placement: the sender's sequence number
  TransportEvent event;  // Out: channel and data to send; In: the event to hand over
};

struct Later {
  bool operator()(const Item& a, const Item& b) const { return a.at != b.at ? a.at > b.at : a.order > b.order; }
};

class FaultyTransport final : public Transport {
 public:
  FaultyTransport(std::unique_ptr<Transport> inner, const LinkFaults& faults, uint64_t seed,
                  std::function<double()> now)
      : inner_(std::move(inner)), faults_(faults), now_(std::move(now)) {
    rng_.s = seed;
    if (!now_) {
      auto start = std::chrono::steady_clock::now();
      now_ = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
  }

  bool connect(const std::string& host, uint16_t port, std::string& error) override {
    reset();
    return inner_->connect(host, port, error);
  }

  void send(uint8_t channel, const std::vector<uint8_t>& packet) override {
    if (broken_ || channel >= kChannelCount) return;
    TransportEvent e;
    e.kind = TransportEvent::Received;
    e.channel = channel;
    e.data = packet;
    schedule(Dir::Out, std::move(e));
  }

  void poll(std::vector<TransportEvent>& out) override {
    release(out, false);
    if (broken_) return;
    std::vector<TransportEvent> in;
    inner_->poll(in);
    for (TransportEvent& e : in) {
      // Connection events keep their place among the reliable packets.
      if (e.kind != TransportEvent::Received) e.channel = kChannelReliable;
      schedule(Dir::In, std::move(e));
    }
    release(out, true);
  }

  void disconnect() override {
    // What was sent before the disconnect still goes, as a graceful disconnect sends it first.
    while (!queue_[0].empty()) {
      Item it = queue_[0].top();
      queue_[0].pop();
      inner_->send(it.event.channel, it.event.data);
    }
    reset();
    inner_->disconnect();
  }

 private:
  struct DirState {
    double lastReliable = 0;     // when the newest reliable item is handed over
    uint64_t nextSequenced = 1;  // sender's next placement number
    uint64_t lastSequenced = 0;  // receiver's newest placement handed over
  };

  void reset() {
    queue_[0] = {};
    queue_[1] = {};
    dir_[0] = dir_[1] = DirState{};
    broken_ = false;
  }

  void push(Item it) {
    it.order = order_++;
    // A lost connection is noticed on the receiving side's poll.
    queue_[it.dir == Dir::In || it.timeout ? 1 : 0].push(std::move(it));
  }

  void schedule(Dir dir, TransportEvent e) {
    const double now = now_();
    DirState& s = dir_[int(dir)];
    const uint8_t ch = e.channel;
    const ChannelFaults& f = faults_.channel[ch];
    if (ch != kChannelReliable) {
      Transmission t = drawTransmission(f, rng_);
      if (t.lost) return;
      uint64_t seq = s.nextSequenced++;
      for (int i = 0; i < t.copies; ++i) {
        Item it;
        it.at = now + t.delay[size_t(i)];
        it.dir = dir;
        it.seq = seq;
        it.event = e;
        push(std::move(it));
      }
      return;
    }
    // Reliable: transmissions until one gets through, on the resend schedule; the receiver
    // hands it over once everything sent before it has been.
    double sentAt = now, interval = faults_.firstResendInterval(ch);
    for (;;) {
      Transmission t = drawTransmission(f, rng_);
      if (!t.lost) {
        double arrival = sentAt + std::min(t.delay[0], t.copies > 1 ? t.delay[1] : t.delay[0]);
        s.lastReliable = std::max(s.lastReliable, arrival);
        Item it;
        it.at = s.lastReliable;
        it.dir = dir;
        it.event = std::move(e);
        push(std::move(it));
        return;
      }
      double next = sentAt + interval;
      if (next - now >= faults_.timeout) {
        Item it;
        it.at = now + faults_.timeout;
        it.timeout = true;
        push(std::move(it));
        return;
      }
      sentAt = next;
      interval = faults_.nextResendInterval(interval);
    }
  }

  // Hands over what is due: outgoing packets to the real transport, or incoming events to `out`.
  void release(std::vector<TransportEvent>& out, bool incoming) {
    const double now = now_();
    auto& q = queue_[incoming ? 1 : 0];
    DirState& s = dir_[incoming ? 1 : 0];
    while (!broken_ && !q.empty() && q.top().at <= now) {
      Item it = q.top();
      q.pop();
      if (it.timeout) {
        broken_ = true;
        queue_[0] = {};
        queue_[1] = {};
        inner_->disconnect();
        TransportEvent e;
        e.kind = TransportEvent::Disconnected;
        out.push_back(std::move(e));
        return;
      }
      if (it.event.kind == TransportEvent::Received && it.event.channel != kChannelReliable) {
        if (it.seq <= s.lastSequenced) continue;  // a copy, or older than one handed over
        s.lastSequenced = it.seq;
      }
      if (incoming)
        out.push_back(std::move(it.event));
      else
        inner_->send(it.event.channel, it.event.data);
    }
  }

  std::unique_ptr<Transport> inner_;
  LinkFaults faults_;
  std::function<double()> now_;
  FaultRng rng_;
  std::priority_queue<Item, std::vector<Item>, Later> queue_[2];  // outgoing, incoming
  DirState dir_[2];
  uint64_t order_ = 0;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<Transport> makeFaultyTransport(std::unique_ptr<Transport> inner, const LinkFaults& faults,
                                               uint64_t seed, std::function<double()> now) {
  return std::make_unique<FaultyTransport>(std::move(inner), faults, seed, std::move(now));
}

}  // namespace pc::net
