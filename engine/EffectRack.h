#pragma once
// The instance's rack: seven stereo effect units, six effect LFOs and the stereo output filter,
// with the order in which the units run and the series and parallel processing of one
// millisecond through them.

#include "dsp/MultiFilter.h"
#include "dsp/Oscillator.h"
#include "effects/Chorus.h"
#include "effects/Delay.h"
#include "effects/Distortion.h"
#include "effects/Eq.h"
#include "effects/Phaser.h"
#include "effects/Reverb.h"
#include "effects/XFilter.h"
#include "engine/EngineParams.h"
#include "engine/SwitchFade.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace brindle {

class TEffectRack {
public:
    static constexpr int kUnitCount = 7;
    static constexpr int kLfoCount = 6;

    // Creates every unit and LFO, reverb reading `tailCounter` as its silent-block count.
    explicit TEffectRack(const std::int32_t& tailCounter);

    // Destroys every unit and LFO and creates them anew (effects reset); order is kept by unit.
    void Recreate();
    // Hands every unit and the output filters the instance's record, every LFO the control-rate
    // record, and every unit the tempo. Re-allocates and clears them.
    void SetRateInfo(TDSPRateInfo* info, float tempo);
    void SetTempo(float tempo);
    void ClearAllStates();
    // Every unit's signal memories silent (ResetSignal), the output filters too; LFOs and
    // windows run on. Allocates nothing.
    void SilenceUnits();
    // The signal path as a new rack starts it, settings kept: every unit's signal memories
    // silent (ResetSignal), its LFOs and windows at their start phase and the random reverb
    // tuning drawn afresh (Restart), the effect LFOs at their start phase, the output filters
    // silent. Allocates nothing. Under the instance lock.
    void RestartSignal();
    // Prepares the members that filter-type and wave changes on the audio thread take, and frees
    // the ones they put aside. Off the audio thread, under the instance lock.
    void Upkeep();

    TDSPStereoEffect* Unit(TParamUnit unit) const;
    TDSPOscillator& Lfo(int index) { return *Lfos[std::size_t(index)]; }

    // Order position (0..6) of a unit, and the unit at a position.
    int PositionOf(TParamUnit unit) const;
    // Puts `unit` at `position`; the unit that held it takes the vacated position, which is
    // returned (or -1 when nothing moved).
    int MoveUnit(TParamUnit unit, int position);
    TParamUnit UnitAt(int position) const { return Order[std::size_t(position)]; }
    // The whole order at once; `order` must hold each unit exactly once.
    void SetOrder(const std::array<TParamUnit, kUnitCount>& order) { Order = order; }

    // The units play in the order they last took (TakeOrder), which the engine keeps up with
    // the order set: at once while nothing plays or when the change cannot be heard, else at the
    // bottom of a short dip.
    bool OrderPending() const { return Playing != Order; }
    // Whether running the units in the order set instead of the playing one changes the sound in
    // series: the units that are on (or fading) come in another sequence.
    bool OrderChangeAudible() const;
    void TakeOrder() { Playing = Order; }
    // Whether any unit is on or fading.
    bool AnyUnitSounds() const;

    // A unit switched on starts from silence; one switched off while audio plays runs on
    // through its fade-out and is cleared after it (at once while nothing plays). Switched on
    // again during that fade it turns back from where it is, its memories kept.
    void SwitchUnit(TParamUnit unit, bool on);

    // One millisecond in place through the enabled units. A unit switched on or off while
    // audio plays (FadesLive) fades between its output and its input instead (in parallel:
    // its share of the sum, the input standing in for units that are all off).
    void ProcessSeries(double* left, double* right);
    void ProcessParallel(double* left, double* right);
    bool FadesLive = false;
    // Gains (one per sample) that scale the input of every unit that sounds, while the engine
    // dips the rack around a change of order or type: no unit's lines take a jump of input when
    // where that input comes from changes. Null otherwise.
    const double* InputDip = nullptr;

    std::unique_ptr<TDSPReverbX> Reverb;
    std::unique_ptr<TDSPXDistortion> Distortion;
    std::unique_ptr<TDSPXChorus> Chorus;
    std::unique_ptr<TDSPXXFilter> XFilter;
    std::unique_ptr<TDSPXDelay> Delay;
    std::unique_ptr<TDSPXPhaser> Phaser;
    std::unique_ptr<TDSPXEq> Eq;
    std::array<std::unique_ptr<TDSPOscillator>, kLfoCount> Lfos;
    TDSPMultiFilter OutFilterL, OutFilterR;

private:
    void ResizeScratch(int length);
    // The unit's fade, following its switch (at once while FadesLive is false).
    TSwitchFade& FollowSwitch(TParamUnit unit);
    // Clears a unit whose fade-out has just ended.
    void ClearWhenFadedOut(TParamUnit unit, const TSwitchFade& fade);

    // Whether the unit is on, or still fading in or out.
    bool Sounds(TParamUnit unit) const;
    // left and right (n samples) scaled by InputDip, when there is one.
    void DipInput(double* left, double* right, int n) const;

    const std::int32_t& TailCounter;
    std::array<TParamUnit, kUnitCount> Order, Playing;
    // Sums and scratch of parallel processing, one millisecond each.
    std::vector<double> SumLeft, SumRight, ScratchLeft, ScratchRight;
    // Each unit's on/off fade, by unit (TParamUnit numbers the units from 1), with its gains and
    // their sum over the units of one millisecond.
    std::array<TSwitchFade, kUnitCount + 1> Fades;
    std::vector<double> Gains, GainSum;
};

} // namespace brindle
