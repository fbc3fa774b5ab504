#pragma once
// Named values a test script can read (`value KEY`, `expect KEY = VALUE`). The runner knows
// the generic ones (scene, pref:NAME); game code adds its own ("place", "distance", ...).
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace game {

class ValueProbes {
 public:
  using Probe = std::function<std::string(pc::Engine&)>;
  void add(const std::string& key, Probe p) { probes_[key] = std::move(p); }
  // The value's text, or nothing for an unknown key.
  std::optional<std::string> read(pc::Engine& e, const std::string& key) const {
    auto it = probes_.find(key);
    if (it == probes_.end()) return std::nullopt;
    return it->second(e);
  }
  const std::map<std::string, Probe>& all() const { return probes_; }

 private:
  std::map<std::string, Probe> probes_;
};

// The engine's probe registry, created on first use.
inline ValueProbes& valueProbes(pc::Engine& e) {
  if (auto* p = e.service<ValueProbes>()) return *p;
  e.setService(std::make_shared<ValueProbes>());
  return *e.service<ValueProbes>();
}

}  // namespace game
