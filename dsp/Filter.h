#pragma once
// Base of the single-channel filter family. Every member has the same three parameters (cutoff,
// resonance, bandwidth), processes one sample In -> Out through Process or one millisecond in
// place through ProcessBlock, and keeps its own coefficient formula and difference equation.
// Coefficients change only in the setters (and on a rate change); Process is a fixed sequence of
// multiply-adds.
//
// Members are normally created through TDSPMultiFilter (dsp/MultiFilter.h), which picks one by
// type index; they can also be used directly: construct, SetRateInfo, then the setters.

#include "dsp/DSPControl.h"
#include "dsp/Saturation.h"

#include <cmath>
#include <type_traits>

namespace brindle {

struct TBiquadKernel;
class TDSPFilter;
template <class Kernel, class Base> class TKernelFilter;
// A member that is a plain direct-form-I biquad (see TBiquadKernel below).
using TBiquadMember = TKernelFilter<TBiquadKernel, TDSPFilter>;

// Constants of the coefficient formulas, taken at single precision and widened to double so that
// the coefficients come out as the family has always computed them.
inline constexpr double kFilterPi = double(3.14159265358979323846f);     // 3.1415927
inline constexpr double kFilterTwoPi = double(6.28318530717958647692f);  // 6.2831855
inline constexpr double kFilterSqrt2 = double(1.41421356237309504880f);  // 1.4142135
inline constexpr double kFilterLn2 = double(0.69314718055994530942f);    // 0.6931472
inline constexpr double kFilterHalfPi = double(1.57079632679489661923f); // 1.5707964

// Recursive states snap to exact zero once they fall below this magnitude (-600 dB). Silence then
// decays to true zeros instead of crawling through denormal numbers, which cost a hundred times
// more per operation on x86. The comparison is written so that a NaN state also becomes 0: one
// bad input sample cannot poison a filter for good.
inline constexpr double kFilterTiny = 1e-30;

inline double FlushTiny(double v) {
    return std::fabs(v) >= kFilterTiny ? v : 0.0;
}

// Bound on a filter's recursive state: 2^16 (+96 dB). A stable member driven within full scale
// stays far below it (the loudest, the peaking EQ, peaks near 8500); a member whose coefficients
// jump while it runs (a modulated cutoff or resonance) can pump its state up at every jump and
// grow without bound. After every block the state is checked against the bound: a state beyond
// it is brought back by the loops' soft saturation scaled to the bound, a non-finite one is
// cleared (the filter restarts silent). A power of two, so that values within the bound keep
// every bit.
inline constexpr double kFilterStateLimit = 65536.0;

// Clamp that also maps NaN to the lower bound (fmax/fmin return the other operand for NaN).
inline double ClampSample(double v, double low, double high) {
    return std::fmax(low, std::fmin(v, high));
}

class TDSPFilter : public TDSPControl {
public:
    TDSPFilter();
    ~TDSPFilter() override;

    // Inherited attach / allocate / clear, then the seven rate values, the member's own
    // rate-derived values (RateChanged) and fresh coefficients for the new rate.
    void SetRateInfo(TDSPRateInfo* Info) override;
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    // Base mapping: MapCutoff, MapResonance, MapBand. Members compute their coefficients here.
    void UpdateCoefficients() override;
    // As the base, but every output whose exponent field is zero (denormal or zero) is stored as
    // 0.
    void ProcessBuffer() noexcept override;

    // Setters: an unchanged value does nothing; otherwise store, clamp, UpdateCoefficients. A NaN
    // value is ignored. Called from the parameter path, between blocks.
    virtual void SetBandwidth(double Value); // 0.001 .. 0.999
    virtual void SetResonance(double Value); // 0.001 .. 0.999
    virtual void SetCutoff(double Value);    // 0.001 .. 22050 (the 0..22050 scale, see Hz())
    // SetCutoff, SetResonance and SetBandwidth in one, for a glide step: each value stored as its
    // setter stores it, and the coefficients worked out once when any of them changed. The same
    // member as after the three setters, since the coefficients depend on the settings alone.
    virtual void SetShape(double CutoffValue, double ResonanceValue, double BandwidthValue);

    // One step of a glide: the settings SetShape takes and the samples From .. To - 1 it runs.
    // Callers hand the steps over at most kGlideBatch at a time.
    static constexpr int kGlideBatch = 16;
    struct TGlideStep {
        double Cutoff, Resonance, Bandwidth;
        int From, To;
    };
    // The steps of a glide through Buffer in order, each as SetShape then ProcessRange would run
    // it. A member whose coefficients cost a call to a transcendental function may work out the
    // coefficients of several steps in one pass first; the results are the same. Audio thread.
    virtual void Glide(double* Buffer, const TGlideStep* Steps, int Count) noexcept;

    // Samples From .. To - 1 of Buffer through the member in place, each as In, Process, Out would
    // take it (In and Out left as the last one leaves them). Audio thread.
    virtual void ProcessRange(double* Buffer, int From, int To) noexcept {
        for (int i = From; i < To; ++i) {
            In = Buffer[i];
            Process();
            Buffer[i] = Out;
        }
    }

    // This member as a plain biquad whose block a group kernel may run in its place
    // (dsp/BiquadGroup.h), or null. Audio thread, once per block.
    virtual TBiquadMember* AsBiquad() noexcept { return nullptr; }

    // Brings a runaway state back and clears a non-finite one (kFilterStateLimit); true when it
    // had to. ProcessBlock does it after every block; callers that run Process sample by sample
    // call it once per block. Audio thread.
    virtual bool GuardState() noexcept { return false; }

    // CutoffInt := CutoffMin + (CutoffMax - CutoffMin) * Cutoff / HalfRate, clamped.
    void MapCutoff();
    // ResonanceInt := ResonanceMin + (ResonanceMax - ResonanceMin) * Resonance, clamped.
    void MapResonance();
    // BandInt := BandMin + (BandMax - BandMin) * Bandwidth, clamped.
    void MapBand();

    // A cutoff on the 0..22050 scale re-scaled to the current Nyquist frequency, in Hz.
    double Hz(double c) const { return c / 22050.0 * RateInfo->HalfRate; }
    // min(Cutoff, 16384) / 16384: the cutoff as a 0..1 fraction.
    double C16() const { return std::fmin(Cutoff, 16384.0) / 16384.0; }

    double SrTimes024 = 0.0;  // SampleRate * 0.24
    double SrCenti = 0.0;     // SampleRate * 0.01
    double SrPi = 0.0;        // SampleRate * pi
    double SrTwoPi = 0.0;     // SampleRate * 2 pi
    double PiOverSr = 0.0;    // pi / SampleRate
    double TwoPiOverSr = 0.0; // 2 pi / SampleRate
    double TwoOverSr = 0.0;   // 2 / SampleRate
    TAlignedBuffer ExtraBuffersRaw[3];
    double* ExtraBuffers[3] = {nullptr, nullptr, nullptr}; // created with UseBuffers; unused
    double BandMin = 0.001, BandMax = 22050.0;
    double Cutoff = 8000.0;   // 0.001 .. 22050
    double Resonance = 0.001; // 0.001 .. 0.999
    double Bandwidth = 0.5;   // 0.001 .. 0.999
    std::int16_t Mode = 0;    // variant inside a member (low, high, band pass ...)
    double ResonanceMin = 0.001, ResonanceMax = 0.999;
    double CutoffMin = 10.001, CutoffMax = 16384.0;
    double CutoffInt = 0.0, ResonanceInt = 0.0, BandInt = 0.0; // in the member's own units

protected:
    // The storing half of SetShape: each value stored as its setter stores it; whether any changed.
    bool StoreShape(double CutoffValue, double ResonanceValue, double BandwidthValue);

    // Members with values derived from the rate (MaxFreq, Omega, ...) set them here; it runs on
    // every SetRateInfo before UpdateCoefficients.
    virtual void RateChanged() {}
    // Rate values, RateChanged, UpdateCoefficients for the record in force. Constructors of
    // members call it once their defaults are in place.
    void Refresh();

private:
    void UpdateRateValues();
};

// A member built from a kernel: a struct of coefficients, a struct of state and a pure step
// function y = Step(Coefs, State, x). Process and ProcessBlock run the very same step, so a block
// computes exactly what the samples would; the block loop keeps coefficients and state in locals.
// Process and ProcessBlock are final: whatever runs a member's step elsewhere (the biquad group)
// can rely on them being exactly the kernel's step.
template <class Kernel, class Base = TDSPFilter> class TKernelFilter : public Base {
public:
    using TCoefs = typename Kernel::TCoefs;
    using TState = typename Kernel::TState;

    void Process() final { this->Out = Kernel::Step(Coefs, State, this->In); }

    void ProcessBlock(double* Buffer) noexcept final {
        const TCoefs k = Coefs;
        TState s = State;
        const int n = this->RateInfo->LastMsIndex + 1;
        for (int i = 0; i < n; ++i) {
            this->In = Buffer[i];
            Buffer[i] = Kernel::Step(k, s, Buffer[i]);
        }
        if (n > 0)
            this->Out = Buffer[n - 1];
        State = s;
        GuardState();
    }

    void ProcessRange(double* Buffer, int From, int To) noexcept final {
        const TCoefs k = Coefs;
        TState s = State;
        for (int i = From; i < To; ++i) {
            this->In = Buffer[i];
            Buffer[i] = Kernel::Step(k, s, Buffer[i]);
        }
        if (To > From)
            this->Out = Buffer[To - 1];
        State = s;
    }

    bool GuardState() noexcept final { return brindle::GuardState(State, kFilterStateLimit); }

    void Clear() override {
        Base::Clear();
        State = TState{};
    }

    TBiquadMember* AsBiquad() noexcept override {
        if constexpr (std::is_same_v<TKernelFilter, TBiquadMember>)
            return this;
        else
            return nullptr;
    }

    TCoefs Coefs{};
    TState State{};
};

// Direct-form-I second-order section, y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, the output
// flushed below kFilterTiny. The last output's term is subtracted last: everything before it is
// known a sample ahead, so the recursion carries one multiply and one subtraction per sample.
// Most members of the family are one of these with their own design formula; each says how its
// own coefficient names map onto b0 .. a2.
struct TBiquadKernel {
    struct TCoefs {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    struct TState {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        double y = (c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a2 * s.y2) - c.a1 * s.y1;
        y = FlushTiny(y);
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
};

} // namespace brindle
