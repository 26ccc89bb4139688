#pragma once
// What brindle.lv2's binary, the generator of its Turtle and the command's LV2 host agree on:
// the URIs, the port layout, and the conversion between a control port's value (real units, a
// float) and the engine's normalised value. Header-only and free of LV2 and engine types, so
// each of the three includes it alone.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brindle::lv2 {

inline constexpr const char* kPluginUri = "urn:zentrope:brindle";
inline constexpr const char* kUiUri = "urn:zentrope:brindle#ui";
// State keys: the bank chunk (atom:Chunk), and the program a factory preset selects (atom:Int).
inline constexpr const char* kBankKey = "urn:zentrope:brindle#bank";
inline constexpr const char* kProgramKey = "urn:zentrope:brindle#program";
// The binary inside the bundle.
inline constexpr const char* kBinaryName = "brindle.so";

// Port indices: stereo audio in and out, the atom input (MIDI and time position), the latency
// output, the host's bypass switch (lv2:enabled, 1 = processing), then one control input per
// parameter the plug-in lists, in the engine's order without the reserved slots.
enum : std::uint32_t {
    kPortInputLeft,
    kPortInputRight,
    kPortOutputLeft,
    kPortOutputRight,
    kPortControl,
    kPortLatency,
    kPortEnabled,
    kFirstParamPort,
};

// The engine's normalised value of a port value Real on the range Min..Max.
inline float NormalizedOf(double Min, double Max, double Real) {
    if (Max == Min || !std::isfinite(Real))
        return 0.0f;
    return float(std::clamp((Real - Min) / (Max - Min), 0.0, 1.0));
}

// The port value NormalizedOf maps back to exactly Normalized: the float nearest the real value,
// or the closest float beside it that does (the nearest itself when none within reach does).
inline float PortValueOf(double Min, double Max, float Normalized) {
    const float nearest = float(Min + double(Normalized) * (Max - Min));
    float below = nearest, above = nearest;
    for (int step = 0; step < 64; ++step) {
        if (NormalizedOf(Min, Max, below) == Normalized)
            return below;
        if (NormalizedOf(Min, Max, above) == Normalized)
            return above;
        below = std::nextafter(below, -HUGE_VALF);
        above = std::nextafter(above, HUGE_VALF);
    }
    return nearest;
}

} // namespace brindle::lv2
