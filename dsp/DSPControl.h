#pragma once
// Root classes of every signal-processing object, the record of sample-rate-derived values they
// share, and the process-wide signal tables.
//
// All audio inside DSP objects is double precision; a stereo signal is two separate buffers.
// Every object processes one-millisecond blocks (MsLength samples: 44 at 44100 Hz).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace brindle {

// Values derived from a sample rate R and a block length B, filled by UpdateRateInfo only.
struct TDSPRateInfo {
    std::int32_t LastMsIndex;          // M - 1, with M = R div 1000
    std::int32_t MsLength;             // M samples per millisecond
    std::int32_t BlockSize;            // B
    std::int32_t LastBlockIndex;       // B - 1
    std::int32_t QuarterMs;            // M div 4
    std::int32_t QuarterMsRest;        // M mod 4
    std::int32_t BufferBytes;          // (B + 48) * 8
    std::int32_t BlockBytes;           // B * 8
    std::int32_t StereoBufferBytes;    // (B + 48) * 16
    std::int32_t StereoBlockBytes;     // B * 16
    double SamplePeriod;               // 1 / R seconds
    std::int32_t TickRate;             // 10000, constant
    double TickPeriod;                 // 0.0001 s, constant
    std::int32_t HalfRate;             // R div 2
    std::int32_t QuarterRate;          // R div 4
    std::int32_t SamplesPerMs;         // R div 1000
    std::int32_t MsPerBlock;           // B div M
    double MsPerBlockF;                // B / M
    double RateRatio;                  // R / 44100
    std::int32_t SampleRate;           // R in Hz
    std::int32_t BufferLength;         // B + 48 samples
    std::int32_t BufferBytesB;         // same as BufferBytes
    std::int32_t StereoBlockLength;    // 2B
    std::int32_t StereoBufferLength;   // 2(B + 48)
    std::int32_t LastStereoBlockIndex; // 2B - 1
    std::int32_t StereoBufferBytesB;   // same as StereoBufferBytes
    std::int32_t TwoMsLength;          // 2M
    std::int32_t FourMsLength;         // 4M
    std::int32_t LastFourMsIndex;      // 4M - 1
    std::int32_t LastTwoMsIndex;       // 2M - 1
    std::int32_t MsLengthB;            // same as MsLength
    std::int32_t LastMsIndexB;         // same as LastMsIndex
};

// Spare samples every block buffer carries beyond one block.
inline constexpr int kBufferSpare = 48;

// Recomputes every field of Info for rate R (Hz) and block length B (samples). R below 1 becomes
// 44100, B below 1 becomes 1. A block length of -1 is the caller's business (SetSampleRate maps
// it to one millisecond before calling this).
constexpr void UpdateRateInfo(TDSPRateInfo& Info, int R, int B) {
    if (B < 1)
        B = 1;
    if (R < 1)
        R = 44100;
    const int M = R / 1000;
    Info.LastMsIndex = M - 1;
    Info.MsLength = M;
    Info.BlockSize = B;
    Info.LastBlockIndex = B - 1;
    Info.QuarterMs = M / 4;
    Info.QuarterMsRest = M % 4;
    Info.BufferBytes = (B + kBufferSpare) * 8;
    Info.BlockBytes = B * 8;
    Info.StereoBufferBytes = (B + kBufferSpare) * 16;
    Info.StereoBlockBytes = B * 16;
    Info.SamplePeriod = 1.0 / R;
    Info.TickRate = 10000;
    Info.TickPeriod = 0.0001;
    Info.HalfRate = R / 2;
    Info.QuarterRate = R / 4;
    Info.SamplesPerMs = M;
    Info.MsPerBlock = M > 0 ? B / M : 0;
    Info.MsPerBlockF = M > 0 ? double(B) / M : 0.0;
    Info.RateRatio = R / 44100.0;
    Info.SampleRate = R;
    Info.BufferLength = B + kBufferSpare;
    Info.BufferBytesB = Info.BufferBytes;
    Info.StereoBlockLength = 2 * B;
    Info.StereoBufferLength = 2 * (B + kBufferSpare);
    Info.LastStereoBlockIndex = 2 * B - 1;
    Info.StereoBufferBytesB = Info.StereoBufferBytes;
    Info.TwoMsLength = 2 * M;
    Info.FourMsLength = 4 * M;
    Info.LastFourMsIndex = 4 * M - 1;
    Info.LastTwoMsIndex = 2 * M - 1;
    Info.MsLengthB = M;
    Info.LastMsIndexB = M - 1;
}

constexpr TDSPRateInfo MakeRateInfo(int R, int B) {
    TDSPRateInfo info{};
    UpdateRateInfo(info, R, B);
    return info;
}

// The three process-wide records. DefaultRateInfo is the initial record of every DSP object;
// ControlRateInfo (10000 Hz) is the record every LFO steps on; HostRateInfo follows the host.
// Changing a record must not overlap processing by any object that shares it.
extern TDSPRateInfo DefaultRateInfo;
extern TDSPRateInfo ControlRateInfo;
extern TDSPRateInfo HostRateInfo;

// Process-wide signal tables, 20000 doubles each, filled once when the library loads.
inline constexpr int kSignalTableLength = 20000;
extern const double* const ZeroTable;
extern const double* const OneTable;
extern const double* const HalfTable;
extern const double* const TwoTable;
extern const double* const ThreeTable;
extern const double* const HundredTable;
extern const double* const SixtyFourTable;
extern const double* const FortyEightTable;
extern const double* const NoiseTable;    // white noise in -1..1
extern const double* const DenormalNoise; // tiny noise added into recursive paths

// Fills the noise tables. With a "XWAVE_NOISE" resource (20000 little-endian float32 samples) the
// noise table is that resource and the anti-denormal noise is +-0.5e-16 uniform; without it (an
// empty or short span) the noise table is fresh uniform noise and the anti-denormal noise has a
// magnitude between 0.5e-20 and 1e-20 carrying the noise table's sign. Runs at load time with the
// library's own resource; returns whether the resource was used.
bool InitSignalTables(std::span<const std::uint8_t> noiseResource);

// A 16-byte aligned, zero-filled block of doubles with its raw allocation. Storage reserved
// off the audio thread stays across Free, so that a later Allocate that fits (a re-tuned or
// re-sized line on the audio thread) zero-fills it instead of allocating.
class TAlignedBuffer {
public:
    void Allocate(std::size_t bytes);
    // A fresh block that is not zero-filled, for a caller that writes every byte before anything
    // reads it (off the audio thread: the writes commit the pages there).
    void AllocateForOverwrite(std::size_t bytes);
    void Free();
    // Keeps storage for blocks of up to `bytes` from now on; a block in use keeps its contents.
    // Pages the blocks never reach are not touched, so the system does not commit them.
    void Reserve(std::size_t bytes);
    double* Data() const { return Aligned; }
    // Bytes of storage held.
    std::size_t Capacity() const { return RawBytes; }

private:
    std::unique_ptr<std::uint8_t[]> Raw;
    std::size_t RawBytes = 0;
    bool Reserved = false;
    double* Aligned = nullptr;
};

// Root of every DSP object. Owns two optional block buffers and points at a rate record.
class TDSPBaseControl {
public:
    TDSPBaseControl();
    virtual ~TDSPBaseControl();
    TDSPBaseControl(const TDSPBaseControl&) = delete;
    TDSPBaseControl& operator=(const TDSPBaseControl&) = delete;

    virtual void SetUseBuffers(bool Value);
    virtual void AllocBuffers();
    virtual void FreeBuffers();
    // Attaches a record (or copies it, see below), then Allocate and Clear: a rate change always
    // re-allocates and silences the object.
    virtual void SetRateInfo(TDSPRateInfo* Info);
    virtual void Allocate() {}
    virtual void Deallocate() {}
    virtual void ResetPointers();
    // Refills the record in force in place (every sharer sees the new rate), then re-allocates
    // and clears this object only. B = -1 means one millisecond.
    virtual void SetSampleRate(int R, int B);
    virtual void Clear();

    // Gives the object a private record filled for 44100 Hz and 44-sample blocks.
    void CreateOwnRateInfo();

    std::unique_ptr<TDSPRateInfo> OwnRateInfo;
    TAlignedBuffer InBufferRaw, OutBufferRaw;
    bool UseBuffers = false;
    bool SharesRateInfo = false;
    std::int32_t LastBlock = -1;
    double* InBuffer = nullptr;
    double* OutBuffer = nullptr;
    TDSPRateInfo* RateInfo = &DefaultRateInfo;
};

// Base of all DSP modules: one sample In -> Out through Process, blocks through ProcessBlock.
class TDSPControl : public TDSPBaseControl {
public:
    struct TPosition {
        std::int32_t Position;
        std::int32_t Length;
    };

    TDSPControl();
    ~TDSPControl() override;

    void SetRateInfo(TDSPRateInfo* Info) override;
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    void Clear() override;

    virtual void SetOutput(double Value) { Out = Value; }
    virtual void ProcessBuffer() noexcept;
    virtual int ProcessInputAt(int Index);
    virtual void Process() {}
    virtual void ProcessValue(double& X) noexcept;
    virtual void UpdateCoefficients() {}
    virtual void AdvanceCounter();
    virtual void AdvancePosition(int Index);
    virtual void SetInput(double Value) { In = Value; }
    virtual void SetConstantInput(double Value);
    virtual void WriteInput(double Value, int Index);
    virtual void FillBuffer(double* Buffer, double Value);
    // In place over one millisecond: Buffer[i] = Process(Buffer[i]) for i = 0 .. LastMsIndex.
    virtual void ProcessBlock(double* Buffer) noexcept;
    // One millisecond of stereo audio in place; stereo effect units implement it.
    virtual void ProcessStereo(double* Left, double* Right) noexcept;
    virtual int QueryInfo(int& Index, double& Value);

    double NormalizeFrequency(double Hz) const { return Hz * RateInfo->SamplePeriod; }

    std::int16_t Flags = 0;
    double In = 0.0;
    double Out = 0.0;
    double Half = 0.5;
    double Unity = 1.0;
    std::vector<TPosition> Positions;
    std::int16_t Counter = 0, CounterLimit = 0;
};

} // namespace brindle
