// The audio thread's worst block while the host storms it: a heavy rack processes 512-frame
// blocks back to back with NRPN data entry over all 63 of the default map's NRPNs in every
// block, while a host thread writes random parameters and a second one loads the state chunk
// now and then, as a DAW's automation and project handling do during playback. Reports the
// slowest block, the 99th percentile and the median against the block's real-time budget
// (11.6 ms), the audio thread's voluntary context switches (each one a wait) and the blocks
// that found the instance lock taken (given as silence).

#include "tests/host/InProcessInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace brindle {
namespace {

constexpr int kFrames = 512;
constexpr int kBlocks = 2000; // 23 s of audio

// Every unit on, with the modulation matrix and the limiter (plug-in indices, normalised values).
void HeavyRack(test::TInProcessInstance& plugin) {
    const std::pair<int, float> settings[] = {
        {0, 1.0f},   {10, 1.0f},  {22, 1.0f},  {45, 1.0f},   {84, 1.0f},         {109, 1.0f},
        {134, 1.0f}, {163, 1.0f}, {215, 1.0f}, {233, 1.0f}, {306, 1.0f}};
    for (const auto& [index, value] : settings)
        plugin.Effect->setParameter(plugin.Effect, index, value);
}

// NRPN data entry over every default NRPN: number (CC 99/98), then data entry (CC 6/38).
TVstEventList NrpnSweep(int round) {
    TVstEventList events;
    for (int nrpn = 0; nrpn < 63; ++nrpn) {
        const int offset = nrpn * 8;
        events.Add(offset, 0xB0, 99, 0);
        events.Add(offset, 0xB0, 98, std::uint8_t(nrpn));
        const int value = (round * 37 + nrpn * 11) % 128;
        events.Add(offset + 1, 0xB0, 6, std::uint8_t(value));
        events.Add(offset + 2, 0xB0, 38, std::uint8_t(value / 2));
    }
    return events;
}

long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

void BM_WorstBlockUnderStormAndNrpn(benchmark::State& state) {
    for (auto _ : state) {
        test::TInProcessInstance plugin;
        HeavyRack(plugin);
        plugin.Process(kFrames);
        std::atomic<bool> stop{false};
        std::thread storm([&] {
            std::uint32_t seed = 7;
            while (!stop.load()) {
                seed = seed * 1664525u + 1013904223u;
                const int index = int(seed % 327u);
                if (index != 2 && index != 4) // mute and bypass stay off
                    plugin.Effect->setParameter(plugin.Effect, index, float(seed >> 8) / 16777216.0f);
            }
        });
        std::thread loads([&] {
            while (!stop.load()) {
                void* chunk = nullptr;
                const auto size = plugin.Dispatch(vst::effGetChunk, 0, 0, &chunk);
                std::vector<std::uint8_t> copy(static_cast<std::uint8_t*>(chunk),
                                               static_cast<std::uint8_t*>(chunk) + size);
                plugin.Dispatch(vst::effSetChunk, 0, std::intptr_t(copy.size()), copy.data());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        std::vector<double> ms;
        ms.reserve(kBlocks);
        const std::uint64_t skippedBefore = plugin.Plugin().SkippedBlockCount();
        const long switchesBefore = VoluntarySwitches();
        for (int block = 0; block < kBlocks; ++block) {
            TVstEventList events = NrpnSweep(block);
            const auto begin = std::chrono::steady_clock::now();
            plugin.Dispatch(vst::effProcessEvents, 0, 0, events.List());
            plugin.Process(kFrames);
            ms.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - begin)
                             .count());
        }
        const long switches = VoluntarySwitches() - switchesBefore;
        stop.store(true);
        storm.join();
        loads.join();
        std::sort(ms.begin(), ms.end());
        state.counters["worst_ms"] = ms.back();
        state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["budget_ms"] = 1000.0 * kFrames / 44100.0;
        state.counters["voluntary_switches"] = double(switches);
        state.counters["skipped_blocks"] =
            double(plugin.Plugin().SkippedBlockCount() - skippedBefore);
    }
}
BENCHMARK(BM_WorstBlockUnderStormAndNrpn)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brindle
