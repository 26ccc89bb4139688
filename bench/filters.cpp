// Nanoseconds per sample of ProcessBlock for every filter type at 44100 Hz (one-millisecond
// blocks of 44 samples, white noise, cutoff 2000, resonance and bandwidth 0.5), next to a plain
// direct-form-I biquad loop measured in the same run. The table at the end gives each type's
// ratio to that reference.

#include "dsp/MultiFilter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace brindle;

constexpr int kRate = 44100;
constexpr int kBlock = 44;
constexpr int kBlocks = 64; // distinct input blocks cycled through

const std::vector<double>& InputBlocks() {
    static const std::vector<double> input = [] {
        std::mt19937 generator(1);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        std::vector<double> v(kBlock * kBlocks);
        for (double& x : v)
            x = uniform(generator);
        return v;
    }();
    return input;
}

// The reference: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 over one block, in place.
struct PlainBiquad {
    double b0 = 0.0675, b1 = 0.135, b2 = 0.0675, a1 = -1.143, a2 = 0.413;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    __attribute__((noinline)) void Run(double* buffer, int n) {
        double s1 = x1, s2 = x2, t1 = y1, t2 = y2;
        for (int i = 0; i < n; ++i) {
            const double x = buffer[i];
            const double y = b0 * x + b1 * s1 + b2 * s2 - a1 * t1 - a2 * t2;
            s2 = s1;
            s1 = x;
            t2 = t1;
            t1 = y;
            buffer[i] = y;
        }
        x1 = s1;
        x2 = s2;
        y1 = t1;
        y2 = t2;
    }
};

template <class Process> void RunBlocks(benchmark::State& state, Process&& process) {
    const std::vector<double>& input = InputBlocks();
    double block[kBlock];
    int next = 0;
    for (auto _ : state) {
        std::copy_n(input.data() + next * kBlock, kBlock, block);
        process(block);
        benchmark::DoNotOptimize(block);
        next = (next + 1) % kBlocks;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_PlainBiquad(benchmark::State& state) {
    PlainBiquad biquad;
    RunBlocks(state, [&](double* block) { biquad.Run(block, kBlock); });
}

void BM_FilterType(benchmark::State& state) {
    static TDSPRateInfo info = MakeRateInfo(kRate, kBlock);
    std::unique_ptr<TDSPFilter> filter = TDSPMultiFilter::CreateFilter(int(state.range(0)));
    filter->SetRateInfo(&info);
    filter->SetCutoff(2000);
    filter->SetResonance(0.5);
    filter->SetBandwidth(0.5);
    RunBlocks(state, [&](double* block) { filter->ProcessBlock(block); });
}

// Prints the usual console output, then the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            NsPerSample[run.benchmark_name()] =
                run.GetAdjustedRealTime() / kBlock; // real time is per iteration, in ns
        }
    }

    void PrintTable() const {
        const auto reference = NsPerSample.find("BM_PlainBiquad");
        if (reference == NsPerSample.end())
            return;
        std::printf("\n%-5s %-12s %12s %8s\n", "type", "name", "ns/sample", "ratio");
        std::printf("%-5s %-12s %12.3f %8.2f\n", "-", "plain biquad", reference->second, 1.0);
        for (int type = 0; type < kFilterTypeCount; ++type) {
            const auto it = NsPerSample.find("BM_FilterType/" + std::to_string(type));
            if (it == NsPerSample.end())
                continue;
            std::printf("%-5d %-12s %12.3f %8.2f\n", type,
                        std::string(TDSPMultiFilter::TypeName(type)).c_str(), it->second,
                        it->second / reference->second);
        }
    }

private:
    std::map<std::string, double> NsPerSample;
};

} // namespace

BENCHMARK(BM_PlainBiquad);
BENCHMARK(BM_FilterType)->DenseRange(0, kFilterTypeCount - 1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
