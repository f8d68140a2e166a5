#pragma once

#include <cstdint>
#include <random>

namespace platform {

// A uniform 32-bit random source; tests seed it for repeatable draws.
class RandomSource {
  public:
    RandomSource();
    explicit RandomSource(std::uint32_t seed) : engine_(seed) {}
    std::uint32_t next32() { return static_cast<std::uint32_t>(engine_()); }
    void seed(std::uint32_t value) { engine_.seed(value); }

  private:
    std::mt19937 engine_;
};

}  // namespace platform
