// Cost of the effect units per stereo sample at 44100 Hz, with typical and with the heaviest
// settings, next to a plain stereo biquad loop measured in the same run (the reference). Each
// iteration copies one millisecond of noise into the block buffers and processes it, as the
// engine does; the "per_sample" counter is the time per stereo sample.

#include "effects/CombLines.h"
#include "effects/Delay.h"
#include "effects/Distortion.h"
#include "effects/Eq.h"
#include "effects/Reverb.h"
#include "effects/SlotWindows.h"
#include "effects/XFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace brindle {
namespace {

constexpr int kRate = 44100;
constexpr int kBlock = kRate / 1000;
constexpr int kNoiseBlocks = 1000;

TDSPRateInfo benchRate = MakeRateInfo(kRate, kBlock);

const std::vector<double>& noise() {
    static const std::vector<double> table = [] {
        std::vector<double> v(std::size_t(kBlock * kNoiseBlocks * 2));
        std::mt19937 generator(5);
        std::uniform_real_distribution<double> uniform(-0.5, 0.5);
        for (double& x : v)
            x = uniform(generator);
        return v;
    }();
    return table;
}

// Runs process(left, right) over one-millisecond blocks of noise and reports the time per
// stereo sample.
template <class Process> void runBlocks(benchmark::State& state, Process&& process) {
    const std::vector<double>& source = noise();
    alignas(16) double left[kBlock + kBufferSpare];
    alignas(16) double right[kBlock + kBufferSpare];
    std::size_t block = 0;
    for (auto _ : state) {
        const double* l = source.data() + block * 2 * kBlock;
        std::copy_n(l, kBlock, left);
        std::copy_n(l + kBlock, kBlock, right);
        process(left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        block = (block + 1) % kNoiseBlocks;
    }
    const double samples = double(state.iterations()) * kBlock;
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Unit> void runUnit(benchmark::State& state, Unit& unit) {
    runBlocks(state, [&](double* left, double* right) { unit.ProcessStereo(left, right); });
}

// The reference: a direct-form-I biquad per channel over the block, written plainly.
void BM_ReferenceStereoBiquad(benchmark::State& state) {
    const double b0 = 0.2, b1 = 0.4, b2 = 0.2, a1 = -0.6, a2 = 0.3;
    double s[2][4] = {};
    runBlocks(state, [&](double* left, double* right) {
        for (int c = 0; c < 2; ++c) {
            double* x = c == 0 ? left : right;
            double x1 = s[c][0], x2 = s[c][1], y1 = s[c][2], y2 = s[c][3];
            for (int i = 0; i < kBlock; ++i) {
                const double y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x[i];
                y2 = y1;
                y1 = y;
                x[i] = y;
            }
            s[c][0] = x1, s[c][1] = x2, s[c][2] = y1, s[c][3] = y2;
        }
    });
}
BENCHMARK(BM_ReferenceStereoBiquad);

template <class Unit> void prepare(Unit& unit) {
    unit.SetRateInfo(&benchRate);
    unit.SetMix(0.5);
    unit.SetPan(0.5);
    unit.SetGain(0.8);
}

void setFilter(TDSPMultiFilter& filter, int type, double cutoff) {
    filter.SetType(type);
    filter.Filter()->SetCutoff(cutoff);
    filter.Filter()->SetResonance(0.5);
}

// range(0): 0 typical (6 combs, 3 all-passes), 1 heavy (8 and 4 with both filters), 2 the
// heavy rack's reverb (8 and 4, no filters).
void BM_Reverb(benchmark::State& state) {
    const bool heavy = state.range(0) != 0;
    const bool filters = state.range(0) == 1;
    TDSPReverbX reverb;
    prepare(reverb);
    reverb.SetReverbType(2);
    reverb.SetRoomSize(70.0);
    reverb.SetTime(60.0);
    reverb.SetDamp(40.0);
    reverb.SetPreDelay(30.0);
    reverb.SetPreDelayFeedback(0.3);
    reverb.SetCombCount(heavy ? 8 : 6);
    reverb.SetAllpassCount(heavy ? 4 : 3);
    if (filters) {
        setFilter(reverb.Filter1, 44, 6000.0); // "LPx8"
        setFilter(reverb.Filter2, 27, 300.0);  // "LOWSHELF"
        reverb.SetFilter1On(true);
        reverb.SetFilter2On(true);
    }
    runUnit(state, reverb);
}
BENCHMARK(BM_Reverb)->ArgName("heavy")->Arg(0)->Arg(1)->Arg(2);

// The reverb's 8 + 8 combs on their own: range(0) = 0 runs one channel after the other, 1 runs
// both channels' combs side by side. Same lines, same results; the ratio is the gain.
void BM_ReverbCombs(benchmark::State& state) {
    const bool paired = state.range(0) != 0;
    const int lengths[TDSPReverbX::kCombsPerChannel] = {1116, 1188, 1277, 1356,
                                                        1422, 1491, 1557, 1617};
    std::vector<std::vector<double>> lines;
    TCombLine combs[TDSPReverbX::kCombs];
    for (int j = 0; j < TDSPReverbX::kCombs; ++j) {
        const int length = lengths[j % TDSPReverbX::kCombsPerChannel] + (j >= 8 ? 23 : 0);
        lines.emplace_back(std::size_t(length), 0.0);
        combs[j] = {lines.back().data(), length, 0, -0.84, 0.0};
    }
    std::vector<double> input(kBlock);
    runBlocks(state, [&](double* left, double* right) {
        for (int i = 0; i < kBlock; ++i)
            input[std::size_t(i)] = (left[i] + right[i]) * 0.5;
        std::fill(left, left + kBlock, 0.0);
        std::fill(right, right + kBlock, 0.0);
        if (paired) {
            RunCombLinePairs(combs, combs + 8, 8, input.data(), left, right, kBlock, 0.1);
        } else {
            RunCombLines(combs, 8, input.data(), left, kBlock, 0.1);
            RunCombLines(combs + 8, 8, input.data(), right, kBlock, 0.1);
        }
    });
}
BENCHMARK(BM_ReverbCombs)->ArgName("paired")->Arg(0)->Arg(1);

void BM_Delay(benchmark::State& state) {
    const bool heavy = state.range(0) != 0;
    TDSPXDelay delay;
    prepare(delay);
    delay.SetLengthL(100);
    delay.SetLengthR(75);
    delay.SetFeedbackL(0.4f);
    delay.SetFeedbackR(0.4f);
    if (heavy) {
        delay.SetCrossLR(0.3);
        delay.SetCrossRL(0.3);
        setFilter(delay.FilterL, 44, 3000.0);
        setFilter(delay.FilterR, 44, 3000.0);
        delay.SetFilterLOn(true);
        delay.SetFilterROn(true);
    }
    runUnit(state, delay);
}
BENCHMARK(BM_Delay)->ArgName("heavy")->Arg(0)->Arg(1);

void BM_Eq(benchmark::State& state) {
    TDSPXEq eq;
    prepare(eq);
    for (TDSP3BandEQ* section : {&eq.EqL, &eq.EqR}) {
        section->SetLowGain(4.0);
        section->SetMidGain(-3.0);
        section->SetHighGain(2.0);
        section->SetFrequency(1200.0);
        section->SetPower(0.3);
    }
    runUnit(state, eq);
}
BENCHMARK(BM_Eq);

void BM_Distortion(benchmark::State& state) {
    const bool heavy = state.range(0) != 0;
    TDSPXDistortion distortion;
    prepare(distortion);
    distortion.SetDriveL(0.6);
    distortion.SetDriveR(0.6);
    distortion.SetTypeL(heavy ? 20 : 2); // the sigmoid takes two exponentials per sample
    distortion.SetTypeR(heavy ? 20 : 2);
    setFilter(distortion.FilterL1, 20, 5000.0); // "XX LP"
    setFilter(distortion.FilterR1, 20, 5000.0);
    distortion.SetFilterL1On(true);
    distortion.SetFilterR1On(true);
    if (heavy) {
        distortion.SetAutoTrack(0.7);
        distortion.SetAutoTrackType(TDSPXDistortion::TrackSignalUndo);
        distortion.SetClipMode(TDSPXDistortion::ClipTwoSidedAfter);
        setFilter(distortion.FilterL2, 44, 3000.0);
        setFilter(distortion.FilterR2, 44, 3000.0);
        distortion.SetFilterL2On(true);
        distortion.SetFilterR2On(true);
    }
    distortion.SetOversample(int(state.range(1)));
    runUnit(state, distortion);
}
BENCHMARK(BM_Distortion)->ArgNames({"heavy", "oversample"})->ArgsProduct({{0, 1}, {1, 2, 4}});

void BM_XFilter(benchmark::State& state) {
    const bool heavy = state.range(0) != 0;
    TDSPXXFilter xfilter;
    prepare(xfilter);
    xfilter.SetFilterCount(heavy ? 4 : 2);
    xfilter.SetShift(5.0);
    const int types[4] = {0, 20, 26, 2};        // "BW LP", "XX LP", "PEAK-EQ", "BW LP2"
    const int heavyTypes[4] = {44, 45, 13, 33}; // "LPx8", "LPx4", "MINI LP", "4PoleLP"
    for (auto* slots : {&xfilter.SlotsL, &xfilter.SlotsR})
        for (int i = 0; i < 4; ++i)
            setFilter((*slots)[std::size_t(i)].Filter, heavy ? heavyTypes[i] : types[i],
                      800.0 + 1500.0 * i);
    runUnit(state, xfilter);
}
BENCHMARK(BM_XFilter)->ArgName("heavy")->Arg(0)->Arg(1);

// Four biquad slots per channel (the default type and RBJ types), the windows shaped, linear or
// off: the slot filters' recursions and the cross-fade are the whole cost.
void BM_XFilterBiquads(benchmark::State& state) {
    TDSPXXFilter xfilter;
    prepare(xfilter);
    xfilter.SetFilterCount(4);
    xfilter.SetInterpolation(std::int32_t(state.range(0)));
    const int types[4] = {0, 20, 26, 2}; // "BW LP", "XX LP", "PEAK-EQ", "BW LP2"
    for (auto* slots : {&xfilter.SlotsL, &xfilter.SlotsR})
        for (int i = 0; i < 4; ++i)
            setFilter((*slots)[std::size_t(i)].Filter, types[i], 800.0 + 1500.0 * i);
    runUnit(state, xfilter);
}
BENCHMARK(BM_XFilterBiquads)
    ->ArgName("interpolation")
    ->Arg(TDSPXXFilter::InterpolationNone)
    ->Arg(TDSPXXFilter::InterpolationDefault)
    ->Arg(TDSPXXFilter::InterpolationLinear);

// The cross-fade alone over one-millisecond blocks: range(0) slots per channel, range(1) 1 for
// the shaped window, 0 for the plain triangle; range(2) 1 for the kernel, 0 for the reference, a
// plain scalar loop (slot after slot over the block, the window sample by sample). The
// reference's time over the kernel's is the gain.
struct TSlotWindowsBench {
    std::vector<double> Outputs[2][kWindowedSlots];
    const double* Pointers[2][kWindowedSlots] = {};
    float Phases[2][kWindowedSlots] = {{0.5f, 0.1f, 0.9f, 0.37f}, {0.2f, 0.75f, 0.999f, 0.6f}};
    float Widths[2][kWindowedSlots] = {{0.25f, 0.6f, 0.01f, 1.0f}, {0.9f, 0.0f, 0.4f, 0.5f}};
    float Steps[2] = {1.0f / 15840.0f, 1.0f / 11230.0f};
    double Sums[2][kBlock] = {};
    std::vector<float> Shape = std::vector<float>(kWindowSteps + 1);

    TSlotWindowsBench() {
        const std::vector<double>& source = noise();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kWindowedSlots; ++i) {
                const auto first = source.begin() + (c * kWindowedSlots + i) * kBlock;
                Outputs[c][i].assign(first, first + kBlock);
                Pointers[c][i] = Outputs[c][i].data();
            }
        for (int k = 0; k <= kWindowSteps; ++k)
            Shape[std::size_t(k)] = TDSPXXFilter::WindowShape(k);
    }

    void Plain(int count, const float* table) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i) {
                float phase = Phases[c][i];
                const float narrow = std::min(2.0f * Widths[c][i], 1.0f);
                for (int j = 0; j < kBlock; ++j) {
                    float w = phase < 0.5f ? 2.0f * phase : 2.0f * (1.0f - phase);
                    if (table)
                        w = table[std::lrint(double(std::max(w, 0.0f)) * kWindowSteps)];
                    const float weight = w * (1.0f - (1.0f - w) * narrow);
                    phase += Steps[c];
                    if (phase > 1.0f)
                        phase -= 1.0f;
                    Sums[c][j] += Pointers[c][i][j] * weight;
                }
                Phases[c][i] = phase;
            }
    }
};

void BM_SlotWindows(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool kernel = state.range(2) != 0;
    TSlotWindowsBench bench;
    const float* table = state.range(1) != 0 ? bench.Shape.data() : nullptr;
    for (auto _ : state) {
        for (auto& sum : bench.Sums)
            std::fill(std::begin(sum), std::end(sum), 0.0);
        if (kernel)
            AddWindowedSlots({bench.Pointers[0], bench.Phases[0], bench.Widths[0], bench.Steps[0],
                              bench.Sums[0]},
                             {bench.Pointers[1], bench.Phases[1], bench.Widths[1], bench.Steps[1],
                              bench.Sums[1]},
                             count, table, kBlock);
        else
            bench.Plain(count, table);
        benchmark::DoNotOptimize(bench.Sums);
    }
    state.counters["per_sample"] =
        benchmark::Counter(double(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SlotWindows)
    ->ArgNames({"slots", "shaped", "kernel"})
    ->ArgsProduct({{2, 4}, {1, 0}, {0, 1}});

} // namespace
} // namespace brindle
