// The DSP object base: rate records, shared versus private records, buffers and lifecycle, the
// base processing loops, and the process-wide signal tables with the embedded noise resource.

#include "dsp/DSPControl.h"
#include "TempFolder.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brindle {
namespace {

struct RateCase {
    int R, B;
    int SampleRate, MsLength, BlockSize, BufferLength, QuarterMs, QuarterMsRest, MsPerBlock;
    double MsPerBlockF;
};

TEST(RateInfo, DerivedValuesForRateAndBlock) {
    // Each row is a MakeRateInfo(R, B) call and the record it should give. BufferLength is
    // BlockSize + 48 in every row (44 -> 92, 512 -> 560). QuarterMs and QuarterMsRest are MsLength
    // / 4 and its remainder (22 -> 5 and 2). MsPerBlock is BlockSize / MsLength rounded down (100
    // / 22 -> 4), and it is 0, not a division by zero, when MsLength is 0, as at 999 Hz.
    const RateCase cases[] = {
        {44100, 44, 44100, 44, 44, 92, 11, 0, 1, 1.0},
        {48000, 48, 48000, 48, 48, 96, 12, 0, 1, 1.0},
        {96000, 512, 96000, 96, 512, 560, 24, 0, 5, 512.0 / 96},
        {22050, 100, 22050, 22, 100, 148, 5, 2, 4, 100.0 / 22},
        {0, 10, 44100, 44, 10, 58, 11, 0, 0, 10.0 / 44}, // rate below 1: 44100
        {-5, 0, 44100, 44, 1, 49, 11, 0, 0, 1.0 / 44},   // block below 1: 1
        {999, 8, 999, 0, 8, 56, 0, 0, 0, 0.0},           // below 1 kHz: no millisecond block
    };
    for (const RateCase& c : cases) {
        const TDSPRateInfo info = MakeRateInfo(c.R, c.B);
        // Several rows share a block size or a rate, so each failure is labelled with its
        // rate/block pair.
        SCOPED_TRACE(std::to_string(c.R) + "/" + std::to_string(c.B));
        EXPECT_EQ(info.SampleRate, c.SampleRate);
        // Every millisecond-derived field follows MsLength, including the B variants and the last
        // indices one below it.
        EXPECT_EQ(info.MsLength, c.MsLength);
        EXPECT_EQ(info.SamplesPerMs, c.MsLength);
        EXPECT_EQ(info.MsLengthB, c.MsLength);
        EXPECT_EQ(info.LastMsIndex, c.MsLength - 1);
        EXPECT_EQ(info.LastMsIndexB, c.MsLength - 1);
        EXPECT_EQ(info.BlockSize, c.BlockSize);
        EXPECT_EQ(info.LastBlockIndex, c.BlockSize - 1);
        EXPECT_EQ(info.BufferLength, c.BufferLength);
        // Byte counts use 8 bytes per double, and 16 per stereo pair.
        EXPECT_EQ(info.BufferBytes, c.BufferLength * 8);
        EXPECT_EQ(info.BufferBytesB, c.BufferLength * 8);
        EXPECT_EQ(info.BlockBytes, c.BlockSize * 8);
        EXPECT_EQ(info.StereoBufferBytes, c.BufferLength * 16);
        EXPECT_EQ(info.StereoBufferBytesB, c.BufferLength * 16);
        EXPECT_EQ(info.StereoBlockBytes, c.BlockSize * 16);
        EXPECT_EQ(info.StereoBlockLength, 2 * c.BlockSize);
        EXPECT_EQ(info.StereoBufferLength, 2 * c.BufferLength);
        EXPECT_EQ(info.LastStereoBlockIndex, 2 * c.BlockSize - 1);
        EXPECT_EQ(info.QuarterMs, c.QuarterMs);
        EXPECT_EQ(info.QuarterMsRest, c.QuarterMsRest);
        EXPECT_EQ(info.MsPerBlock, c.MsPerBlock);
        EXPECT_DOUBLE_EQ(info.MsPerBlockF, c.MsPerBlockF);
        EXPECT_DOUBLE_EQ(info.SamplePeriod, 1.0 / c.SampleRate);
        // RateRatio is measured against 44100, so the fallback rows give exactly 1.0.
        EXPECT_DOUBLE_EQ(info.RateRatio, c.SampleRate / 44100.0);
        EXPECT_EQ(info.HalfRate, c.SampleRate / 2);
        EXPECT_EQ(info.QuarterRate, c.SampleRate / 4);
        EXPECT_EQ(info.TwoMsLength, 2 * c.MsLength);
        EXPECT_EQ(info.FourMsLength, 4 * c.MsLength);
        EXPECT_EQ(info.LastTwoMsIndex, 2 * c.MsLength - 1);
        EXPECT_EQ(info.LastFourMsIndex, 4 * c.MsLength - 1);
        // The tick fields are fixed and do not depend on R or B.
        EXPECT_EQ(info.TickRate, 10000);
        EXPECT_DOUBLE_EQ(info.TickPeriod, 0.0001);
    }
}

TEST(RateInfo, ProcessWideRecordsStartAtTheirRates) {
    EXPECT_EQ(DefaultRateInfo.SampleRate, 44100);
    EXPECT_EQ(DefaultRateInfo.BlockSize, 44);
    // The control record runs at 10000 Hz, so a millisecond is 10 samples, but it keeps the
    // 44-sample block.
    EXPECT_EQ(ControlRateInfo.SampleRate, 10000);
    EXPECT_EQ(ControlRateInfo.MsLength, 10);
    EXPECT_EQ(ControlRateInfo.BlockSize, 44);
    EXPECT_EQ(HostRateInfo.SampleRate, 44100);
}

// A module that records its lifecycle calls.
class ProbeControl : public TDSPControl {
public:
    // Counts each call, then delegates so that the base class still allocates the buffers.
    void Allocate() override {
        ++Allocations;
        TDSPControl::Allocate();
    }
    // Maps In to 2 In + 1, so the loop tests can see which samples were run: 1 -> 3, 2 -> 5, and
    // an untouched 0 in the buffer stays 0.
    void Process() override { Out = In * 2.0 + 1.0; }
    int Allocations = 0;
};

TEST(DSPControl, FreshModuleSharesTheDefaultRecordWithoutBuffers) {
    TDSPControl control;
    EXPECT_EQ(control.RateInfo, &DefaultRateInfo);
    EXPECT_TRUE(control.SharesRateInfo);
    EXPECT_FALSE(control.UseBuffers);
    EXPECT_EQ(control.InBuffer, nullptr);
    EXPECT_EQ(control.OutBuffer, nullptr);
    EXPECT_EQ(control.LastBlock, -1);
    EXPECT_EQ(control.Out, 0.0);
    EXPECT_EQ(control.Half, 0.5);
    EXPECT_EQ(control.Unity, 1.0);
    double x = 3.0;
    control.ProcessValue(x); // the base Process leaves Out at 0
    EXPECT_EQ(x, 0.0);
    int index = 5;
    double value = 7.0;
    // The base QueryInfo reports nothing: it returns -1 and resets both out-parameters.
    EXPECT_EQ(control.QueryInfo(index, value), -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(value, 0.0);
}

TEST(DSPControl, SetSampleRateRefillsTheRecordAndClearsTheState) {
    TDSPRateInfo record = MakeRateInfo(44100, 44);
    ProbeControl control;
    control.SetUseBuffers(true);
    control.SetRateInfo(&record);
    control.InBuffer[3] = 1.0;
    control.Out = 5.0;
    control.LastBlock = 7;
    // A block of -1 gives a one-millisecond block (48 at 48000), unlike the 0 at the end, which is
    // raised to 1. Out, LastBlock and the buffers are cleared as well.
    control.SetSampleRate(48000, -1);
    EXPECT_EQ(record.MsLength, 48);
    EXPECT_EQ(record.BlockSize, 48);
    EXPECT_EQ(record.BufferLength, 96);
    EXPECT_DOUBLE_EQ(record.RateRatio, 48000.0 / 44100.0);
    EXPECT_EQ(control.Out, 0.0);
    EXPECT_EQ(control.LastBlock, -1);
    for (int i = 0; i < record.BufferLength; ++i)
        ASSERT_EQ(control.InBuffer[i], 0.0);
    // Rate 0 falls back to 44100, as in MakeRateInfo.
    control.SetSampleRate(0, 0);
    EXPECT_EQ(record.SampleRate, 44100);
    EXPECT_EQ(record.BlockSize, 1);
}

TEST(DSPControl, ModulesSharingARecordSeeARateChangeButOnlyTheCalledOneReallocates) {
    TDSPRateInfo record = MakeRateInfo(44100, 44);
    ProbeControl a, b;
    a.SetUseBuffers(true);
    b.SetUseBuffers(true);
    a.SetRateInfo(&record);
    b.SetRateInfo(&record);
    b.OutBuffer[0] = 9.0;
    const double* bBuffer = b.OutBuffer;
    const int bAllocations = b.Allocations;
    // a rewrites the record in place, so b sees the new rate. Only a's Allocate runs, so b keeps
    // its buffer pointer, its allocation count and its stored sample.
    a.SetSampleRate(96000, -1);
    EXPECT_EQ(a.RateInfo->SampleRate, 96000);
    EXPECT_EQ(b.RateInfo->SampleRate, 96000);
    EXPECT_EQ(b.Allocations, bAllocations);
    EXPECT_EQ(b.OutBuffer, bBuffer);
    EXPECT_EQ(b.OutBuffer[0], 9.0);
    a.OutBuffer[95 + kBufferSpare] = 1.0; // a's buffers are sized for the new rate
}

TEST(DSPControl, PrivateRecordIsCopiedNotShared) {
    TDSPRateInfo host = MakeRateInfo(48000, 256);
    TDSPControl control;
    // The private record starts as a copy of the default one, 44100 Hz.
    control.CreateOwnRateInfo();
    EXPECT_EQ(control.RateInfo, control.OwnRateInfo.get());
    EXPECT_EQ(control.RateInfo->SampleRate, 44100);
    // SetRateInfo copies the host's values into the private record instead of pointing at the
    // host, so BlockSize becomes 256 while RateInfo keeps its own address.
    control.SetRateInfo(&host);
    EXPECT_EQ(control.RateInfo, control.OwnRateInfo.get());
    EXPECT_EQ(control.RateInfo->BlockSize, 256);
    host.SampleRate = 1; // later edits of the source do not reach the private copy
    EXPECT_EQ(control.RateInfo->SampleRate, 48000);
}

// A base control does not share: SetRateInfo writes only the sample rate into the record it
// already holds, leaving the pointer and the 44-sample block alone.
TEST(DSPControl, RootWithoutSharingCopiesOnlyTheSampleRate) {
    TDSPRateInfo mine = MakeRateInfo(44100, 44), other = MakeRateInfo(96000, 512);
    TDSPBaseControl root;
    EXPECT_FALSE(root.SharesRateInfo);
    root.RateInfo = &mine;
    root.SetRateInfo(&other);
    EXPECT_EQ(root.RateInfo, &mine);
    EXPECT_EQ(mine.SampleRate, 96000);
    EXPECT_EQ(mine.BlockSize, 44);
}

TEST(DSPControl, BuffersAreAlignedZeroedAndSizedWithHeadroom) {
    // A block of 300 gives BufferLength 348, so BufferBytes is 2784. Adding 64 bytes makes 2848
    // bytes, or 356 doubles per buffer.
    TDSPRateInfo record = MakeRateInfo(44100, 300);
    TDSPControl control;
    control.SetUseBuffers(true);
    control.SetRateInfo(&record);
    for (double* buffer : {control.InBuffer, control.OutBuffer}) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 16, 0u);
        // BufferBytes + 64 bytes are usable (the sanitizer would catch a shorter allocation).
        const int doubles = (record.BufferBytes + 64) / 8;
        for (int i = 0; i < doubles; ++i)
            ASSERT_EQ(buffer[i], 0.0);
        // Writes the last usable double, so an allocation shorter than the headroom would show up
        // as an out-of-bounds write.
        buffer[doubles - 1] = 1.0;
    }
    // Buffers take effect on the next SetRateInfo; with them turned off, that call releases them.
    control.SetUseBuffers(false);
    control.SetRateInfo(&record);
    EXPECT_EQ(control.InBuffer, nullptr);
}

TEST(DSPControl, BlockLoopsRunProcessOverTheirLengths) {
    TDSPRateInfo record = MakeRateInfo(48000, 64); // one millisecond is 48, a block 64
    ProbeControl control;
    control.SetUseBuffers(true);
    control.SetRateInfo(&record);
    std::vector<double> block(100, 1.0);
    // ProcessBlock runs over one millisecond, 48 samples, not the 64-sample block. Sample 47
    // becomes 3, and sample 48 keeps its 1.
    control.ProcessBlock(block.data());
    EXPECT_EQ(block[47], 3.0);
    EXPECT_EQ(block[48], 1.0);
    for (int i = 0; i < 100; ++i)
        control.InBuffer[i] = 2.0;
    // ProcessBuffer runs over BlockSize, 64 samples: inputs of 2 give 5 up to index 63, and index
    // 64 stays 0.
    control.ProcessBuffer();
    EXPECT_EQ(control.OutBuffer[63], 5.0);
    EXPECT_EQ(control.OutBuffer[64], 0.0);
    // Processes the one sample at index 3, returns that index and clears that input sample. Out
    // holds the result for In = 2.
    EXPECT_EQ(control.ProcessInputAt(3), 3);
    EXPECT_EQ(control.InBuffer[3], 0.0);
    EXPECT_EQ(control.Out, 5.0);
    control.SetConstantInput(4.0);
    // The constant fills the whole buffer, up to its last index, not just one block.
    EXPECT_EQ(control.InBuffer[record.BufferLength - 1], 4.0);
}

TEST(DSPControl, CountersAndPositionsWrap) {
    TDSPControl control;
    // With a limit of 3, three advances bring the counter back to 0.
    control.CounterLimit = 3;
    for (int i = 0; i < 3; ++i)
        control.AdvanceCounter();
    EXPECT_EQ(control.Counter, 0);
    // A position with limit 2 steps 0 -> 1 -> 0.
    control.Positions = {{0, 2}};
    control.AdvancePosition(0);
    EXPECT_EQ(control.Positions[0].Position, 1);
    control.AdvancePosition(0);
    EXPECT_EQ(control.Positions[0].Position, 0);
}

// ---- Signal tables ----------------------------------------------------------------------------

std::vector<float> ResourceFloats() {
    // Reads the resource as 32-bit floats; size() / 4 drops any trailing partial float.
    const auto bytes = FindResource("XWAVE_NOISE");
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4); // x86-64 is little-endian
    return values;
}

TEST(SignalTables, ConstantTables) {
    const struct {
        const double* Table;
        double Value;
    } tables[] = {{ZeroTable, 0},       {OneTable, 1},        {HalfTable, 0.5},
                  {TwoTable, 2},        {ThreeTable, 3},      {HundredTable, 100},
                  {SixtyFourTable, 64}, {FortyEightTable, 48}};
    for (const auto& t : tables) {
        // Only the first and last entries are checked.
        EXPECT_EQ(t.Table[0], t.Value);
        EXPECT_EQ(t.Table[kSignalTableLength - 1], t.Value);
    }
}

TEST(SignalTables, NoiseResourceIsEmbeddedAndLoadedAtStartUp) {
    // The resource holds exactly one float per table entry, and an unknown name gives an empty
    // span.
    EXPECT_EQ(FindResource("XWAVE_NOISE").size(), std::size_t(kSignalTableLength) * 4);
    EXPECT_TRUE(FindResource("NO_SUCH_RESOURCE").empty());
    const std::vector<float> values = ResourceFloats();
    double sum = 0, squares = 0;
    for (int i = 0; i < kSignalTableLength; ++i) {
        // Each table entry is the resource float widened to double, with no scaling.
        ASSERT_EQ(NoiseTable[i], double(values[std::size_t(i)]));
        ASSERT_GE(NoiseTable[i], -1.0);
        ASSERT_LE(NoiseTable[i], 1.0);
        ASSERT_LE(std::fabs(DenormalNoise[i]), 0.5e-16);
        sum += NoiseTable[i];
        squares += NoiseTable[i] * NoiseTable[i];
    }
    // White and uniform: mean near 0, variance near 1/3.
    EXPECT_NEAR(sum / kSignalTableLength, 0.0, 0.02);
    EXPECT_NEAR(squares / kSignalTableLength, 1.0 / 3.0, 0.02);
}

TEST(SignalTables, WithoutTheResourceTheTablesAreStillFilled) {
    // An empty span returns false, yet the tables are still filled from another source.
    EXPECT_FALSE(InitSignalTables({}));
    bool differs = false;
    const std::vector<float> values = ResourceFloats();
    for (int i = 0; i < kSignalTableLength; ++i) {
        ASSERT_GE(NoiseTable[i], -1.0);
        ASSERT_LT(NoiseTable[i], 1.0);
        const double magnitude = std::fabs(DenormalNoise[i]);
        // Without the resource, each denormal-noise value lies between 0.5e-20 and 1e-20 in
        // magnitude and carries the sign of its noise sample.
        ASSERT_GE(magnitude, 0.5e-20);
        ASSERT_LE(magnitude, 1e-20);
        ASSERT_EQ(std::signbit(DenormalNoise[i]), std::signbit(NoiseTable[i]));
        differs = differs || NoiseTable[i] != double(values[std::size_t(i)]);
    }
    // At least one entry must differ, which shows that the fallback did not reuse the resource's
    // table.
    EXPECT_TRUE(differs);
    // A truncated resource counts as missing.
    EXPECT_FALSE(InitSignalTables(FindResource("XWAVE_NOISE").first(100)));
    // The tables are process-wide, so this reload restores them for the tests that run afterwards.
    EXPECT_TRUE(InitSignalTables(FindResource("XWAVE_NOISE"))); // back to the library's table
}

// The committed resource is what its generator writes.
TEST(SignalTables, NoiseResourceMatchesItsGenerator) {
    // std::system returns nonzero when python3 cannot be started, and the comparison is then
    // skipped rather than failed.
    if (std::system("python3 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not available";
    const std::string out = test::TempPath("xwave_noise_check.bin");
    const std::string command =
        std::string("python3 ") + BRINDLE_SOURCE_DIR + "/tools/noisegen/noisegen.py '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out, std::ios::binary);
    const std::vector<char> generated{std::istreambuf_iterator<char>(file), {}};
    const auto embedded = FindResource("XWAVE_NOISE");
    // The sizes are compared first, so that memcmp never reads past the shorter of the two.
    ASSERT_EQ(generated.size(), embedded.size());
    EXPECT_EQ(std::memcmp(generated.data(), embedded.data(), embedded.size()), 0);
    std::remove(out.c_str());
}

} // namespace
} // namespace brindle
