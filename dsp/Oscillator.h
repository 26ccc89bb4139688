#pragma once
// The wave-selectable oscillator every LFO of the system is: it owns one member of the
// oscillator family, chosen by a wave index 0 .. 127, and replaces it when the wave or the rate
// record changes, carrying frequency (by note number), amplitude and start phase over. The new
// member starts at its own start phase with fresh state.
//
// LFOs are attached to ControlRateInfo and stepped once per one-millisecond block, so a
// frequency f advances the phase by f / 10000 cycles per step. Setters, wave changes and steps
// must not overlap (the engine runs them on one thread at a time). A wave change on the audio
// thread takes a fresh member that Upkeep prepared and gives the old one back, made as new, as
// its wave's ready member; setting the wave in force again renews the member in place. So any
// number of changes inside a block neither allocate nor free.

#include "dsp/Oscillators.h"
#include "dsp/StandbyPool.h"

#include <memory>

namespace brindle {

class TDSPOscillator : public TDSPControl {
public:
    // Starts on wave 0 (the saw) at note 0.05 (about 8.2 Hz), amplitude 1.
    TDSPOscillator();
    ~TDSPOscillator() override;

    // Wave index: the nearest integer (halves to even), clamped to 0 .. 127; 120 .. 127 play
    // the sine table. Always rebuilds the member.
    void SetWave(double Value);
    void SetFrequency(double Hz) { Inner->SetFrequency(Hz); }
    void SetAmplitude(double Value) { Inner->SetAmplitude(Value); }
    double Amplitude() const { return Inner->Amplitude; }
    // Puts the member's phase back to its start phase (and reseeds its state).
    void Restart() {
        Inner->ResetPhase();
        Fresh = false;
    }

    // One step: Out := wave x amplitude, then the phase advances.
    void Process() override;
    void ProcessBlock(double* Buffer) noexcept override;
    void ProcessBuffer() noexcept override;
    // Attaches the record, then rebuilds the member on it.
    void SetRateInfo(TDSPRateInfo* Info) override;
    void SetUseBuffers(bool Value) override;
    // Only the output buffer, when UseBuffers is set.
    void Allocate() override;

    const TDSPBaseOscillator& Member() const { return *Inner; }

    // Keeps a fresh, attached member of every wave ready for changes on the audio thread and
    // frees the members those changes put aside. Off the audio thread; may run while a block
    // changes waves (the pool is lock-free) but not beside a rate or buffer change.
    void Upkeep();
    std::size_t StandbyCount() const { return Standby.Count(); }

    std::unique_ptr<TDSPBaseOscillator> Inner;
    std::int16_t WaveIndex = 0;
    bool Ready = false; // false while the member is being exchanged

private:
    static constexpr int kWaveIndexCount = 128;

    // A new member of WaveIndex carrying amplitude, note and start phase over; unless Always, a
    // member that is still as built (same wave, not stepped since) takes the carried values in
    // place instead, which gives the same member without making one.
    void Rebuild(bool Always = false);
    // The current member replaced by one of WaveIndex: on the audio thread the ready one, and
    // the old member, made as new, takes its wave's place in the pool.
    void ExchangeMember();

    struct TCarried {
        double Amplitude, Note, StartPhase;
    };
    static TCarried CarriedOf(const TDSPBaseOscillator& From);
    static void Carry(const TCarried& Values, TDSPBaseOscillator& To);
    // A fresh member of wave Wave attached like the current one.
    std::unique_ptr<TDSPBaseOscillator> MakeMember(int Wave);
    // Member, of wave Wave's type, made as MakeMember(Wave) would make it, in place, without
    // allocating (members never use buffers of their own here).
    void RenewMember(TDSPBaseOscillator& Member, int Wave);
    void Attach(TDSPBaseOscillator& Member) const;
    void DropStandby();

    bool Fresh = false; // Inner has not stepped or restarted since it was built
    std::int16_t BuiltWave = -1;
    TStandbyPool<TDSPBaseOscillator, kWaveIndexCount> Standby;
};

} // namespace brindle
