/*
 * Runs one millisecond of stereo audio through seven effect units, either one after another or
 * side by side, and keeps switching and reordering click-free. Two orders are kept: Order, which
 * parameters edit, and Playing, which processing follows until the engine calls TakeOrder. Each
 * unit has a TSwitchFade that FollowSwitch steers toward the unit's Enabled flag every block,
 * gliding while FadesLive is set and jumping otherwise. SwitchUnit mostly flips flags; the
 * processing loops do the fading and clear a unit once it has faded out. Recreate must precede
 * ResizeScratch, which reads the reverb's rate record.
 */
#include "engine/EffectRack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brindle {

namespace {

// Order positions after construction: reverb, distortion, chorus, XFilter, delay, phaser, EQ.
constexpr std::array<TParamUnit, TEffectRack::kUnitCount> kInitialOrder = {
    TParamUnit::Reverb, TParamUnit::Distortion, TParamUnit::Chorus, TParamUnit::XFilter,
    TParamUnit::Delay,  TParamUnit::Phaser,     TParamUnit::EQ,
};

} // namespace

// Both orders start equal, so OrderPending is false until a parameter moves a unit; tailCounter is
// held by reference and must outlive the rack.
TEffectRack::TEffectRack(const std::int32_t& tailCounter)
    : TailCounter(tailCounter), Order(kInitialOrder), Playing(kInitialOrder) {
    // Recreate comes first because ResizeScratch takes the fade length from the reverb's rate
    // record, and there is no reverb before Recreate makes one.
    Recreate();
    ResizeScratch(DefaultRateInfo.BufferLength);
}

// Replacing the unique_ptrs destroys the old units and LFOs, so any pointer taken earlier from
// Unit() or Lfo() dangles afterwards; Order, Playing and the fades are left as they are.
void TEffectRack::Recreate() {
    for (auto& lfo : Lfos) {
        lfo = std::make_unique<TDSPOscillator>();
        lfo->SetRateInfo(&ControlRateInfo);
    }
    Reverb = std::make_unique<TDSPReverbX>();
    // Each new reverb has to be tied to the tail counter again, because the old binding went with
    // the destroyed object.
    Reverb->AttachSilentBlocks(TailCounter);
    Distortion = std::make_unique<TDSPXDistortion>();
    Chorus = std::make_unique<TDSPXChorus>();
    XFilter = std::make_unique<TDSPXXFilter>();
    Delay = std::make_unique<TDSPXDelay>();
    Phaser = std::make_unique<TDSPXPhaser>();
    Eq = std::make_unique<TDSPXEq>();
}

void TEffectRack::SetRateInfo(TDSPRateInfo* info, float tempo) {
    // kInitialOrder is walked only to visit each unit exactly once; which order is used makes no
    // difference here.
    for (TParamUnit unit : kInitialOrder) {
        TDSPStereoEffect* effect = Unit(unit);
        effect->SetRateInfo(info);
        // Before a host has reported a tempo there is none to hand on: a tempo of 0 would
        // shrink every tick length to nothing, so the units keep their own until then.
        if (tempo > 0.0f)
            effect->SetTempo(tempo);
    }
    // The LFOs run at the control rate, so they get ControlRateInfo rather than the audio record
    // passed in.
    for (auto& lfo : Lfos)
        lfo->SetRateInfo(&ControlRateInfo);
    OutFilterL.SetRateInfo(info);
    OutFilterR.SetRateInfo(info);
    // The scratch is sized to the record's buffer length, and the loops use MsLength samples of it
    // per call.
    ResizeScratch(info->BufferLength);
}

void TEffectRack::ResizeScratch(int length) {
    for (std::vector<double>* buffer :
         {&SumLeft, &SumRight, &ScratchLeft, &ScratchRight, &Gains, &GainSum})
        buffer->assign(std::size_t(length), 0.0);
    // The fade length is kMilliseconds counted in samples, since MsLength is the number of samples
    // in one millisecond: for example, at 48 samples per millisecond a 3-millisecond fade would be
    // 144 samples.
    const int fade = int(std::lround(TSwitchFade::kMilliseconds * Reverb->RateInfo->MsLength));
    for (TSwitchFade& f : Fades)
        f.SetLength(fade);
    // After a resize the next FollowSwitch settles every fade at once. Fades glide again only once
    // the engine sets FadesLive.
    FadesLive = false;
}

void TEffectRack::SwitchUnit(TParamUnit unit, bool on) {
    TDSPStereoEffect* effect = Unit(unit);
    const TSwitchFade& fade = Fades[std::size_t(unit)];
    // Turning on a unit whose fade-out is still running sets the flag alone and skips SetEnabled.
    // The unit then turns back from its current level with its memories kept.
    if (on && !effect->Enabled && !fade.SettledAt(false)) {
        effect->Enabled = true; // back from a fade-out under way
    } else if (!on && effect->Enabled && FadesLive) {
        effect->Enabled = false; // cleared once faded out
    } else {
        // Every other case, including switching off while nothing plays, goes through SetEnabled
        // at once.
        effect->SetEnabled(on);
    }
}

void TEffectRack::ClearWhenFadedOut(TParamUnit unit, const TSwitchFade& fade) {
    // Called right after a fade step, so the clear happens in the block whose step reached full
    // off; a unit still fading keeps its state.
    if (fade.SettledAt(false))
        Unit(unit)->ClearState();
}

TSwitchFade& TEffectRack::FollowSwitch(TParamUnit unit) {
    TSwitchFade& fade = Fades[std::size_t(unit)];
    const bool on = Unit(unit)->Enabled;
    // Head glides toward the flag over the fade length and Jump settles there at once; either way
    // the fade now targets the unit's current Enabled.
    if (FadesLive)
        fade.Head(on);
    else
        fade.Jump(on);
    return fade;
}

void TEffectRack::SetTempo(float tempo) {
    for (TParamUnit unit : kInitialOrder)
        Unit(unit)->SetTempo(tempo);
}

void TEffectRack::ClearAllStates() {
    for (TParamUnit unit : kInitialOrder)
        Unit(unit)->ClearState();
}

void TEffectRack::SilenceUnits() {
    for (TParamUnit unit : kInitialOrder)
        Unit(unit)->ResetSignal();
    OutFilterL.Clear();
    OutFilterR.Clear();
}

void TEffectRack::RestartSignal() {
    for (TParamUnit unit : kInitialOrder) {
        Unit(unit)->SettleGains();
        Unit(unit)->ResetSignal();
        Unit(unit)->Restart();
    }
    for (auto& lfo : Lfos)
        lfo->Restart();
    OutFilterL.Clear();
    OutFilterR.Clear();
}

TDSPStereoEffect* TEffectRack::Unit(TParamUnit unit) const {
    // Engine, or any value outside the seven units, yields null. The callers in this file pass
    // units from Order, Playing or kInitialOrder, which never hold Engine.
    switch (unit) {
    case TParamUnit::Reverb:
        return Reverb.get();
    case TParamUnit::Distortion:
        return Distortion.get();
    case TParamUnit::Phaser:
        return Phaser.get();
    case TParamUnit::Delay:
        return Delay.get();
    case TParamUnit::Chorus:
        return Chorus.get();
    case TParamUnit::XFilter:
        return XFilter.get();
    case TParamUnit::EQ:
        return Eq.get();
    case TParamUnit::Engine:
        break;
    }
    return nullptr;
}

int TEffectRack::PositionOf(TParamUnit unit) const {
    // A unit absent from Order, such as Engine, gives -1.
    const auto it = std::find(Order.begin(), Order.end(), unit);
    return it == Order.end() ? -1 : int(it - Order.begin());
}

int TEffectRack::MoveUnit(TParamUnit unit, int position) {
    const int from = PositionOf(unit);
    // Nothing moves for an unknown unit, a position outside 0..6 or the unit's own position; each
    // of these returns -1.
    if (from < 0 || position < 0 || position >= kUnitCount || from == position)
        return -1;
    // This is a swap, not a shift. From Reverb, Distortion, Chorus, XFilter, Delay, Phaser, EQ,
    // moving EQ to position 1 gives Reverb, EQ, Chorus, XFilter, Delay, Phaser, Distortion and
    // returns 6, where Distortion now sits.
    std::swap(Order[std::size_t(from)], Order[std::size_t(position)]);
    return from;
}

bool TEffectRack::Sounds(TParamUnit unit) const {
    const TSwitchFade& fade = Fades[std::size_t(unit)];
    // A unit switched off still sounds until its fade has settled at off.
    return Unit(unit)->Enabled || !fade.SettledAt(false);
}

void TEffectRack::DipInput(double* left, double* right, int n) const {
    // A null InputDip leaves the samples untouched.
    if (!InputDip)
        return;
    for (int i = 0; i < n; ++i) {
        left[i] *= InputDip[i];
        right[i] *= InputDip[i];
    }
}

bool TEffectRack::AnyUnitSounds() const {
    // Order and Playing hold the same units, so scanning Order answers for both.
    return std::any_of(Order.begin(), Order.end(), [this](TParamUnit u) { return Sounds(u); });
}

bool TEffectRack::OrderChangeAudible() const {
    // Returns the first position at or after from whose unit sounds, or the list's size when none
    // is left.
    auto next = [this](const std::array<TParamUnit, kUnitCount>& order, std::size_t from) {
        while (from < order.size() && !Sounds(order[from]))
            ++from;
        return from;
    };
    std::size_t a = next(Order, 0), b = next(Playing, 0);
    // Silent units are skipped on both sides and the sounding ones compared pair by pair. With
    // only Chorus on, swapping Reverb and Distortion is inaudible; with both of them on, it is
    // audible.
    for (; a < Order.size() && b < Playing.size(); a = next(Order, a + 1), b = next(Playing, b + 1))
        if (Order[a] != Playing[b])
            return true;
    return false; // the same units in the same sequence (each list holds each unit once)
}

// What the units hear is finite: the rack's input is made finite before it reaches the rack,
// every unit's output is (its guard sees to that), and fades and dips scale by finite gains.
constexpr bool kInputFinite = true;

void TEffectRack::ProcessSeries(double* left, double* right) {
    // n is one millisecond of samples; every unit was handed the same rate record, so the reverb's
    // serves for all.
    const int n = Reverb->RateInfo->MsLength;
    for (TParamUnit unit : Playing) {
        TDSPStereoEffect* effect = Unit(unit);
        effect->RackPlaying = FadesLive;
        TSwitchFade& fade = FollowSwitch(unit);
        // A unit settled off passes the running signal on untouched and undipped. Every other unit
        // dips the running signal in place, so the dip also reaches the units after it.
        if (fade.SettledAt(false))
            effect->SettleGains();
        else
            DipInput(left, right, n);
        if (fade.SettledAt(true)) {
            effect->Run(left, right, kInputFinite);
        } else if (!fade.Settled()) { // the unit and its input, crossfaded
            // The dry input is saved before Run overwrites left and right in place.
            std::copy_n(left, n, ScratchLeft.data());
            std::copy_n(right, n, ScratchRight.data());
            fade.Next(Gains.data(), n);
            const double* g = Gains.data();
            if (fade.Target()) {
                // Coming in, the unit hears its input fade in too, so what its lines replay
                // later starts smoothly.
                for (int i = 0; i < n; ++i) {
                    left[i] *= g[i];
                    right[i] *= g[i];
                }
                effect->Run(left, right, kInputFinite);
                for (int i = 0; i < n; ++i) {
                    // Coming in, the unit's input was already scaled by g, so only the dry
                    // remainder 1 − g is added to its output.
                    left[i] += (1.0 - g[i]) * ScratchLeft[std::size_t(i)];
                    right[i] += (1.0 - g[i]) * ScratchRight[std::size_t(i)];
                }
            } else {
                effect->Run(left, right, kInputFinite);
                for (int i = 0; i < n; ++i) {
                    // Going out, the unit hears its full input and its output is mixed with the
                    // dry copy: at g = 0.25 the result is a quarter wet and three quarters dry.
                    left[i] = g[i] * left[i] + (1.0 - g[i]) * ScratchLeft[std::size_t(i)];
                    right[i] = g[i] * right[i] + (1.0 - g[i]) * ScratchRight[std::size_t(i)];
                }
            }
            ClearWhenFadedOut(unit, fade);
        }
    }
}

// Every sounding unit hears the same rack input and the outputs are summed. A unit fully on adds
// its whole output. A fading unit adds its output weighted by its gain when going out, or in full
// when coming in, since its input was already faded, and its gains collect in GainSum. When no
// unit sounds, left and right stay as they came in.
void TEffectRack::ProcessParallel(double* left, double* right) {
    const int n = Reverb->RateInfo->MsLength;
    const std::size_t bytes = std::size_t(n) * sizeof(double);
    std::fill_n(SumLeft.data(), n, 0.0);
    std::fill_n(SumRight.data(), n, 0.0);
    bool any = false, anyFading = false;
    for (TParamUnit unit : Playing) {
        TDSPStereoEffect* effect = Unit(unit);
        effect->RackPlaying = FadesLive;
        TSwitchFade& fade = FollowSwitch(unit);
        if (fade.SettledAt(false)) {
            effect->SettleGains();
            continue;
        }
        // Each unit works on a private copy, so left and right stay the untouched rack input until
        // the end.
        std::memcpy(ScratchLeft.data(), left, bytes);
        std::memcpy(ScratchRight.data(), right, bytes);
        DipInput(ScratchLeft.data(), ScratchRight.data(), n);
        const bool fading = !fade.Settled();
        if (fading)
            fade.Next(Gains.data(), n);
        const bool comingIn = fading && fade.Target();
        if (comingIn) // the unit hears its input fade in, as in series
            for (int i = 0; i < n; ++i) {
                ScratchLeft[std::size_t(i)] *= Gains[std::size_t(i)];
                ScratchRight[std::size_t(i)] *= Gains[std::size_t(i)];
            }
        effect->Run(ScratchLeft.data(), ScratchRight.data(), kInputFinite);
        // A settled-on unit sets any, which later decides that the sum alone replaces the input.
        if (!fading) {
            any = true;
            for (int i = 0; i < n; ++i) {
                SumLeft[std::size_t(i)] += ScratchLeft[std::size_t(i)];
                SumRight[std::size_t(i)] += ScratchRight[std::size_t(i)];
            }
            continue;
        }
        // A unit switching: its share of the sum follows its fade.
        if (!anyFading)
            std::fill_n(GainSum.data(), n, 0.0);
        anyFading = true;
        for (int i = 0; i < n; ++i) {
            const double g = Gains[std::size_t(i)];
            const double share = comingIn ? 1.0 : g;
            SumLeft[std::size_t(i)] += share * ScratchLeft[std::size_t(i)];
            SumRight[std::size_t(i)] += share * ScratchRight[std::size_t(i)];
            GainSum[std::size_t(i)] += g;
        }
        ClearWhenFadedOut(unit, fade);
    }
    if (anyFading && !any) {
        // The units fading are all that runs: the input fills in for the share they lack.
        for (int i = 0; i < n; ++i) {
            // The input covers the share the fading units lack. One unit going out at g = 0.3
            // gives 0.3 wet plus 0.7 dry; two at 0.6 and 0.7 sum past one, and the clamp leaves no
            // dry.
            const double rest = std::max(0.0, 1.0 - GainSum[std::size_t(i)]);
            left[i] = SumLeft[std::size_t(i)] + rest * left[i];
            right[i] = SumRight[std::size_t(i)] + rest * right[i];
        }
    } else if (any || anyFading) {
        std::memcpy(left, SumLeft.data(), bytes);
        std::memcpy(right, SumRight.data(), bytes);
    }
}

void TEffectRack::Upkeep() {
    // Visits the output pair, the reverb's two filters, the distortion's four and the delay's two,
    // then every XFilter slot filter on both sides.
    for (TDSPMultiFilter* filter :
         {&OutFilterL, &OutFilterR, &Reverb->Filter1, &Reverb->Filter2, &Distortion->FilterL1,
          &Distortion->FilterL2, &Distortion->FilterR1, &Distortion->FilterR2, &Delay->FilterL,
          &Delay->FilterR})
        filter->Upkeep();
    for (auto* slots : {&XFilter->SlotsL, &XFilter->SlotsR})
        for (auto& slot : *slots)
            slot.Filter.Upkeep();
    // Then the LFOs: the rack's six, the chorus's four and the phaser's two.
    for (auto& lfo : Lfos)
        lfo->Upkeep();
    for (int i = 0; i < 4; ++i)
        Chorus->GetLfo(i).Upkeep();
    for (int i = 0; i < 2; ++i)
        Phaser->GetLfo(i).Upkeep();
}

} // namespace brindle
