#pragma once
// A small, fast uniform random generator for the noise shapes of the wave tables and the noise
// oscillators. No allocation and no locks, so the audio path may draw from it.

#include <cstdint>

namespace brindle {

// xorshift64* with a 53-bit mantissa output: uniform in [0, 1).
class TUniformRandom {
public:
    explicit constexpr TUniformRandom(std::uint64_t seed)
        : State(seed ? seed : 0x9E3779B97F4A7C15u) {}

    double Next() {
        State ^= State >> 12;
        State ^= State << 25;
        State ^= State >> 27;
        const std::uint64_t bits = State * 0x2545F4914F6CDD1Du;
        return double(bits >> 11) * (1.0 / 9007199254740992.0); // 2^-53
    }

private:
    std::uint64_t State;
};

} // namespace brindle
