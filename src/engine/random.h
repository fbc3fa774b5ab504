#pragma once
// The one shared random generator. Every client draws the same numbers from the same seed,
// on every toolchain: a PCG32 generator with its own range mapping, never <random>'s
// distributions (their output is implementation-defined).
#include <cstdint>

namespace pc {

class Random {
 public:
  explicit Random(uint32_t seed = 0x5eed) { setSeed(seed); }

  void setSeed(uint32_t seed);
  // Raw 32 random bits.
  uint32_t next();
  // Integer in [a, b], both ends included; the ends are swapped when a > b.
  int32_t range(int32_t a, int32_t b);
  // Real in [a, b], both ends reachable (24-bit resolution).
  float range(float a, float b);
  // Real in [0, 1], both ends included.
  float value();

  uint64_t state() const { return state_; }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace pc
