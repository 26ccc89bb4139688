// Cost of MIDI control inside a host block: a dense controller stream (a 14-bit pair, CC 1 and
// its fine partner CC 33, on every frame of a 512-frame block: 1024 events) queued with
// effProcessEvents and decoded, mapped and applied at its sub-blocks, next to the same block
// without events (the reference). Each benchmark reports its time per block; the cost per event
// is the difference to the reference divided by the 1024 events.

#include "tests/host/InProcessInstance.h"

#include <benchmark/benchmark.h>

namespace brindle {
namespace {

constexpr int kFrames = 512;

// Effects on with the reverb and the delay running, as in a typical session.
void TypicalChain(test::TInProcessInstance& plugin) {
    for (auto [index, value] : {std::pair{10, 1.0f}, {22, 1.0f}, {31, 0.3f}, {109, 1.0f}})
        plugin.Effect->setParameter(plugin.Effect, index, value);
    plugin.Process(kFrames);
}

// On each frame CC 1 (MSB) then CC 33 (LSB) of a slow ramp.
TVstEventList FourteenBitStream() {
    TVstEventList stream;
    for (int i = 0; i < kFrames; ++i) {
        const int value = (i * 31) & 16383;
        stream.Add(i, 0xB0, 1, std::uint8_t(value >> 7));
        stream.Add(i, 0xB0, 33, std::uint8_t(value & 127));
    }
    return stream;
}

void RunStream(benchmark::State& state, test::TInProcessInstance& plugin) {
    TVstEventList stream = FourteenBitStream();
    vst::VstEvents* list = stream.List();
    for (auto _ : state) {
        plugin.Dispatch(vst::effProcessEvents, 0, 0, list);
        plugin.Process(kFrames);
    }
    state.counters["events"] = double(stream.Events.size());
}

// The reference: the block alone.
void BM_BlockWithoutEvents(benchmark::State& state) {
    test::TInProcessInstance plugin;
    TypicalChain(plugin);
    for (auto _ : state)
        plugin.Process(kFrames);
}
BENCHMARK(BM_BlockWithoutEvents);

// The default map: CC 1 and CC 33 write the internal mod-wheel values and their factor.
void BM_BlockWith14BitPairEveryFrame(benchmark::State& state) {
    test::TInProcessInstance plugin;
    TypicalChain(plugin);
    RunStream(state, plugin);
}
BENCHMARK(BM_BlockWith14BitPairEveryFrame);

// CC 1 also drives "Reverb Mix": a parameter write and its conversion on every other event.
void BM_BlockWith14BitPairOnAParameter(benchmark::State& state) {
    test::TInProcessInstance plugin;
    TypicalChain(plugin);
    plugin.Plugin().Midi().EditMap(
        [](TParamCtrlMap& map) { map.AddTarget(kSourceCC, kTargetParameter, 31, 1); });
    RunStream(state, plugin);
}
BENCHMARK(BM_BlockWith14BitPairOnAParameter);

} // namespace
} // namespace brindle
