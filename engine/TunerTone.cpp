#include "engine/TunerTone.h"

#include <cmath>

namespace brindle {
namespace {

// 2 pi as the single-precision constant the tone has always used.
constexpr double kTwoPi = double(6.2831855f);

double waveValue(std::int32_t wave, double p) {
    switch (wave) {
    case TTunerTone::Saw:
        return 2.0 * p - 1.0;
    case TTunerTone::Square:
        return p >= 0.5 ? 1.0 : -1.0;
    case TTunerTone::Triangle:
        return p >= 0.5 ? 3.0 - 4.0 * p : 4.0 * p - 1.0;
    default:
        return std::sin(p * kTwoPi);
    }
}

} // namespace

double TTunerTone::Frequency() const {
    return 6.875 * std::exp2((Note.load() + 3) / 12.0);
}

void TTunerTone::AddTo(double* interleaved, int frames, double samplePeriod) {
    const double increment = Frequency() * samplePeriod;
    const std::int32_t wave = Wave.load();
    for (int i = 0; i < frames; ++i) {
        const double value = waveValue(wave, Phase);
        interleaved[2 * i] += value;
        interleaved[2 * i + 1] += value;
        Phase += increment;
        if (Phase >= 1.0) // one subtraction normally; floor keeps it in range for any step
            Phase -= std::floor(Phase);
    }
}

} // namespace brindle
