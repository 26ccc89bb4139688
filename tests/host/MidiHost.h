#pragma once
// MIDI seen from a host: event lists for effProcessEvents, blocks of a test signal, and the
// plug-in's test hooks for its router trace and controller map.

#include "host/PluginHarness.h"
#include "host/VstEventList.h"
#include "midimap/MapBlock.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace brindle::test {

// A VstEvents list owning its events, with controllers by channel.
class TEventList : public TVstEventList {
public:
    TEventList& Add(int offset, int status, int d1, int d2 = 0) {
        TVstEventList::Add(offset, std::uint8_t(status), std::uint8_t(d1), std::uint8_t(d2));
        return *this;
    }
    // A controller on channel `channel` (0..15).
    TEventList& CC(int offset, int number, int value, int channel = 0) {
        return Add(offset, 0xB0 | channel, number, value);
    }
};

struct TStereoBlock {
    std::vector<float> L, R;
};

// A steady test tone: left and right sines of different frequencies.
inline float ToneSample(long long n, int channel) {
    return float(0.25 * std::sin(0.05 * double(n) * (channel + 1)));
}

// Drives one instance: events, blocks of a tone, the hooks.
class TMidiSession {
public:
    explicit TMidiSession(TInstance& plugin) : Plugin(plugin) {
        Plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Plugin.Dispatch(effMainsChanged, 0, 1);
    }
    static TMidiTestHooks* Hooks() {
        TTestHooks* hooks = TPluginLibrary::Instance().Hooks;
        return hooks ? &hooks->Midi : nullptr;
    }
    void Send(TEventList& events) { Plugin.Dispatch(effProcessEvents, 0, 0, events.List()); }
    // One host block of the tone, continuing where the last one ended.
    TStereoBlock Block(int frames) {
        TStereoBlock in{std::vector<float>(std::size_t(frames)),
                        std::vector<float>(std::size_t(frames))};
        for (int i = 0; i < frames; ++i) {
            in.L[std::size_t(i)] = ToneSample(Position + i, 0);
            in.R[std::size_t(i)] = ToneSample(Position + i, 1);
        }
        Position += frames;
        TStereoBlock out{std::vector<float>(std::size_t(frames)),
                         std::vector<float>(std::size_t(frames))};
        float* inputs[2] = {in.L.data(), in.R.data()};
        float* outputs[2] = {out.L.data(), out.R.data()};
        Plugin.ProcessReplacing(inputs, outputs, frames);
        return out;
    }
    // Replaces the instance's map by Map, as a map edit does.
    void LoadMap(const TParamCtrlMap& map) {
        std::vector<std::uint8_t> block;
        WriteMapBlock(map, block);
        ASSERT_GT(Hooks()->ReadMapBlock(Plugin.Effect, block.data(), block.size()), 0);
    }
    std::vector<std::uint8_t> MapBlock() {
        std::vector<std::uint8_t> block;
        Hooks()->WriteMapBlock(Plugin.Effect, &block);
        return block;
    }
    // Messages the router received since the last Reset.
    std::vector<std::array<std::int16_t, 4>> Trace() const {
        const TMidiTestHooks* h = Hooks();
        return {h->Trace.begin(), h->Trace.begin() + h->TraceCount.load()};
    }

    TInstance& Plugin;
    long long Position = 0;
};

} // namespace brindle::test
