#include "dsp/Oscillator.h"

#include "dsp/AudioThread.h"
#include "dsp/Rounding.h"
#include "dsp/TableOscillators.h"
#include "dsp/WaveShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace brindle {

namespace {

constexpr int kMaxWaveIndex = 127;
constexpr int kSineWave = 6;

// Table members play their wave's table (120 .. 127 the sine's); formula members need nothing.
template <class T> void selectWave(T& Member, int Wave) {
    if constexpr (std::is_base_of_v<TDSPTableOscillator, T>)
        Member.SelectWave(Wave < kWaveCount ? Wave : kSineWave);
}

template <class T> std::unique_ptr<TDSPBaseOscillator> make(int Wave) {
    auto member = std::make_unique<T>();
    selectWave(*member, Wave);
    return member;
}

// Makes Member, of type T, as new again in its own memory: the members' constructors and their
// table selection neither allocate nor wait (a member of a wave exists only once its table and
// the sine's were generated), so this runs on the audio thread.
template <class T> void renew(TDSPBaseOscillator& Member, int Wave) noexcept {
    T& member = static_cast<T&>(Member);
    member.~T();
    T* fresh = new (&member) T();
    selectWave(*fresh, Wave);
}

// The member type of a wave, made new or made as new again.
struct TMemberKind {
    std::unique_ptr<TDSPBaseOscillator> (*Make)(int Wave);
    void (*Renew)(TDSPBaseOscillator& Member, int Wave) noexcept;
};

template <class T> constexpr TMemberKind kind() {
    return {make<T>, renew<T>};
}

// Waves played by a formula oscillator instead of their table.
struct TFormulaMember {
    int Wave;
    TMemberKind Kind;
};

constexpr TFormulaMember kFormulaMembers[] = {
    {0, kind<TSawOsc1>()},     {3, kind<TTriangleOsc1>()}, {5, kind<TSquareOsc1>()},
    {6, kind<TSineOsc1>()},    {28, kind<TNoiseOsc1>()},   {29, kind<TGaussianNoiseOsc1>()},
    {30, kind<TCosineOsc1>()}, {31, kind<TNoiseOsc2>()},   {38, kind<TBlitSawOsc1>()},
    {43, kind<TNoiseOsc4>()},  {44, kind<TNoiseOsc5>()},   {46, kind<TSineOsc3>()},
    {47, kind<TCosineOsc2>()},
};

bool playsDetunedLite(int wave) {
    return wave >= 115 && wave <= 117;
}
bool playsDetuned(int wave) {
    return (wave >= 110 && wave <= 114) || wave == 118 || wave == 119;
}

TMemberKind kindOf(int wave) {
    for (const TFormulaMember& member : kFormulaMembers)
        if (member.Wave == wave)
            return member.Kind;
    if (playsDetunedLite(wave))
        return kind<TDSPDetuneOscLite>();
    if (playsDetuned(wave))
        return kind<TDSPDetuneOsc>();
    return kind<TDSPTableOscillator>();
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
    std::unique_ptr<TDSPBaseOscillator> member = kindOf(Wave).Make(Wave);
    Attach(*member);
    return member;
}

void TDSPOscillator::RenewMember(TDSPBaseOscillator& Member, int Wave) {
    kindOf(Wave).Renew(Member, Wave);
    Attach(Member);
}

void TDSPOscillator::Attach(TDSPBaseOscillator& Member) const {
    if (SharesRateInfo)
        Member.SharesRateInfo = true;
    Member.SetUseBuffers(UseBuffers);
    Member.SetRateInfo(RateInfo);
}

void TDSPOscillator::Upkeep() {
    Standby.Refill([this](int wave) { return MakeMember(wave); });
}

void TDSPOscillator::DropStandby() {
    Standby.Clear();
    if (Standby.IsWanted())
        Upkeep();
}

TDSPOscillator::TCarried TDSPOscillator::CarriedOf(const TDSPBaseOscillator& From) {
    // The band-limited saw stores three times the amplitude it was given.
    const bool fromBlit = dynamic_cast<const TDSPBlitOscillator*>(&From) != nullptr;
    return {fromBlit ? From.Amplitude / 3.0 : From.Amplitude, From.Note, From.StartPhase};
}

void TDSPOscillator::Carry(const TCarried& Values, TDSPBaseOscillator& To) {
    To.SetAmplitude(Values.Amplitude);
    // The frequency passes by its note number, so a Transpose of the new member applies.
    To.SetNote(Values.Note);
    To.StartPhase = Values.StartPhase;
}

void TDSPOscillator::Rebuild(bool Always) {
    const TCarried carried = CarriedOf(*Inner);
    if (!Always && Fresh && BuiltWave == WaveIndex) {
        // Not stepped since it was built for this wave: a new member would be this one with the
        // carried values set again (its setters keep no history), so they are set in place.
        Carry(carried, *Inner);
        return;
    }
    Ready = false;
    if (BuiltWave == WaveIndex)
        RenewMember(*Inner, WaveIndex); // the same wave again: made as new where it is
    else
        ExchangeMember();
    Carry(carried, *Inner);
    Fresh = true;
    BuiltWave = WaveIndex;
    Ready = true;
}

void TDSPOscillator::ExchangeMember() {
    const bool audio = OnAudioThread();
    std::unique_ptr<TDSPBaseOscillator> member;
    if (audio)
        member = Standby.Take(std::size_t(WaveIndex));
    if (!member)
        member = MakeMember(WaveIndex);
    std::swap(Inner, member);
    if (!audio || BuiltWave < 0)
        return; // the old member is freed here
    // The old member becomes its wave's ready one (its place is empty whenever it came from
    // there), so changes back and forth inside one block keep finding members.
    RenewMember(*member, BuiltWave);
    Standby.GiveBack(std::size_t(BuiltWave), std::move(member));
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
