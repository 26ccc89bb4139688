/*
 * Defines the process-wide rate records and signal tables, the aligned storage behind each
 * object's block buffers, and the base behaviour of DSP objects. The tables are filled during
 * static initialisation: the constants by their initialisers, the noise by InitSignalTables. A
 * rate change runs SetRateInfo, which re-points or copies the record, then Allocate and Clear;
 * modules move samples through In, Process and Out.
 */
#include "dsp/DSPControl.h"

#include "resources/Resources.h"

#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace brindle {

// Each starts with 44-sample blocks; ControlRateInfo's 10000 Hz gives a millisecond of 10 samples.
TDSPRateInfo DefaultRateInfo = MakeRateInfo(44100, 44);
TDSPRateInfo ControlRateInfo = MakeRateInfo(10000, 44);
TDSPRateInfo HostRateInfo = MakeRateInfo(44100, 44);

namespace {

using SignalTable = std::array<double, kSignalTableLength>;

SignalTable constantTable(double value) {
    SignalTable table;
    table.fill(value);
    return table;
}

// Filled before any other code of the library runs: the constant tables by their initialisers,
// the noise tables by the loader below.
alignas(16) const SignalTable zeroTable = constantTable(0.0);
alignas(16) const SignalTable oneTable = constantTable(1.0);
alignas(16) const SignalTable halfTable = constantTable(0.5);
alignas(16) const SignalTable twoTable = constantTable(2.0);
alignas(16) const SignalTable threeTable = constantTable(3.0);
alignas(16) const SignalTable hundredTable = constantTable(100.0);
alignas(16) const SignalTable sixtyFourTable = constantTable(64.0);
alignas(16) const SignalTable fortyEightTable = constantTable(48.0);
alignas(16) SignalTable noiseTable{};
alignas(16) SignalTable denormalNoise{};

// Assembles the bytes least significant first, so the host's byte order does not matter; memcpy
// reinterprets the bits.
float readFloatLE(const std::uint8_t* p) {
    const std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                               std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Defined after noiseTable and denormalNoise in this file, so both are constructed before the
// loader writes into them.
const bool signalTablesLoaded = InitSignalTables(FindResource("XWAVE_NOISE"));

} // namespace

const double* const ZeroTable = zeroTable.data();
const double* const OneTable = oneTable.data();
const double* const HalfTable = halfTable.data();
const double* const TwoTable = twoTable.data();
const double* const ThreeTable = threeTable.data();
const double* const HundredTable = hundredTable.data();
const double* const SixtyFourTable = sixtyFourTable.data();
const double* const FortyEightTable = fortyEightTable.data();
const double* const NoiseTable = noiseTable.data();
const double* const DenormalNoise = denormalNoise.data();

bool InitSignalTables(std::span<const std::uint8_t> noiseResource) {
    // A fixed seed keeps renders repeatable from one run to the next.
    std::mt19937 generator(0x42524e44u);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    // Drawn first, so without a resource the noise table takes later values of the same sequence;
    // these values survive only when the resource is used.
    for (double& value : denormalNoise)
        value = (uniform(generator) - 0.5) * 1e-16;

    // A resource shorter than 20000 floats, an empty span included, is ignored whole rather than
    // partly read.
    const bool haveResource = noiseResource.size() >= kSignalTableLength * sizeof(float);
    if (haveResource) {
        for (int i = 0; i < kSignalTableLength; ++i)
            noiseTable[i] = readFloatLE(noiseResource.data() + i * sizeof(float));
        return true;
    }
    for (int i = 0; i < kSignalTableLength; ++i) {
        noiseTable[i] = uniform(generator) * 2.0 - 1.0;
        // Example: a noise sample of -0.5 gives (0.25 + 0.5) * 1e-20 = 0.75e-20, stored as
        // -0.75e-20.
        const double magnitude = (std::fabs(noiseTable[i]) * 0.5 + 0.5) * 1e-20;
        denormalNoise[i] = std::copysign(magnitude, noiseTable[i]);
    }
    return false;
}

namespace {

// Raw size + 32 bytes, aligned pointer = raw rounded down to 16 plus 16.
double* alignedStart(std::uint8_t* raw) {
    // Example: raw at 4104 gives 4096 + 16 = 4112, 8 bytes in; the start always lies 1 to 16 bytes
    // past raw, inside the 32 spare bytes.
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    return reinterpret_cast<double*>((address & ~std::uintptr_t(15)) + 16);
}

} // namespace

void TAlignedBuffer::Allocate(std::size_t bytes) {
    // Reserved storage that fits is zeroed and reused with no allocation; otherwise make_unique
    // value-initialises the new array to zero.
    if (Reserved && bytes + 32 <= RawBytes) {
        std::memset(Raw.get(), 0, bytes + 32);
    } else {
        Raw = std::make_unique<std::uint8_t[]>(bytes + 32);
        RawBytes = bytes + 32;
    }
    Aligned = alignedStart(Raw.get());
}

void TAlignedBuffer::AllocateForOverwrite(std::size_t bytes) {
    if (!Reserved || bytes + 32 > RawBytes) {
        Raw = std::make_unique_for_overwrite<std::uint8_t[]>(bytes + 32);
        RawBytes = bytes + 32;
    }
    Aligned = alignedStart(Raw.get());
}

void TAlignedBuffer::Free() {
    // Reserved storage stays for the next Allocate; only the block pointer is dropped.
    if (!Reserved) {
        Raw.reset();
        RawBytes = 0;
    }
    Aligned = nullptr;
}

void TAlignedBuffer::Reserve(std::size_t bytes) {
    Reserved = true;
    if (bytes + 32 <= RawBytes)
        return;
    auto raw = std::make_unique_for_overwrite<std::uint8_t[]>(bytes + 32);
    if (Aligned) // a block in use moves over with its contents
        std::memcpy(alignedStart(raw.get()), Aligned, RawBytes - 32);
    Raw = std::move(raw);
    RawBytes = bytes + 32;
    if (Aligned)
        Aligned = alignedStart(Raw.get());
}

// ---------------------------------------------------------------------------------------------

TDSPBaseControl::TDSPBaseControl() {
    ResetPointers();
}

TDSPBaseControl::~TDSPBaseControl() {
    FreeBuffers();
}

void TDSPBaseControl::SetUseBuffers(bool Value) {
    UseBuffers = Value;
}

void TDSPBaseControl::AllocBuffers() {
    if (!UseBuffers)
        return;
    // One block plus the spare samples, and 64 bytes of headroom.
    const std::size_t bytes = std::size_t(RateInfo->BufferBytes) + 64;
    InBufferRaw.Allocate(bytes);
    OutBufferRaw.Allocate(bytes);
    InBuffer = InBufferRaw.Data();
    OutBuffer = OutBufferRaw.Data();
}

void TDSPBaseControl::FreeBuffers() {
    InBufferRaw.Free();
    OutBufferRaw.Free();
    InBuffer = nullptr;
    OutBuffer = nullptr;
}

void TDSPBaseControl::SetRateInfo(TDSPRateInfo* Info) {
    LastBlock = -1;
    // An own record is overwritten with Info's contents unless Info is that record; a sharer
    // re-points to Info; otherwise only SampleRate is copied into the record in force, leaving its
    // derived fields as they were.
    if (OwnRateInfo) {
        if (Info != OwnRateInfo.get())
            *OwnRateInfo = *Info;
    } else if (SharesRateInfo) {
        RateInfo = Info;
    } else {
        RateInfo->SampleRate = Info->SampleRate;
    }
    Allocate();
    Clear();
}

void TDSPBaseControl::ResetPointers() {
    InBuffer = nullptr;
    OutBuffer = nullptr;
}

// Example: R = 48000 with B = -1 gives 48-sample blocks; R = 0 first becomes 44100, so B = -1
// gives 44.
void TDSPBaseControl::SetSampleRate(int R, int B) {
    if (R < 1)
        R = 44100;
    if (B == -1)
        B = R / 1000;
    UpdateRateInfo(*RateInfo, R, B);
    // Passes the record in force, so an own record is not copied onto itself and a shared one
    // keeps its pointer.
    SetRateInfo(RateInfo);
}

void TDSPBaseControl::Clear() {
    // Zeroes one block plus the spare samples, not the 64 bytes of headroom AllocBuffers adds.
    const std::size_t bytes = std::size_t(RateInfo->BufferBytes);
    if (InBuffer)
        std::memset(InBuffer, 0, bytes);
    if (OutBuffer)
        std::memset(OutBuffer, 0, bytes);
}

void TDSPBaseControl::CreateOwnRateInfo() {
    OwnRateInfo = std::make_unique<TDSPRateInfo>(MakeRateInfo(44100, 44));
    RateInfo = OwnRateInfo.get();
}

// ---------------------------------------------------------------------------------------------

TDSPControl::TDSPControl() {
    SharesRateInfo = true;
}

TDSPControl::~TDSPControl() = default;

void TDSPControl::SetRateInfo(TDSPRateInfo* Info) {
    TDSPBaseControl::SetRateInfo(Info);
}

void TDSPControl::Allocate() {
    Deallocate();
    AllocBuffers();
}

void TDSPControl::Deallocate() {
    FreeBuffers();
    ResetPointers();
}

void TDSPControl::ResetPointers() {
    TDSPBaseControl::ResetPointers();
}

void TDSPControl::Clear() {
    TDSPBaseControl::Clear();
    Out = 0.0;
}

void TDSPControl::ProcessBuffer() noexcept {
    // Runs a whole block of B samples, where ProcessBlock runs one millisecond.
    for (int i = 0; i <= RateInfo->LastBlockIndex; ++i) {
        In = InBuffer[i];
        Process();
        OutBuffer[i] = Out;
    }
}

int TDSPControl::ProcessInputAt(int Index) {
    In = InBuffer[Index];
    Process();
    // Consumed input is zeroed, so the slot reads as silence until written again.
    InBuffer[Index] = 0.0;
    return Index;
}

void TDSPControl::ProcessValue(double& X) noexcept {
    In = X;
    Process();
    X = Out;
}

void TDSPControl::AdvanceCounter() {
    // With CounterLimit 0 or below, the counter goes back to 0 on every call.
    if (++Counter >= CounterLimit)
        Counter = 0;
}

void TDSPControl::AdvancePosition(int Index) {
    // at() throws std::out_of_range for an index outside Positions, and the exception reaches the
    // caller.
    TPosition& p = Positions.at(std::size_t(Index));
    if (++p.Position >= p.Length)
        p.Position = 0;
}

void TDSPControl::SetConstantInput(double Value) {
    In = Value;
    FillBuffer(InBuffer, Value);
}

void TDSPControl::WriteInput(double Value, int Index) {
    In = Value;
    InBuffer[Index] = Value;
}

void TDSPControl::FillBuffer(double* Buffer, double Value) {
    for (int i = 0; i < RateInfo->BufferLength; ++i)
        Buffer[i] = Value;
}

void TDSPControl::ProcessBlock(double* Buffer) noexcept {
    for (int i = 0; i <= RateInfo->LastMsIndex; ++i) {
        In = Buffer[i];
        Process();
        Buffer[i] = Out;
    }
}

void TDSPControl::ProcessStereo(double*, double*) noexcept {}

int TDSPControl::QueryInfo(int& Index, double& Value) {
    Index = -1;
    Value = 0.0;
    return -1;
}

} // namespace brindle
