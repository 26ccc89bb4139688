#include "dsp/Oscillator.h"

#include "dsp/AudioThread.h"
#include "dsp/Settings.h"
#include "dsp/TableOscillators.h"
#include "dsp/WaveShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brindle {

namespace {

constexpr int kMaxWaveIndex = 127;
constexpr int kSineWave = 6;

template <class T> std::unique_ptr<TDSPBaseOscillator> make() {
    return std::make_unique<T>();
}

// Waves played by a formula oscillator instead of their table.
struct TFormulaMember {
    int Wave;
    std::unique_ptr<TDSPBaseOscillator> (*Make)();
};

constexpr TFormulaMember kFormulaMembers[] = {
    {0, make<TSawOsc1>},     {3, make<TTriangleOsc1>}, {5, make<TSquareOsc1>},
    {6, make<TSineOsc1>},    {28, make<TNoiseOsc1>},   {29, make<TGaussianNoiseOsc1>},
    {30, make<TCosineOsc1>}, {31, make<TNoiseOsc2>},   {38, make<TBlitSawOsc1>},
    {43, make<TNoiseOsc4>},  {44, make<TNoiseOsc5>},   {46, make<TSineOsc3>},
    {47, make<TCosineOsc2>},
};

bool playsDetunedLite(int wave) {
    return wave >= 115 && wave <= 117;
}
bool playsDetuned(int wave) {
    return (wave >= 110 && wave <= 114) || wave == 118 || wave == 119;
}

std::unique_ptr<TDSPBaseOscillator> createMember(int wave) {
    for (const TFormulaMember& member : kFormulaMembers)
        if (member.Wave == wave)
            return member.Make();
    std::unique_ptr<TDSPTableOscillator> table;
    if (playsDetunedLite(wave))
        table = std::make_unique<TDSPDetuneOscLite>();
    else if (playsDetuned(wave))
        table = std::make_unique<TDSPDetuneOsc>();
    else
        table = std::make_unique<TDSPTableOscillator>();
    table->SelectWave(wave < kWaveCount ? wave : kSineWave);
    return table;
}

} // namespace

TDSPOscillator::TDSPOscillator() {
    Inner = std::make_unique<TDSPBaseOscillator>();
    Rebuild();
}

TDSPOscillator::~TDSPOscillator() = default;

void TDSPOscillator::SetWave(double Value) {
    const double wave = std::isnan(Value) ? 0.0 : std::clamp(Value, 0.0, double(kMaxWaveIndex));
    WaveIndex = std::int16_t(RoundHalfEven(wave));
    Rebuild();
}

std::unique_ptr<TDSPBaseOscillator> TDSPOscillator::MakeMember(int Wave) {
    std::unique_ptr<TDSPBaseOscillator> member = createMember(Wave);
    if (SharesRateInfo)
        member->SharesRateInfo = true;
    member->SetUseBuffers(UseBuffers);
    member->SetRateInfo(RateInfo);
    return member;
}

void TDSPOscillator::Upkeep() {
    Standby.Refill([this](int wave) { return MakeMember(wave); });
}

void TDSPOscillator::DropStandby() {
    Standby.Clear();
    if (Standby.IsWanted())
        Upkeep();
}

void TDSPOscillator::Carry(const TDSPBaseOscillator& From, TDSPBaseOscillator& To) {
    // Read first: From and To may be the same member.
    const double amplitude = From.Amplitude, note = From.Note, startPhase = From.StartPhase;
    // The band-limited saw stores three times the amplitude it was given.
    const bool fromBlit = dynamic_cast<const TDSPBlitOscillator*>(&From) != nullptr;
    To.SetAmplitude(fromBlit ? amplitude / 3.0 : amplitude);
    // The frequency passes by its note number, so a Transpose of the new member applies.
    To.SetNote(note);
    To.StartPhase = startPhase;
}

void TDSPOscillator::Rebuild(bool Always) {
    if (!Always && Fresh && BuiltWave == WaveIndex) {
        // Not stepped since it was built for this wave: a new member would be this one with the
        // carried values set again (its setters keep no history), so they are set in place.
        Carry(*Inner, *Inner);
        return;
    }
    Ready = false;
    const bool audio = OnAudioThread();
    std::unique_ptr<TDSPBaseOscillator> member;
    if (audio)
        member = Standby.Take(std::size_t(WaveIndex));
    if (!member)
        member = MakeMember(WaveIndex);
    Carry(*Inner, *member);
    std::swap(Inner, member);
    if (audio)
        Standby.Retire(std::move(member)); // freed by the next Upkeep
    member.reset();
    Fresh = true;
    BuiltWave = WaveIndex;
    Ready = true;
}

void TDSPOscillator::Process() {
    Fresh = false;
    Inner->Process();
    Inner->ApplyAmplitude();
    Out = Inner->Out;
}

void TDSPOscillator::ProcessBlock(double* Buffer) noexcept {
    Fresh = false;
    Inner->ProcessBlock(Buffer);
}

void TDSPOscillator::ProcessBuffer() noexcept {
    Fresh = false;
    Inner->ProcessBuffer();
    if (OutBuffer && Inner->OutBuffer)
        std::memcpy(OutBuffer, Inner->OutBuffer, std::size_t(RateInfo->BlockBytes));
}

void TDSPOscillator::SetRateInfo(TDSPRateInfo* Info) {
    TDSPControl::SetRateInfo(Info);
    Inner->SetRateInfo(Info);
    DropStandby();
    Rebuild(true);
}

void TDSPOscillator::SetUseBuffers(bool Value) {
    TDSPControl::SetUseBuffers(Value);
    Inner->SetUseBuffers(Value);
    Fresh = false;
    DropStandby();
}

void TDSPOscillator::Allocate() {
    Deallocate();
    if (!UseBuffers)
        return;
    OutBufferRaw.Allocate(std::size_t(RateInfo->BufferBytes) + 64);
    OutBuffer = OutBufferRaw.Data();
}

} // namespace brindle
