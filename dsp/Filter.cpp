/*
 * Implements the shared base of the filter family: seven rate-derived constants, the clamped
 * parameter setters, the linear parameter mappings and the block and glide loops. Refresh is the
 * path taken after a rate change: rate values first, then the member's RateChanged, then
 * UpdateCoefficients. The setters and SetShape store through storeParameter and recompute
 * coefficients only when it reports a change. Glide chains SetShape with ProcessRange, one step
 * after another.
 */
#include "dsp/Filter.h"

#include <algorithm>

namespace brindle {

// Inside this constructor UpdateCoefficients resolves to the base mapping, so member constructors
// call Refresh again once their own ranges are set.
TDSPFilter::TDSPFilter() {
    UpdateRateValues();
    UpdateCoefficients();
}

TDSPFilter::~TDSPFilter() {
    // The qualified call runs this class's release, which frees the three extra buffers before the
    // inherited ones.
    TDSPFilter::Deallocate();
}

void TDSPFilter::SetRateInfo(TDSPRateInfo* Info) {
    TDSPControl::SetRateInfo(Info);
    Refresh();
}

void TDSPFilter::Refresh() {
    // Order matters: RateChanged and the coefficient formulas read the rate values set first.
    UpdateRateValues();
    RateChanged();
    UpdateCoefficients();
}

void TDSPFilter::UpdateRateValues() {
    const double rate = RateInfo->SampleRate;
    const double period = RateInfo->SamplePeriod;
    // At 44100 Hz: SrTimes024 = 10584 and SrCenti = 441.
    SrTimes024 = rate * 0.24;
    SrCenti = rate * 0.01;
    SrPi = rate * kFilterPi;
    SrTwoPi = rate * kFilterTwoPi;
    PiOverSr = kFilterPi * period;
    TwoPiOverSr = kFilterTwoPi * period;
    TwoOverSr = 2.0 * period;
}

void TDSPFilter::Allocate() {
    TDSPControl::Allocate();
    if (!UseBuffers)
        return;
    for (int i = 0; i < 3; ++i) {
        ExtraBuffersRaw[i].Allocate(std::size_t(RateInfo->BufferBytes));
        ExtraBuffers[i] = ExtraBuffersRaw[i].Data();
    }
}

void TDSPFilter::Deallocate() {
    for (TAlignedBuffer& buffer : ExtraBuffersRaw)
        buffer.Free();
    TDSPControl::Deallocate();
}

void TDSPFilter::ResetPointers() {
    for (double*& buffer : ExtraBuffers)
        buffer = nullptr;
    TDSPControl::ResetPointers();
}

void TDSPFilter::UpdateCoefficients() {
    MapCutoff();
    MapResonance();
    MapBand();
}

void TDSPFilter::ProcessBuffer() noexcept {
    if (!InBuffer || !OutBuffer)
        return;
    // LastBlockIndex is inclusive, so a block of n samples takes n steps.
    for (int i = 0; i <= RateInfo->LastBlockIndex; ++i) {
        In = InBuffer[i];
        Process();
        OutBuffer[i] = std::fpclassify(Out) == FP_SUBNORMAL ? 0.0 : Out;
    }
}

namespace {

// Stores a clamped parameter value; false when nothing changed (same value, or NaN).
bool storeParameter(double& field, double value, double low, double high) {
    // The comparison comes before clamping: with Cutoff at 22050, SetCutoff(30000) differs, stores
    // 22050 again and still reports a change.
    if (value == field || std::isnan(value))
        return false;
    field = std::clamp(value, low, high);
    return true;
}

} // namespace

void TDSPFilter::SetBandwidth(double Value) {
    if (storeParameter(Bandwidth, Value, 0.001, 0.999))
        UpdateCoefficients();
}

void TDSPFilter::SetResonance(double Value) {
    if (storeParameter(Resonance, Value, 0.001, 0.999))
        UpdateCoefficients();
}

void TDSPFilter::SetCutoff(double Value) {
    if (storeParameter(Cutoff, Value, 0.001, 22050.0))
        UpdateCoefficients();
}

bool TDSPFilter::StoreShape(double CutoffValue, double ResonanceValue, double BandwidthValue) {
    bool changed = storeParameter(Cutoff, CutoffValue, 0.001, 22050.0);
    // The code uses |= rather than || so that every value is stored even after an earlier one has
    // changed.
    changed |= storeParameter(Resonance, ResonanceValue, 0.001, 0.999);
    changed |= storeParameter(Bandwidth, BandwidthValue, 0.001, 0.999);
    return changed;
}

void TDSPFilter::SetShape(double CutoffValue, double ResonanceValue, double BandwidthValue) {
    if (StoreShape(CutoffValue, ResonanceValue, BandwidthValue))
        UpdateCoefficients();
}

void TDSPFilter::Glide(double* Buffer, const TGlideStep* Steps, int Count) noexcept {
    for (int k = 0; k < Count; ++k) {
        const TGlideStep& step = Steps[k];
        // SetShape recomputes coefficients only when a step's settings differ from the ones in
        // force.
        SetShape(step.Cutoff, step.Resonance, step.Bandwidth);
        ProcessRange(Buffer, step.From, step.To);
    }
}

void TDSPFilter::MapCutoff() {
    // A nonpositive half rate divides by 1 instead of zero.
    const double halfRate = RateInfo->HalfRate > 0 ? RateInfo->HalfRate : 1;
    // With the defaults at 44100 Hz, Cutoff 8000 gives 10.001 + 16373.999 * 8000 / 22050 ≈ 5950.7.
    CutoffInt =
        std::clamp(CutoffMin + (CutoffMax - CutoffMin) * Cutoff / halfRate, CutoffMin, CutoffMax);
}

void TDSPFilter::MapResonance() {
    ResonanceInt = std::clamp(ResonanceMin + (ResonanceMax - ResonanceMin) * Resonance,
                              ResonanceMin, ResonanceMax);
}

void TDSPFilter::MapBand() {
    BandInt = std::clamp(BandMin + (BandMax - BandMin) * Bandwidth, BandMin, BandMax);
}

} // namespace brindle
