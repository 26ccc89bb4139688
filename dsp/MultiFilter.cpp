/*
 * Holds one filter chosen from a table of 51 factories and swaps it for another when the type
 * changes. The swap carries the old filter's cutoff, resonance and bandwidth over to the new one.
 * On the audio thread, new filters come from a standby pool and old ones go back to it, so the
 * swap neither allocates nor frees there. ProcessBlock compares the filter's settings with those
 * held from the last block. When they differ, it glides the block through small steps from the
 * held settings to the new ones. Rate, buffer and clear changes drop the held settings and rebuild
 * the pool, so pooled filters never carry an outdated setup.
 */
#include "dsp/MultiFilter.h"

#include "dsp/AudioThread.h"
#include "dsp/BiquadFilters.h"
#include "dsp/ButterworthFilters.h"
#include "dsp/LadderFilters.h"
#include "dsp/PoleFilters.h"
#include "dsp/RBJFilters.h"
#include "dsp/ResonatorFilters.h"
#include "dsp/Rounding.h"
#include "dsp/SettingGlide.h"
#include "dsp/SimpleFilters.h"
#include "dsp/StateVariableFilters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brindle {
namespace {

// One table row: a label and a plain function pointer, so the whole table can be constexpr.
struct TFilterType {
    std::string_view Name;
    std::unique_ptr<TDSPFilter> (*Create)();
};

// Each instantiation is a distinct function whose address fills a table row's Create.
template <class T> std::unique_ptr<TDSPFilter> make() {
    return std::make_unique<T>();
}

// Type index -> display name and member class. Indices 36 and 37 create identical members.
constexpr std::array<TFilterType, kFilterTypeCount> kFilterTypes{{
    {"BW LP", make<TButterworthFilter1LP>},
    {"BW HP", make<TButterworthFilter1HP>},
    {"BW LP2", make<TButterworthFilter2LP>},
    {"BW HP2", make<TButterworthFilter2HP>},
    {"BW BP2", make<TButterworthFilter2BP>},
    {"BW BR2", make<TButterworthFilter2BR>},
    {"12DB LP", make<TDSPOnePoleFilterLP>},
    {"24DB LP", make<T24DBResonantLPFilter1>},
    {"24DB LP2", make<T24DBResonantFilter3>},
    {"24DB LP3", make<T24DBResonantFilter2LP>},
    {"24DB HP", make<T24DBResonantFilter2HP>},
    {"24DB BP", make<T24DBResonantFilter2BP>},
    {"LP1", make<TXResonantFilter1>},
    {"MINI LP", make<TStateVariableFilter1LP>},
    {"MINI HP", make<TStateVariableFilter1HP>},
    {"MINI BP", make<TStateVariableFilter1BP>},
    {"MINI NOTCH", make<TStateVariableFilter1NOTCH>},
    {"PEAKING", make<TStateVariableFilter1PEAKING>},
    {"IIR NOTCH", make<TIIRNotchFilter1>},
    {"RES", make<TResonatorFilter2>},
    {"XX LP", make<TRBJFilterLP>},
    {"XX HP", make<TRBJFilterHP>},
    {"XX BPFS", make<TRBJFilterBPFS>},
    {"XX BPFP", make<TRBJFilterBPFP>},
    {"XX NOTCH", make<TRBJFilterNotch>},
    {"XX APF", make<TRBJFilterAPF>},
    {"PEAK-EQ", make<TRBJFilterPeakIngEQ>},
    {"LOWSHELF", make<TRBJFilterLowShelf>},
    {"HIGHSHELF", make<TRBJFilterHighShelf>},
    {"Bandpass", make<TCFilterXBP>},
    {"Scream", make<TCFilterXPhaser>},
    {"4PoleEQ1", make<TBiquadFilter14PoleEQ1>},
    {"4PoleEQ2", make<TBiquadFilter14PoleEQ2>},
    {"4PoleLP", make<TBiquadFilter14PoleLP>},
    {"Vocal1", make<TBiquadFilter1Vocal1>},
    {"Vocal2", make<TBiquadFilter1Vocal2>},
    {"RND1", make<TPinkNoiseFilter>},
    {"RND2", make<TPinkNoiseFilter>},
    {"Dummy", make<TDummyFilter>},
    {"LP-Simple", make<TSimpleLP>},
    {"HP-Simple", make<TSimpleHP>},
    {"DCBlock", make<TPoleDCBlockFilter>},
    {"Allpass", make<TPoleAllpassFilter>},
    {"1/f", make<TSimple1F2Pole>},
    {"LPx8", make<TMoogFilter>},
    {"LPx4", make<T303Filter>},
    {"2PoleLP", make<TSimpleLP2Pole>},
    {"LPLow1", make<TLowLP1>},
    {"LPLow2", make<TLowLP2>},
    {"LPLow3", make<TLowLP3>},
    {"LPLow4", make<TLowLP4>},
}};

} // namespace

std::string_view TDSPMultiFilter::TypeName(int Index) {
    if (Index < 0 || Index >= kFilterTypeCount)
        return {};
    return kFilterTypes[std::size_t(Index)].Name;
}

// An out-of-range index falls back to row 0 instead of failing, so a member is always returned.
std::unique_ptr<TDSPFilter> TDSPMultiFilter::CreateFilter(int Index) {
    if (Index < 0 || Index >= kFilterTypeCount)
        Index = 0;
    return kFilterTypes[std::size_t(Index)].Create();
}

TDSPMultiFilter::TDSPMultiFilter() {
    // The qualified call runs this class's version; Member is still null here, so only the base
    // setting and the pool drop take effect.
    TDSPMultiFilter::SetUseBuffers(false);
    TypeValue = 123.0; // differs from every valid type, so the first SetType builds a member
    // With TypeValue at 123, SetType(0.0) passes its equality test and builds a row-0 member.
    SetType(0.0);
}

TDSPMultiFilter::~TDSPMultiFilter() = default;

void TDSPMultiFilter::SetType(double Value) {
    // NaN needs its own test: NaN == TypeValue is false, so without it NaN would reach std::clamp.
    if (Value == TypeValue || std::isnan(Value))
        return;
    // Cleared before the exchange, so ProcessBuffer skips the slot until the exchange has
    // finished.
    Ready = false;
    try {
        TypeValue = std::clamp(Value, 0.0, double(kFilterTypeCount - 1));
        // Worked values: 2.5 gives 2, 3.5 gives 4, 60 is first clamped to 50, and -1 becomes 0.
        TypeIndex = int(RoundHalfEven(TypeValue));
        ExchangeMember();
        Ready = true;
    } catch (...) {
        // Left not ready: ProcessBuffer passes until a later SetType succeeds.
    }
}

void TDSPMultiFilter::ExchangeMember() {
    const bool hadMember = Member != nullptr;
    double cutoff = 0.0, resonance = 0.0, bandwidth = 0.0;
    // The settings are read before Retire moves Member away, since Member is empty afterwards.
    if (hadMember) {
        cutoff = Member->Cutoff;
        resonance = Member->Resonance;
        bandwidth = Member->Bandwidth;
        Retire(std::move(Member), MemberType);
    }
    MemberType = TypeIndex;
    // The held settings belong to the old member, so the first block of the new one takes its
    // settings at once instead of gliding.
    DropHeldSettings();
    Member = FreshMember();
    Member->Clear();
    // Only a replacement takes carried settings; the constructor's first member keeps its own
    // defaults.
    if (hadMember) {
        Member->SetUseBuffers(UseBuffers);
        Member->SetCutoff(cutoff);
        Member->SetResonance(resonance);
        Member->SetBandwidth(bandwidth);
    }
}

std::unique_ptr<TDSPFilter> TDSPMultiFilter::FreshMember() {
    // Off the audio thread, or when the pool has no member of this type, control falls through to
    // a new allocation.
    if (OnAudioThread())
        if (std::unique_ptr<TDSPFilter> ready = Standby.Take(std::size_t(TypeIndex)))
            return ready;
    std::unique_ptr<TDSPFilter> member = CreateFilter(TypeIndex);
    Attach(*member);
    return member;
}

void TDSPMultiFilter::Retire(std::unique_ptr<TDSPFilter> Old, int Type) {
    // A member given back is cleared and takes the slot's three settings when it is used again,
    // as a fresh one does: attached to the same rate record, it is one.
    if (OnAudioThread())
        Standby.GiveBack(std::size_t(Type), std::move(Old));
}

void TDSPMultiFilter::Upkeep() {
    // Refill hands each type index to the lambda, which builds the member the same way FreshMember
    // does.
    Standby.Refill([this](int type) {
        std::unique_ptr<TDSPFilter> member = CreateFilter(type);
        Attach(*member);
        return member;
    });
}

void TDSPMultiFilter::DropStandby() {
    Standby.Clear();
    // The pool is refilled only when it reports it is wanted, so a slot that never ran Upkeep
    // stays without standby members.
    if (Standby.IsWanted())
        Upkeep();
}

void TDSPMultiFilter::Attach(TDSPFilter& member) {
    member.SetUseBuffers(UseBuffers);
    member.SetRateInfo(RateInfo); // allocates, clears and updates the coefficients
}

void TDSPMultiFilter::Process() {
    // With no member the slot passes its input straight through.
    if (!Member) {
        Out = In;
        return;
    }
    Member->In = In;
    Member->Process();
    Out = Member->Out;
}

void TDSPMultiFilter::ProcessRange(double* Buffer, int From, int To) noexcept {
    if (From >= To)
        return;
    if (!Member) {
        // The buffer is left untouched, and In and Out follow its last sample as a member would
        // have left them.
        In = Out = Buffer[To - 1];
        return;
    }
    Member->ProcessRange(Buffer, From, To);
    In = Member->In;
    Out = Member->Out;
}

void TDSPMultiFilter::ProcessBlock(double* Buffer) noexcept {
    if (!Member)
        return;
    // A glide only happens after a previous block, because Gliding is false while the held
    // settings are NaN.
    if (Gliding())
        GlideBlock(Buffer);
    else
        Member->ProcessBlock(Buffer);
    // Runs after either path, so the next Gliding test compares against the settings this block
    // ended on.
    HoldSettings();
}

bool TDSPMultiFilter::Gliding() const noexcept {
    // NaN held settings (none yet) compare unequal too: they are tested first.
    return Member && !std::isnan(HeldCutoff) &&
           (Member->Cutoff != HeldCutoff || Member->Resonance != HeldResonance ||
            Member->Bandwidth != HeldBandwidth);
}

void TDSPMultiFilter::HoldSettings() noexcept {
    if (!Member)
        return;
    HeldCutoff = Member->Cutoff;
    HeldResonance = Member->Resonance;
    HeldBandwidth = Member->Bandwidth;
}

void TDSPMultiFilter::DropHeldSettings() noexcept {
    HeldCutoff = HeldResonance = HeldBandwidth = kNoSetting;
}

void TDSPMultiFilter::GlideBlock(double* Buffer) noexcept {
    TDSPFilter& member = *Member;
    // The targets are read once, so every step of this block heads for the same end point.
    const double cutoff = member.Cutoff, resonance = member.Resonance;
    const double bandwidth = member.Bandwidth;
    const auto along = [](double a, double b, double t) { return a + (b - a) * t; };
    const TFrequencyGlide frequency(HeldCutoff, cutoff);
    // The steps go to the member a batch at a time, so that it may work out the coefficients of
    // a batch in one pass.
    constexpr int kBatch = TDSPFilter::kGlideBatch;
    TDSPFilter::TGlideStep steps[kBatch];
    int count = 0;
    // The block's sample count is LastMsIndex + 1. The first callback fills the pending step's
    // settings, taking the exact targets on the last step. The second callback gives that step its
    // sample range.
    GlideInSteps(
        RateInfo->LastMsIndex + 1,
        [&](double t, bool last) {
            TDSPFilter::TGlideStep& step = steps[count];
            step.Cutoff = last ? cutoff : frequency.At(t);
            step.Resonance = last ? resonance : along(HeldResonance, resonance, t);
            step.Bandwidth = last ? bandwidth : along(HeldBandwidth, bandwidth, t);
        },
        [&](int from, int to) {
            steps[count].From = from;
            steps[count].To = to;
            // A full batch is flushed at once and the array is reused from slot 0.
            if (++count == kBatch) {
                member.Glide(Buffer, steps, count);
                count = 0;
            }
        });
    // Flushes the partial last batch, which holds at most kBatch - 1 steps.
    if (count > 0)
        member.Glide(Buffer, steps, count);
    // Called once per glided block, as for a plain block.
    member.GuardState();
}

void TDSPMultiFilter::ProcessBuffer() noexcept {
    if (!Ready || !Member || !InBuffer || !OutBuffer)
        return;
    // LastBlockIndex is inclusive, so the loop runs LastBlockIndex + 1 samples.
    for (int i = 0; i <= RateInfo->LastBlockIndex; ++i) {
        Member->In = InBuffer[i];
        Member->Process();
        OutBuffer[i] = Member->Out;
    }
}

void TDSPMultiFilter::SetUseBuffers(bool Value) {
    TDSPControl::SetUseBuffers(Value);
    if (Member)
        Member->SetUseBuffers(Value);
    // Standby members were attached with the old buffer setting, so they are dropped and rebuilt.
    DropStandby();
}

void TDSPMultiFilter::SetRateInfo(TDSPRateInfo* Info) {
    TDSPControl::SetRateInfo(Info);
    // Held settings from the old rate would make a glide across unrelated coefficients, so the
    // next block jumps instead.
    DropHeldSettings();
    if (Member)
        Member->SetRateInfo(RateInfo);
    DropStandby();
}

void TDSPMultiFilter::Clear() {
    TDSPControl::Clear();
    DropHeldSettings();
    if (Member)
        Member->Clear();
}

void TDSPMultiFilter::UpdateCoefficients() {
    DropHeldSettings();
    // Re-running Attach reapplies the rate record, which clears the member's state as well as
    // updating its coefficients.
    if (Member)
        Attach(*Member);
}

} // namespace brindle
