#pragma once
// State-variable filters (low, high, band, notch, peak). One state-variable structure runs twice
// per sample on the same state and the same input, so the state advances at twice the sample rate
// and stays stable up to Nyquist. (Feeding the first pass's output back in as the second pass's
// input puts the poles outside the unit circle: in band and peak mode at every cutoff, in the
// other modes near Nyquist. The filter would grow without bound from any input.)

#include "dsp/Filter.h"

namespace brindle {

enum class TSVFOutput { Low, High, Band, Notch, Peak };

struct TSVFCoefs {
    double freq = 0.0;   // pass coefficient at the doubled rate, see SVFFrequencyCoefficient
    double damp = 0.0;   // ResonanceMax + ResonanceMin - ResonanceInt
    double inGain = 0.0; // sqrt(0.5 q + 0.01), q = 2 cos(damp^0.1 pi/2)
};

template <TSVFOutput Output> struct TSVFKernel {
    using TCoefs = TSVFCoefs;
    struct TState {
        double low = 0.0, band = 0.0;
    };
    // The cubic term band - 0.001 band^3 rises up to |band| = sqrt(1 / 0.003) and folds back
    // beyond, where it would throw the state outwards; the band state is held inside that knee
    // so the term stays a soft limiter (at most 12.17 after the term).
    static constexpr double kBandKnee = 18.257418583505537;

    static double Step(const TCoefs& c, TState& s, double x) {
        const double v = FlushTiny(c.inGain * x);
        double low = s.low, band = s.band, y = 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            band = ClampSample(band, -kBandKnee, kBandKnee);
            band = band - 0.001 * band * band * band;
            const double high = v - low - c.damp * band;
            band = band + c.freq * high;
            low = low + c.freq * band;
            if constexpr (Output == TSVFOutput::Low)
                y = low;
            else if constexpr (Output == TSVFOutput::High)
                y = high;
            else if constexpr (Output == TSVFOutput::Band)
                y = band;
            else if constexpr (Output == TSVFOutput::Notch)
                y = high + low;
            else
                y = low - high;
        }
        // Input, low pass and band states flushed once per sample, so that silence ends in
        // exact zeros.
        s.low = FlushTiny(low);
        s.band = FlushTiny(band);
        return FlushTiny(y);
    }
};

// Pass coefficient for a frequency fHz at rate R, the structure stepping at 2R:
// 2 sin(pi fHz / (2R)), fHz limited to 1 Hz .. R/2, and kept below 0.9 of the stability limit
// sqrt(damp^2 + 4) - damp of the two-pass structure (which only bites for high damping near
// Nyquist).
double SVFFrequencyCoefficient(double fHz, double rate, double damp);
// The design for a frequency (Hz), a damping and the member's resonance range.
TSVFCoefs SVFDesign(double fHz, double rate, double damp);

// Mode 0 low, 1 high, 2 band, 3 notch (cutoff at Hz(Cutoff)) and 4 peak (3000 .. 5000 Hz over
// the cutoff range). CutoffInt holds the frequency in Hz the member is tuned to.
class TStateVariableFilter1Base : public TDSPFilter {
protected:
    // The tuning frequency in Hz for the current Cutoff.
    double TuningFrequency() const;
};

template <TSVFOutput Output>
class TStateVariableFilter1 : public TKernelFilter<TSVFKernel<Output>, TStateVariableFilter1Base> {
public:
    TStateVariableFilter1(double resonanceMin, double resonanceMax) {
        this->Mode = std::int16_t(Output);
        this->ResonanceMin = resonanceMin;
        this->ResonanceMax = resonanceMax;
    }
    void UpdateCoefficients() override {
        this->MapResonance();
        this->CutoffInt = this->TuningFrequency();
        const double damp = this->ResonanceMax + this->ResonanceMin - this->ResonanceInt;
        this->Coefs = SVFDesign(this->CutoffInt, this->RateInfo->SampleRate, damp);
    }
};

class TStateVariableFilter1LP : public TStateVariableFilter1<TSVFOutput::Low> {
public:
    TStateVariableFilter1LP() : TStateVariableFilter1(0.03, 0.4) { Refresh(); }
};

class TStateVariableFilter1HP : public TStateVariableFilter1<TSVFOutput::High> {
public:
    TStateVariableFilter1HP() : TStateVariableFilter1(0.33, 0.55) { Refresh(); }
};

class TStateVariableFilter1BP : public TStateVariableFilter1<TSVFOutput::Band> {
public:
    TStateVariableFilter1BP() : TStateVariableFilter1(0.395, 0.55) { Refresh(); }
};

class TStateVariableFilter1NOTCH : public TStateVariableFilter1<TSVFOutput::Notch> {
public:
    TStateVariableFilter1NOTCH() : TStateVariableFilter1(0.3, 0.65) { Refresh(); }
};

class TStateVariableFilter1PEAKING : public TStateVariableFilter1<TSVFOutput::Peak> {
public:
    TStateVariableFilter1PEAKING() : TStateVariableFilter1(0.7, 0.999) {
        CutoffMin = 3000.0;
        CutoffMax = 5000.0;
        Refresh();
    }
};

} // namespace brindle
