/*
 * Table-lookup oscillators. A phase counted in table entries advances by an increment each sample,
 * and reads interpolate linearly between neighbouring entries, the last entry leaning on the
 * first. SelectWave fetches a table and sets the period length and IncrementScale. Every frequency
 * or note change recomputes Increment as Frequency times IncrementScale. The detuned variant runs
 * four voice phases alongside the main one, each with its own detuned increment, and sums their
 * reads with the main read.
 */
#include "dsp/TableOscillators.h"

#include "dsp/WaveTables.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

constexpr int kSineWave = 6;
constexpr int kFiveCycleWave = 48;             // X-Curve holds five periods
constexpr double kFiveCycleTranspose = -27.89; // semitones, a factor of about 1/5
constexpr int kFirstPatternWave = 93;          // 93 .. 105 hold many 256-entry periods
constexpr int kLastPatternWave = 105;
// For waves 93 .. 105 a period spans 256 entries, so CycleLength is below TableSize and phases
// given in periods are scaled by 256.
constexpr int kPatternCycle = 256;

// NaN takes the bottom of the range instead of going through std::clamp.
double clampOrLow(double value, double low, double high) {
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

struct TDetuneSetting {
    int Wave;
    double Detune, Spread;
};

// Detune depth and voice start spread per wave; a wave not listed takes kDefaultDetune.
constexpr TDetuneSetting kDetuneSettings[] = {
    {110, 0.0025, 1.0}, {111, 0.005, 0.9},  {112, 0.0075, 0.7},  {113, 0.01, 0.5},
    {114, 0.016, 0.5},  {115, 0.0065, 0.5}, {116, 0.0095, 0.75}, {117, 0.0134, 1.0},
    {118, 0.009, 1.0},  {119, 0.02, 1.0},
};
constexpr TDetuneSetting kDefaultDetune{-1, 0.012, 1.0};

// For the detuned oscillator, waves 110 .. 117 read the saw multi table and every other id reads
// the sine multi table.
constexpr int kSawMultiWave = 110;
constexpr int kLastSawMultiWave = 117;
constexpr int kSinMultiWave = 118;

} // namespace

// ---- Table oscillator -----------------------------------------------------------------------

TDSPTableOscillator::TDSPTableOscillator() {
    PhaseMin = 0.0;
    SelectWave(kSineWave);
}

void TDSPTableOscillator::SetRateInfo(TDSPRateInfo* Info) {
    TDSPBaseOscillator::SetRateInfo(Info);
    // Increment = Frequency * CycleLength / R entries per sample; for example 440 Hz with a
    // 2048-entry period at 44100 Hz gives about 20.43.
    IncrementScale = CycleLength * RateInfo->SamplePeriod;
    UpdateIncrement();
}

void TDSPTableOscillator::UpdateIncrement() {
    Increment = Frequency * IncrementScale;
    // Capped one entry below the table size, so one sample never steps a whole table or more.
    if (Increment >= TableSize)
        Increment = TableSize - 1;
}

void TDSPTableOscillator::SetFrequency(double Hz) {
    // An unchanged frequency returns early and leaves Note as it was.
    if (Hz == Frequency)
        return;
    Frequency = clampOrLow(Hz, 1e-7, 600000.0);
    UpdateIncrement();
    Note = NoteOf(Frequency);
}

void TDSPTableOscillator::SetNote(double Value) {
    if (std::isnan(Value))
        Value = -128.0;
    LastNote = Value;
    Note = Value;
    // Transpose shifts only the frequency; Note and LastNote keep the value as given.
    const double note = std::clamp(Value + Transpose, -128.0, 256.0);
    Frequency = std::clamp(FrequencyOfNote(note), 1e-7, 600000.0);
    UpdateIncrement();
}

void TDSPTableOscillator::ResetPhase() {
    TDSPBaseOscillator::ResetPhase();
    // StartPhase is in periods, so 0.5 starts half a period into the cycle.
    Phase = CycleLength * StartPhase;
}

void TDSPTableOscillator::ApplyAmplitude() {
    Out *= Amplitude;
    // The phase grows without wrapping here; Process wraps it before the next read. PhaseOffset is
    // added on every step, on top of Increment.
    Phase += Increment + PhaseOffset;
}

void TDSPTableOscillator::AddPhase(double Cycles) {
    Phase = WrapPhase(Phase + CycleLength * Cycles);
}

void TDSPTableOscillator::SetPhaseOffset(double Value) {
    PhaseOffset = CycleLength * Value;
}

void TDSPTableOscillator::ProcessAtPhase(double P) {
    // Reads at an absolute position in periods without touching Phase.
    Out = ValueAt(WrapPhase(CycleLength * P));
}

void TDSPTableOscillator::ProcessWithOffset(double P) {
    // Reads P periods ahead of the running phase, then restores Phase before advancing it, so the
    // offset never accumulates.
    const double phase = Phase;
    Phase = phase + CycleLength * P;
    Process();
    Phase = phase;
    ApplyAmplitude();
}

double TDSPTableOscillator::CycleLengthValue(bool Flag) const {
    return Flag ? 1.0 : double(CycleLength);
}

double TDSPTableOscillator::TableSizeValue() const {
    return TableSize;
}

double TDSPTableOscillator::TableSizeValue2() const {
    return TableSize;
}

double TDSPTableOscillator::WrapPhase(double y) const {
    const double size = TableSize;
    double r = 0.0;
    // Example with TableSize 2048: y = 4100 gives 4, and y = -100 gives 1948. A NaN phase passes
    // both tests and comes back as 0.
    if (y >= 0.0) {
        r = y - std::trunc(y / size) * size;
    } else if (y < 0.0) {
        const double a = -y;
        r = size - (a - std::trunc(a / size) * size);
    }
    // Rounding can land on size itself (or a hair below 0); both mean the cycle's start.
    return r >= 0.0 && r < size ? r : 0.0;
}

double TDSPTableOscillator::ValueAt(double p) const {
    // Expects 0 <= p < TableSize, as WrapPhase gives. For example, p = 10.25 gives Table[10] +
    // 0.25 (Table[11] - Table[10]).
    const int i = int(p);
    const double a = Table[i];
    // The last entry interpolates towards entry 0, so the table reads as one closed cycle.
    const double b = i + 1 == TableSize ? Table[0] : Table[i + 1];
    return a + (b - a) * (p - i);
}

void TDSPTableOscillator::Process() {
    // The test is negated so that a NaN phase also goes through WrapPhase.
    if (!(Phase >= 0.0 && Phase < TableSize))
        Phase = WrapPhase(Phase);
    Out = ValueAt(Phase);
}

void TDSPTableOscillator::SelectWave(int Id) {
    int size = 0;
    Table = LookupTable(Id, size);
    TableSize = size;
    PhaseMax = PhaseRange = TableSize;
    CycleLength = TableSize;
    if (Id == kFiveCycleWave)
        Transpose = kFiveCycleTranspose;
    else if (Id >= kFirstPatternWave && Id <= kLastPatternWave)
        CycleLength = kPatternCycle;
    // A table of size 0 gives inverses of 0 rather than a division by zero.
    InvTableSize = TableSize >= 1 ? 1.0 / TableSize : 0.0;
    InvCycleLength = CycleLength >= 1 ? 1.0 / CycleLength : 0.0;
    // Keep the frequency in Hz when the period length changes.
    IncrementScale = CycleLength * RateInfo->SamplePeriod;
    UpdateIncrement();
}

const double* TDSPTableOscillator::LookupTable(int Id, int& Size) {
    return WaveTable(Id, Size);
}

// ---- Detuned oscillators --------------------------------------------------------------------

const double* TDSPDetuneOsc::LookupTable(int Id, int& Size) {
    const bool saw = Id >= kSawMultiWave && Id <= kLastSawMultiWave;
    return WaveTable(saw ? kSawMultiWave : kSinMultiWave, Size);
}

void TDSPDetuneOsc::SelectWave(int Id) {
    TDSPTableOscillator::SelectWave(Id);
    const TDetuneSetting* setting = &kDefaultDetune;
    for (const TDetuneSetting& s : kDetuneSettings)
        if (s.Wave == Id)
            setting = &s;
    Detune = setting->Detune;
    Spread = setting->Spread;
    UpdateDetune();
}

void TDSPDetuneOsc::UpdateIncrement() {
    TDSPTableOscillator::UpdateIncrement();
    UpdateDetune();
}

void TDSPDetuneOsc::UpdateDetune() {
    // Each voice runs at (1 + factor * Detune) times the main increment. With Detune 0.012, voice
    // 0 runs at 0.988 and voice 3 at 1.0192.
    static constexpr double kVoiceDetune[4] = {-1.0, -1.5, 1.001, 1.6};
    // k is the main increment recomputed before the TableSize cap.
    const double k = Frequency * IncrementScale;
    for (int v = 0; v < 4; ++v) {
        VoiceIncrement[v] = (1.0 + kVoiceDetune[v] * Detune) * k;
        if (VoiceIncrement[v] >= TableSize)
            VoiceIncrement[v] = TableSize - 1;
    }
}

void TDSPDetuneOsc::ResetPhase() {
    TDSPTableOscillator::ResetPhase();
    // Voices start 0.2, 0.4, 0.6 and 0.8 of a period (times Spread) after the main phase.
    for (int v = 0; v < 4; ++v)
        VoicePhase[v] = WrapPhase(Phase + CycleLength * 0.2 * (v + 1) * Spread);
}

void TDSPDetuneOsc::AddPhase(double Cycles) {
    TDSPTableOscillator::AddPhase(Cycles);
    for (double& phase : VoicePhase)
        phase = WrapPhase(phase + CycleLength * Cycles);
}

void TDSPDetuneOsc::ApplyAmplitude() {
    TDSPTableOscillator::ApplyAmplitude();
    for (int v = 0; v < 4; ++v)
        VoicePhase[v] += VoiceIncrement[v] + PhaseOffset;
}

double TDSPDetuneOsc::VoiceValue(int k) {
    // Wrapped before each read, because ApplyAmplitude lets voice phases grow without bound.
    VoicePhase[k] = WrapPhase(VoicePhase[k]);
    return EntryAt(VoicePhase[k]);
}

void TDSPDetuneOsc::Process() {
    Phase = WrapPhase(Phase);
    Out = EntryAt(Phase) + VoiceValue(0) + VoiceValue(1) + VoiceValue(2) + VoiceValue(3);
}

void TDSPDetuneOsc::ProcessBlock(double* Buffer) noexcept {
    // The scale is read once per block and applied to each of the MsLength samples.
    const double scale = BlockScale();
    for (int i = 0; i < RateInfo->MsLength; ++i) {
        Step();
        Buffer[i] = Out * scale;
    }
}

void TDSPDetuneOsc::CopyPhase(const TDSPBaseOscillator* Other) {
    TDSPTableOscillator::CopyPhase(Other);
    // Voice phases are copied only from another detuned oscillator; otherwise they keep their own
    // values.
    if (const auto* other = dynamic_cast<const TDSPDetuneOsc*>(Other))
        for (int v = 0; v < 4; ++v)
            VoicePhase[v] = other->VoicePhase[v];
}

void TDSPDetuneOscLite::Process() {
    Phase = WrapPhase(Phase);
    // Only voices 0 and 2 are added to the main read.
    Out = EntryAt(Phase) + VoiceValue(0) + VoiceValue(2);
    // The silent voices keep advancing; keep their phases small too.
    VoicePhase[1] = WrapPhase(VoicePhase[1]);
    VoicePhase[3] = WrapPhase(VoicePhase[3]);
}

} // namespace brindle
