/*
 * Parses comma-separated KEY=NUMBER faults, such as "loss=0.1,delay=50", into a LinkFaults. Values
 * gather in locals, and `out` is assigned after every item and the final jitter check have passed,
 * so a failed parse leaves it untouched. A repeated key takes its last value.
 */
#include "net/fault_model.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace pc::net {

namespace {

// The whole text must be a number: "5ms" leaves characters over, "1e999" sets errno, and "inf"
// parses but is not finite.
bool number(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

bool parseLinkFaults(const std::string& text, LinkFaults& out, uint64_t* seed, std::string& error) {
  ChannelFaults f;
  LinkFaults link;
  double delayMs = 0, jitterMs = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string item = trimmed(text.substr(at, comma - at));
    at = comma + 1;
    // Blank items are skipped, so empty text and a trailing comma are both accepted.
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string key = trimmed(item.substr(0, eq));
    double v = 0;
    if (eq == std::string::npos || !number(trimmed(item.substr(eq + 1)), v)) {
      error = "expected KEY=NUMBER, got \"" + item + "\"";
      return false;
    }
    auto inRange = [&](double lo, double hi) {
      if (v >= lo && v <= hi) return true;
      error = key + " must be between " + std::to_string(lo) + " and " + std::to_string(hi);
      return false;
    };
    if (key == "loss") {
      if (!inRange(0, 1)) return false;
      f.loss = v;
    } else if (key == "duplicate") {
      if (!inRange(0, 1)) return false;
      f.duplicate = v;
    } else if (key == "delay") {
      if (!inRange(0, 10000)) return false;
      delayMs = v;
    } else if (key == "jitter") {
      if (!inRange(0, 10000)) return false;
      jitterMs = v;
    } else if (key == "timeout") {
      if (!inRange(0.5, 600)) return false;
      link.timeout = v;
    } else if (key == "seed") {
      // Up to 2^53 a double holds each whole number exactly; the cast cuts off a fraction, so 7.9
      // becomes 7.
      if (!inRange(0, 9007199254740992.0)) return false;
      if (seed) *seed = static_cast<uint64_t>(v);
    } else {
      error = "unknown key \"" + key + "\" (loss, delay, jitter, duplicate, timeout, seed)";
      return false;
    }
  }
  if (jitterMs > delayMs) {
    error = "jitter must not exceed delay";
    return false;
  }
  // Delay plus or minus jitter becomes a base and a spread in seconds: delay=100,jitter=20 gives
  // 0.08 and 0.04. Jitter above delay would make the base negative.
  f.latency = (delayMs - jitterMs) / 1000.0;
  f.jitter = 2 * jitterMs / 1000.0;
  // The assignment from uniform() replaces the whole link, so the parsed timeout is carried across
  // it.
  double timeout = link.timeout;
  link = LinkFaults::uniform(f);
  link.timeout = timeout;
  out = link;
  return true;
}

}  // namespace pc::net
