// Nanoseconds per stereo sample of the chorus and the phaser (6 and 64 stages) at 44100 Hz,
// one-millisecond blocks, against a reference measured in the same run: a plain stereo
// one-pole low-pass over the same blocks ("ns/sample" counters; divide by the reference's).

#include "dsp/CpuClones.h"
#include "effects/AllPassPairs.h"
#include "effects/Chorus.h"
#include "effects/Phaser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace brindle;

constexpr int kRate = 44100;
constexpr int kBlock = kRate / 1000;
constexpr int kBlocks = 1000; // one second per iteration

struct Signal {
    std::vector<double> left, right;
    Signal() : left(std::size_t(kBlock) * kBlocks), right(left.size()) {
        std::mt19937 generator(1);
        std::uniform_real_distribution<double> uniform(-0.5, 0.5);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = uniform(generator);
            right[i] = uniform(generator);
        }
    }
};

void reportPerSample(benchmark::State& state) {
    state.counters["ns/sample"] =
        benchmark::Counter(double(state.iterations()) * kBlock * kBlocks,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Unit> void runUnit(benchmark::State& state, Unit& unit) {
    Signal signal;
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            unit.ProcessStereo(signal.left.data() + b * kBlock, signal.right.data() + b * kBlock);
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

void OnePoleReference(benchmark::State& state) {
    Signal signal;
    double yl = 0.0, yr = 0.0;
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            double* l = signal.left.data() + b * kBlock;
            double* r = signal.right.data() + b * kBlock;
            for (int i = 0; i < kBlock; ++i) {
                yl += 0.1 * (l[i] - yl);
                yr += 0.1 * (r[i] - yr);
                l[i] = yl;
                r[i] = yr;
            }
        }
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
BENCHMARK(OnePoleReference);

// Typical chorus: 20 ms lines, 0.6 ms base delay, four sine LFOs of 3 ms near 0.5 Hz.
void setUpChorus(TDSPXChorus& chorus, TDSPRateInfo& info) {
    chorus.SetRateInfo(&info);
    chorus.SetMix(0.5);
    chorus.SetGain(1.0);
    chorus.SetLengthL(20.0);
    chorus.SetLengthR(20.0);
    chorus.SetSizeL(0.6);
    chorus.SetSizeR(0.6);
    chorus.SetFeedbackL(0.3);
    chorus.SetFeedbackR(0.3);
    for (int i = 0; i < 4; ++i) {
        chorus.GetLfo(i).SetWave(30);
        chorus.GetLfo(i).SetFrequency(5.0 + i);
        chorus.GetLfo(i).SetAmplitude(3.0);
    }
}

void Chorus(benchmark::State& state) {
    TDSPRateInfo info = MakeRateInfo(kRate, kBlock);
    TDSPXChorus chorus;
    setUpChorus(chorus, info);
    runUnit(state, chorus);
}
BENCHMARK(Chorus);

// The chorus and the reference on the same fresh input every block: the unit runs in place, and
// with its output fed back in again and again (as above) the signal grows until the loops'
// saturation (a library tanh) is most of what is measured. Both copy the block first.
template <class Process> void runFresh(benchmark::State& state, Process&& process) {
    Signal signal;
    std::vector<double> left(kBlock), right(kBlock);
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            std::copy_n(signal.left.data() + b * kBlock, kBlock, left.data());
            std::copy_n(signal.right.data() + b * kBlock, kBlock, right.data());
            process(left.data(), right.data());
        }
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

void OnePoleFreshReference(benchmark::State& state) {
    double yl = 0.0, yr = 0.0;
    runFresh(state, [&](double* l, double* r) {
        for (int i = 0; i < kBlock; ++i) {
            yl += 0.1 * (l[i] - yl);
            yr += 0.1 * (r[i] - yr);
            l[i] = yl;
            r[i] = yr;
        }
    });
}
BENCHMARK(OnePoleFreshReference);

// The typical chorus with lines of different lengths, cross-feed and its dry path; range(0) = 1
// mutes the dry path (the wet-only loop).
void ChorusFresh(benchmark::State& state) {
    TDSPRateInfo info = MakeRateInfo(kRate, kBlock);
    TDSPXChorus chorus;
    setUpChorus(chorus, info);
    if (state.range(0) != 0)
        chorus.SetDry(0.0);
    chorus.SetLengthR(25.0);
    chorus.SetSizeR(0.8);
    chorus.SetFeedbackR(-0.3);
    chorus.SetCrossLR(0.2);
    chorus.SetCrossRL(0.2);
    runFresh(state, [&](double* l, double* r) { chorus.ProcessStereo(l, r); });
}
BENCHMARK(ChorusFresh)->ArgName("wetOnly")->Arg(0)->Arg(1);

void Phaser(benchmark::State& state) {
    TDSPRateInfo info = MakeRateInfo(kRate, kBlock);
    TDSPXPhaser phaser;
    phaser.SetRateInfo(&info);
    phaser.SetMix(0.5);
    phaser.SetGain(1.0);
    phaser.SetPhaseL(0.9);
    phaser.SetPhaseR(0.91);
    phaser.SetDepthL(0.9);
    phaser.SetDepthR(0.9);
    phaser.SetFeedbackL(0.5);
    phaser.SetFeedbackR(0.5);
    phaser.SetStagesL(int(state.range(0)));
    phaser.SetStagesR(int(state.range(0)));
    phaser.SetShift(2.0);
    for (int i = 0; i < 2; ++i) {
        phaser.GetLfo(i).SetWave(30);
        phaser.GetLfo(i).SetFrequency(3.0);
        phaser.GetLfo(i).SetAmplitude(0.5);
    }
    runUnit(state, phaser);
}
BENCHMARK(Phaser)->Arg(6)->Arg(64);

// The floor of a phaser with feedback: nothing but its all-pass stages, both channels paired,
// each sample's input depending on the previous sample's output. With feedback no stage of a
// sample can start before the last stage of the sample before it; every four stages add one
// multiply-add to that chain. Built as the phaser's own loop is: with fused multiply-add (and
// eight stages at a time) where the processor has it. The Phaser figures above it show what the
// unit adds to it.
BRINDLE_CLONES("fma", "default")
void runAllPassChain(double* pairs, int stages, const Signal& signal, TDoublePair& x) {
    const TDoublePair c{0.7, 0.71};
    for (std::size_t i = 0; i < signal.left.size(); ++i) {
        const TDoublePair in{signal.left[i], signal.right[i]};
        x = AllPassPairs(pairs, stages, c, in + x * 0.5);
    }
}

void AllPassChainFloor(benchmark::State& state) {
    Signal signal;
    const int stages = int(state.range(0));
    alignas(16) double pairs[2 * TDSPXPhaser::kStateLength] = {};
    TDoublePair x{};
    for (auto _ : state) {
        runAllPassChain(pairs, stages, signal, x);
        benchmark::DoNotOptimize(x);
    }
    reportPerSample(state);
}
BENCHMARK(AllPassChainFloor)->Arg(6)->Arg(64);

} // namespace
