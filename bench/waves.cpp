// Generation time of the wave tables on their first use: the largest tables, the heaviest
// smoothing, and all 120 together. The reference fills a table of the same size with one sine
// per entry, so the ratio reads as "sine evaluations per entry".

#include "dsp/WaveTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace brindle;

void SineReference(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<double> table(std::size_t(n) + 100);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            table[std::size_t(i)] = std::sin(6.283185307179586 * i / n);
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(SineReference)->Arg(65536)->Unit(benchmark::kMicrosecond);

// One table's generator, smoothing and finish, as the registry runs it on first use.
void Generate(benchmark::State& state) {
    const int id = int(state.range(0));
    std::vector<double> table(std::size_t(WaveSize(id)) + 100);
    for (auto _ : state) {
        GenerateWave(id, table.data());
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * WaveSize(id));
}
// 105 DTuneSqr3 (66048, the largest), 104 DTuneSqr2, 110 SawMulti1, 118 SinMulti1 (65536),
// 96 DTuneSaw4 (49152), 106 SinHrm+ (nine sines per entry), 72 Bass8 (3000 smoothing passes).
BENCHMARK(Generate)->Arg(105)->Arg(104)->Arg(110)->Arg(118)->Arg(96)->Arg(106)->Arg(72)->Unit(
    benchmark::kMicrosecond);

void GenerateAll(benchmark::State& state) {
    std::vector<double> table(66048 + 100);
    for (auto _ : state) {
        for (int id = 0; id < kWaveCount; ++id)
            GenerateWave(id, table.data());
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GenerateAll)->Unit(benchmark::kMillisecond);

} // namespace
