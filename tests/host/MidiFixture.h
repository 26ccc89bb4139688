#pragma once
// What the MIDI tests share: an instance fed events as a host sends them, through the test
// hooks, and the controller state's effect on the sound measured on a tone.

#include "host/MidiHost.h"
#include "midimap/ControllerState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace brindle::test {

using TMsg = std::array<std::int16_t, 4>; // kind, data1, data2, channel

constexpr int kReverbOn = 22;  // 0..1
constexpr int kReverbMix = 31; // 0..200
constexpr int kDelayMix = 111; // 0..200
constexpr int kFxPower = 10;

class Midi : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        if (!TMidiSession::Hooks())
            GTEST_SKIP() << "brindle.so was built without test hooks";
        Session = std::make_unique<TMidiSession>(*Plugin);
        TMidiSession::Hooks()->SetResetModes(Plugin->Effect, 0, 1);
        Session->Block(512); // the first block starts the instance
        TMidiSession::Hooks()->Reset();
    }
    void TearDown() override {
        if (TMidiSession::Hooks())
            TMidiSession::Hooks()->SetResetModes(Plugin->Effect, 0, 1);
        Session.reset();
        PluginTest::TearDown();
    }
    // Sends the list and runs one block of 512 frames.
    TStereoBlock Run(TEventList& events, int frames = 512) {
        Session->Send(events);
        return Session->Block(frames);
    }
    std::vector<TMsg> Trace() { return Session->Trace(); }
    TMidiControllerState State() {
        TMidiControllerState state;
        TMidiSession::Hooks()->ControllerState(Plugin->Effect, &state);
        return state;
    }
    std::unique_ptr<TMidiSession> Session;
};

class MidiSound : public Midi {
protected:
    void SetUp() override {
        Midi::SetUp();
        if (IsSkipped())
            return;
        Plugin->Set(0, 1.0f); // "Volume" 127
        Plugin->Set(kFxPower, 1.0f);
        Session->Block(512);
    }
    // Output against the input one lag earlier, over the last 256 frames of a block.
    std::pair<double, double> Gains(const TStereoBlock& out) {
        const long long start = Session->Position - 512;
        double l = 0, r = 0, il = 0, ir = 0;
        for (int i = 256; i < 512; ++i) {
            l += std::fabs(out.L[std::size_t(i)]);
            r += std::fabs(out.R[std::size_t(i)]);
            il += std::fabs(ToneSample(start + i - kLag, 0));
            ir += std::fabs(ToneSample(start + i - kLag, 1));
        }
        return {l / il, r / ir};
    }
};

} // namespace brindle::test
