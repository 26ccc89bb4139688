#include "effects/XFilter.h"

#include "dsp/BiquadGroup.h"
#include "effects/EffectMath.h"
#include "effects/SlotWindows.h"

#include <cmath>
#include <cstring>

namespace brindle {

namespace {

constexpr int kShiftLineMs = 255;    // longest shift, in milliseconds
constexpr int kShiftLineSpare = 100; // bytes each shift line carries beyond its length

constexpr std::string_view kInterpolationNames[] = {"None", "Default", "Linear"};

// 1 - (1 - n/4000)^5 in single precision: a window that rises fast and flattens near its peak.
std::array<float, kWindowSteps + 1> makeWindowTable() {
    std::array<float, kWindowSteps + 1> table{};
    for (int n = 0; n <= kWindowSteps; ++n) {
        const float r = 1.0f - float(n) / float(kWindowSteps);
        table[std::size_t(n)] = 1.0f - r * r * r * r * r;
    }
    return table;
}

const std::array<float, kWindowSteps + 1> windowTable = makeWindowTable();

// Sends n values through a shift line: they go into its ring (`size` cells, the next one at
// `write`) first, then each output is the value `delay` samples before it (at least 1), so a
// delay of 1 is a one-sample delay and any delay up to size - n reads what was written. While
// `reading` differs from the delay the read point glides toward it, linearly interpolated
// between cells; at the delay it reads whole cells.
void throughShiftLine(double* ring, std::int32_t size, std::int32_t& write, std::int32_t delay,
                      double& reading, const double* values, double* out, int n) {
    if (n <= 0 || size < 2)
        return;
    if (write < 0 || write >= size)
        write = 0;
    std::int32_t at = write;
    forEachStretch(at, size, n, [&](int k0, std::int32_t p0, int count) {
        std::copy(values + k0, values + k0 + count, ring + p0);
    });
    if (reading == double(delay)) {
        at = write - delay < 0 ? write - delay + size : write - delay;
        forEachStretch(at, size, n, [&](int k0, std::int32_t p0, int count) {
            std::copy(ring + p0, ring + p0 + count, out + k0);
        });
        write = (write + n) % size;
        return;
    }
    const double follow = kGlideFollowPerMs / n;
    for (int j = 0; j < n; ++j) {
        const std::int32_t here = write + j;
        if (reading == double(delay)) {
            const std::int32_t cell = here - delay;
            out[j] = ring[cell < 0 ? cell + size : cell >= size ? cell - size : cell];
            continue;
        }
        reading = glideToward(reading, double(delay), follow, kGlideMostPerSample);
        const double whole = std::floor(reading);
        std::int32_t nearer = here - std::int32_t(whole);
        nearer = nearer < 0 ? nearer + size : nearer >= size ? nearer - size : nearer;
        const std::int32_t farther = nearer == 0 ? size - 1 : nearer - 1;
        out[j] = ring[nearer] + (reading - whole) * (ring[farther] - ring[nearer]);
    }
    write = (write + n) % size;
}

} // namespace

TDSPXXFilter::TDSPXXFilter() {
    TimeUnit = 0;                     // milliseconds
    UseExtraBuffers = true;           // the filters' input, one block per channel
    TDSPStereoEffect::UpdateTiming(); // ticks follow the default tempo until the host's arrives
    ShiftBufferLength = RateInfo->MsLength * kShiftLineMs;
    ShiftBufferBytes = ShiftBufferLength * 8;
    UpdateLoop();
}

TDSPXXFilter::~TDSPXXFilter() {
    TDSPXXFilter::Deallocate();
}

float TDSPXXFilter::WindowShape(std::int32_t Index) {
    if (Index < 0)
        return 0.0f;
    if (Index > kWindowSteps)
        return 1.0f;
    return windowTable[std::size_t(Index)];
}

std::string_view TDSPXXFilter::InterpolationName(std::int32_t Value) {
    return Value >= 0 && Value < 3 ? kInterpolationNames[Value] : std::string_view();
}

void TDSPXXFilter::SetFilterCount(std::int32_t Value) {
    if (Value == FilterCount)
        return;
    FilterCount = std::clamp(Value, 0, MaxFilters);
    UpdateLoop();
}

void TDSPXXFilter::SetSlotLength(int Channel, int Index, std::int32_t Value) {
    if (Channel < 0 || Channel > 1 || Index < 0 || Index >= kSlotCount)
        return;
    TSlot& slot = (Channel == 0 ? SlotsL : SlotsR)[std::size_t(Index)];
    if (Value == slot.Length)
        return;
    slot.Length = std::max(Value, 0);
    UpdateLoop();
}

void TDSPXXFilter::SetShift(double Value) {
    if (Value == Shift)
        return;
    Shift = std::isnan(Value) ? 0.0 : Value;
    UpdateCoefficients();
}

void TDSPXXFilter::UpdateChannelLoop(std::array<TSlot, kSlotCount>& slots, double& totalMs,
                                     std::int32_t& totalSamples, double& phaseStep) {
    const int M = RateInfo->MsLength;
    totalMs = 0.0;
    for (int i = 0; i < FilterCount; ++i) {
        TSlot& slot = slots[std::size_t(i)];
        slot.SlotMs = TimeUnit != 0 ? float(slot.Length * double(MsPerTick)) : float(slot.Length);
        slot.SlotSamples = nearestInt(double(M) * slot.SlotMs);
        totalMs += slot.SlotMs;
    }
    totalSamples = std::max(nearestInt(M * totalMs), 1);
    phaseStep = 1.0 / totalSamples;
    float start = 0.0f;
    for (int i = 0; i < FilterCount; ++i) {
        TSlot& slot = slots[std::size_t(i)];
        slot.Width = float(double(slot.SlotSamples) / totalSamples);
        slot.Start = start;
        slot.Centre = start + slot.Width / 2.0f;
        slot.Phase = 0.5f - slot.Centre;
        if (slot.Phase < 0.0f)
            slot.Phase += 1.0f;
        start += slot.Width;
    }
}

void TDSPXXFilter::UpdateLoop() {
    UpdateCoefficients();
    UpdateChannelLoop(SlotsL, TotalMsL, TotalSamplesL, PhaseStepL);
    UpdateChannelLoop(SlotsR, TotalMsR, TotalSamplesR, PhaseStepR);
}

void TDSPXXFilter::UpdateShiftLines() {
    ShiftLenL = ShiftLenR = 1;
    const std::int32_t longest = std::max(ShiftBufferLength - 1, 1);
    if (std::fabs(Shift) >= 0.05) {
        const std::int32_t length =
            std::clamp(nearestInt(std::fabs(Shift) * RateInfo->MsLength), 1, longest);
        (Shift > 0.0 ? ShiftLenR : ShiftLenL) = length;
    }
}

void TDSPXXFilter::UpdateCoefficients() {
    TDSPStereoEffect::UpdateCoefficients();
    UpdateShiftLines();
}

void TDSPXXFilter::UpdateTiming() {
    TDSPStereoEffect::UpdateTiming();
    UpdateLoop();
}

void TDSPXXFilter::Restart() {
    UpdateLoop();
}

void TDSPXXFilter::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    for (auto* slots : {&SlotsL, &SlotsR})
        for (TSlot& slot : *slots)
            slot.Filter.SetRateInfo(RateInfo);
    UpdateLoop();
}

void TDSPXXFilter::Allocate() {
    TDSPStereoEffect::Allocate();
    SlotBuffer.Allocate(std::size_t(2 * kSlotCount) * std::size_t(RateInfo->BufferBytes));
    ShiftBufferLength = RateInfo->MsLength * kShiftLineMs;
    ShiftBufferBytes = ShiftBufferLength * 8;
    // The shift lines are made by the first block after a rate change; their memory is kept
    // ready.
    ShiftLineLRaw.Reserve(ShiftLineBytes());
    ShiftLineRRaw.Reserve(ShiftLineBytes());
}

void TDSPXXFilter::Deallocate() {
    SlotBuffer.Free();
    ShiftLineLRaw.Free();
    ShiftLineRRaw.Free();
    TDSPStereoEffect::Deallocate();
}

void TDSPXXFilter::ResetPointers() {
    ShiftLineL = ShiftLineR = nullptr;
    TDSPStereoEffect::ResetPointers();
}

std::int32_t TDSPXXFilter::ShiftRingCells() const {
    return ShiftBufferLength + RateInfo->MsLength + 1;
}

std::size_t TDSPXXFilter::ShiftLineBytes() const {
    return std::size_t(ShiftRingCells()) * sizeof(double) + kShiftLineSpare;
}

void TDSPXXFilter::ClearState() {
    const std::size_t bytes = ShiftLineBytes();
    ShiftPosL = ShiftPosR = 0;
    ShiftRunning = false;
    if (ShiftLineL)
        std::memset(ShiftLineL, 0, bytes);
    if (ShiftLineR)
        std::memset(ShiftLineR, 0, bytes);
}

void TDSPXXFilter::ResetSignal() {
    ClearState();
    for (auto* slots : {&SlotsL, &SlotsR})
        for (TSlot& slot : *slots)
            slot.Filter.Clear();
}

double* TDSPXXFilter::SlotOutput(int c, int Index) {
    const std::size_t stride = std::size_t(RateInfo->BufferBytes) / sizeof(double);
    return SlotBuffer.Data() + std::size_t(c * kSlotCount + Index) * stride;
}

// The slot filters all see their channel's input, and a slot's weight only scales its filter's
// output, so each filter runs over the whole block at once into its own buffer. The plain
// biquads of both channels whose settings hold run together (their recursions overlap, and they
// read the input where it is); every other member, and one whose settings glide, runs its own
// block on a copy of the input.
void TDSPXXFilter::RunSlotFilters(const double* inL, const double* inR, int count, int n) {
    TBiquadMember* biquads[2 * kSlotCount];
    const double* biquadInputs[2 * kSlotCount];
    double* biquadOutputs[2 * kSlotCount];
    int biquadCount = 0;
    for (int c = 0; c < 2; ++c) {
        std::array<TSlot, kSlotCount>& slots = c == 0 ? SlotsL : SlotsR;
        const double* input = c == 0 ? inL : inR;
        for (int i = 0; i < count; ++i) {
            TDSPMultiFilter& filter = slots[std::size_t(i)].Filter;
            double* out = SlotOutput(c, i);
            TBiquadMember* biquad = filter.Filter() ? filter.Filter()->AsBiquad() : nullptr;
            if (biquad && !filter.Gliding() && biquad->RateInfo->LastMsIndex + 1 == n) {
                filter.HoldSettings();
                biquads[biquadCount] = biquad;
                biquadInputs[biquadCount] = input;
                biquadOutputs[biquadCount] = out;
                ++biquadCount;
            } else {
                std::copy(input, input + n, out);
                filter.ProcessBlock(out);
            }
        }
    }
    RunBiquadGroup(biquads, biquadInputs, biquadOutputs, biquadCount, n);
}

// Wet sums of both channels over the block: the slot outputs summed sample by sample, slot after
// slot, with interpolation on each weighted by the slot's window, which moves on by one step per
// sample; the windows of both channels run side by side.
void TDSPXXFilter::MixChannels(float phaseStepL, float phaseStepR, int count, int n) {
    std::array<TSlot, kSlotCount>* slots[2] = {&SlotsL, &SlotsR};
    double* sums[2] = {WorkLeft, WorkRight};
    const double* outputs[2][kSlotCount] = {};
    float phases[2][kSlotCount] = {}, widths[2][kSlotCount] = {};
    for (int c = 0; c < 2; ++c) {
        std::fill(sums[c], sums[c] + n, 0.0);
        for (int i = 0; i < count; ++i) {
            outputs[c][i] = SlotOutput(c, i);
            phases[c][i] = (*slots[c])[std::size_t(i)].Phase;
            widths[c][i] = (*slots[c])[std::size_t(i)].Width;
        }
    }
    if (Interpolation == InterpolationNone) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                for (int j = 0; j < n; ++j)
                    sums[c][j] += outputs[c][i][j];
        return;
    }
    AddWindowedSlots({outputs[0], phases[0], widths[0], phaseStepL, sums[0]},
                     {outputs[1], phases[1], widths[1], phaseStepR, sums[1]}, count,
                     Interpolation == InterpolationDefault ? windowTable.data() : nullptr, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
            (*slots[c])[std::size_t(i)].Phase = phases[c][i];
}

void TDSPXXFilter::ProcessStereo(double* Left, double* Right) noexcept {
    if (!WorkLeft || !ExtraLeft || ShiftBufferLength < 2)
        return; // no rate set yet
    if (!ShiftLineL) {
        const std::size_t bytes = ShiftLineBytes();
        ShiftLineLRaw.Allocate(bytes);
        ShiftLineRRaw.Allocate(bytes);
        ShiftLineL = ShiftLineLRaw.Data();
        ShiftLineR = ShiftLineRRaw.Data();
        ClearState();
    }
    const int n = RateInfo->MsLength;
    double* inL = ExtraLeft;
    double* inR = ExtraRight;
    ScaleInput(Left, Right, inL, inR);
    const int count = std::min(FilterCount, kSlotCount);
    RunSlotFilters(inL, inR, count, n);
    MixChannels(float(PhaseStepL), float(PhaseStepR), count, n);
    const TBlockGains gains = BlockGains();
    for (int j = 0; j < n; ++j) {
        const double noise = DenormalNoise[j];
        WorkLeft[j] = WorkLeft[j] * gains.WetL(j) + (Left[j] + noise) * gains.DryL(j) + noise;
        WorkRight[j] = WorkRight[j] * gains.WetR(j) + (Right[j] + noise) * gains.DryR(j) + noise;
    }
    // A shift changed while the rack plays glides; otherwise it takes effect at once.
    if (!RackPlaying || !ShiftRunning) {
        ShiftReadingL = ShiftLenL;
        ShiftReadingR = ShiftLenR;
    }
    const std::int32_t cells = ShiftRingCells();
    throughShiftLine(ShiftLineL, cells, ShiftPosL, ShiftLenL, ShiftReadingL, WorkLeft, Left, n);
    throughShiftLine(ShiftLineR, cells, ShiftPosR, ShiftLenR, ShiftReadingR, WorkRight, Right, n);
    ShiftRunning = true;
}

} // namespace brindle
