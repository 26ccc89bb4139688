/*
 * Design of the doubled-rate state-variable sections. SVFDesign takes its input gain from the
 * damping and its pass coefficient from SVFFrequencyCoefficient, at the frequency TuningFrequency
 * picks.
 */
#include "dsp/StateVariableFilters.h"

namespace brindle {

double SVFFrequencyCoefficient(double fHz, double rate, double damp) {
    const double f = std::fmax(1.0, std::fmin(fHz, rate / 2.0));
    const double limit = 0.9 * (std::sqrt(damp * damp + 4.0) - damp);
    return std::fmin(2.0 * std::sin(kFilterPi * f / (2.0 * rate)), limit);
}

TSVFCoefs SVFDesign(double fHz, double rate, double damp) {
    const double h = std::pow(damp, 0.1);
    const double q = 2.0 * std::cos(h * kFilterHalfPi);
    const double inGain = q != 0.0 ? std::sqrt(0.5 * q + 0.01) : 0.0;
    return {SVFFrequencyCoefficient(fHz, rate, damp), damp, inGain};
}

double TStateVariableFilter1Base::TuningFrequency() const {
    if (Mode != std::int16_t(TSVFOutput::Peak))
        return Hz(Cutoff);
    // Peak mode maps Cutoff linearly: Cutoff 0 gives CutoffMin and Cutoff = 0.48 R gives
    // CutoffMax.
    return CutoffMin + (CutoffMax - CutoffMin) * Cutoff / (0.48 * RateInfo->SampleRate);
}

} // namespace brindle
