// brindle.lv2 as LV2 hosts see it, through lilv (the command's own LV2 host: the bundle's
// Turtle, instantiate, ports, the atom input, state and presets), checked against brindle.so
// loaded as a VST 2.x host loads it: the same parameters and defaults, latency, state, presets
// and sound; a state saved through lilv restores into a new instance with the same sound.

#include "tools/brindle/Lv2Host.h"
#include "tools/brindle/VstHost.h"

#include "host/FormatCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace brindle::test {
namespace {

using cli::TLv2Host;
using cli::TPluginHost;
using cli::TVstHost;

struct TSetting {
    const char* Name;
    float Value; // normalised
};

void Apply(TPluginHost& host, const std::vector<TSetting>& settings) {
    for (const TSetting& s : settings)
        host.SetParameter(PositionOf(host, s.Name), s.Value);
}

// Blocks of a stereo saw with bursts, the same for every run; a MIDI message (controller 7 of
// channel 1 to Volume) at frame 100 of every fourth block.
std::vector<float> Render(TPluginHost& host, int blocks, int block = 512, bool midi = false) {
    const std::size_t size = std::size_t(block);
    std::vector<float> inL(size), inR(size), outL(size), outR(size), out;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block; ++i) {
            const long long frame = (long long)b * block + i;
            const double t = double(frame) / 44100.0;
            const double burst = (frame / 4410) % 3 == 0 ? 1.0 : 0.2;
            inL[std::size_t(i)] = float(0.4 * burst * (std::fmod(t * 220.0, 1.0) * 2.0 - 1.0));
            inR[std::size_t(i)] = float(0.4 * burst * (std::fmod(t * 223.0, 1.0) * 2.0 - 1.0));
        }
        if (midi && b % 4 == 1)
            host.QueueMidi(100, 0xB0, 7, std::uint8_t(40 + b % 80));
        float* in[2] = {inL.data(), inR.data()};
        float* o[2] = {outL.data(), outR.data()};
        host.Process(in, o, block);
        for (int i = 0; i < block; ++i) {
            out.push_back(outL[std::size_t(i)]);
            out.push_back(outR[std::size_t(i)]);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Ports.

TEST(Lv2Ports, EveryVstParameterButTheReservedOnesWithTheFreshInstancesValue) {
    TLv2Host lv2(BRINDLE_LV2_PATH, Options());
    TVstHost vst(BRINDLE_SO_PATH, Options());
    vst.Open();
    ASSERT_TRUE(lv2.IsBrindle());
    ASSERT_EQ(lv2.ParamCount(), vst.ParamCount() - 5);
    for (int p = 0; p < lv2.ParamCount(); ++p) {
        const int index = lv2.ParamNumber(p);
        EXPECT_FALSE(index >= 5 && index <= 9) << index;
        EXPECT_EQ(lv2.ParamName(p), vst.ParamName(index)) << index;
        // The Turtle's default is what a fresh instance holds, exactly.
        EXPECT_EQ(lv2.GetParameter(p), vst.GetParameter(index)) << lv2.ParamName(p);
    }
}

TEST(Lv2Ports, LatencyIsTheVstLagAtEachRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        TLv2Host lv2(BRINDLE_LV2_PATH, Options(rate));
        TVstHost vst(BRINDLE_SO_PATH, Options(rate));
        lv2.StartSession();
        vst.Open();
        vst.StartSession();
        EXPECT_EQ(lv2.Latency(), vst.Latency()) << rate;
        EXPECT_GT(lv2.Latency(), 0) << rate;
    }
}

// ---------------------------------------------------------------------------------------------
// Sound: settings made between blocks, MIDI inside them, at several block sizes.

struct TSoundCase {
    const char* Name;
    std::vector<TSetting> Settings;
    int Block;
    bool Midi;
};

const std::vector<TSoundCase> kSoundCases = {
    {"defaults", {}, 512, false},
    {"reverb Big2 and delay, odd blocks",
     {{"FxPower", 1},
      {"Reverb On", 1},
      {"Reverb Mode", 1.0f / 64},
      {"Reverb Mix", 0.6f},
      {"DlyOn", 1},
      {"DlyLFBK", 0.7f}},
     333,
     false},
    {"chorus and phaser with MIDI volume",
     {{"FxPower", 1}, {"ChrsOn", 1}, {"PhsOn", 1}, {"Volume", 0.8f}, {"Pan", 0.3f}},
     256,
     true},
    {"bypassed", {{"FxPower", 1}, {"ChrsOn", 1}, {"Bypass", 1}}, 1024, false},
};

class Lv2Sound : public ::testing::TestWithParam<int> {};

TEST_P(Lv2Sound, RendersExactlyWhatTheVstBuildRenders) {
    const TSoundCase& c = kSoundCases[std::size_t(GetParam())];
    std::vector<float> outs[2];
    const char* paths[2] = {BRINDLE_SO_PATH, BRINDLE_LV2_PATH};
    for (int format = 0; format < 2; ++format) {
        std::unique_ptr<TPluginHost> host =
            cli::LoadPlugin(paths[format], Options(44100.0f, c.Block));
        host->Open();
        host->StartSession();
        Apply(*host, c.Settings);
        outs[format] = Render(*host, 40, c.Block, c.Midi);
        // A change between blocks acts from the next block on in both.
        host->SetParameter(PositionOf(*host, "Volume"), 0.5f);
        const std::vector<float> more = Render(*host, 10, c.Block, c.Midi);
        outs[format].insert(outs[format].end(), more.begin(), more.end());
    }
    EXPECT_GT(Energy(outs[0]), 1.0) << c.Name;
    EXPECT_EQ(FirstDifference(outs[0], outs[1]), kSame) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2Sound, ::testing::Range(0, int(kSoundCases.size())));

TEST(Lv2Sound, TheHostsBypassSwitchIsTheBypassParameter) {
    TLv2Host switched(BRINDLE_LV2_PATH, Options());
    TLv2Host parameter(BRINDLE_LV2_PATH, Options());
    for (TLv2Host* host : {&switched, &parameter}) {
        host->StartSession();
        Apply(*host, {{"FxPower", 1}, {"ChrsOn", 1}, {"ChrsMix", 0.8f}});
    }
    switched.SetPortValue("enabled", 0.0f);
    parameter.SetParameter(PositionOf(parameter, "Bypass"), 1.0f);
    const auto a = Render(switched, 20), b = Render(parameter, 20);
    EXPECT_EQ(FirstDifference(a, b), kSame);
    // Switched on again, it processes again.
    switched.SetPortValue("enabled", 1.0f);
    parameter.SetParameter(PositionOf(parameter, "Bypass"), 0.0f);
    EXPECT_EQ(FirstDifference(Render(switched, 20), Render(parameter, 20)), kSame);
}

// ---------------------------------------------------------------------------------------------
// State.

const std::vector<TSetting> kChain = {
    {"FxPower", 1},       {"Reverb On", 1}, {"Reverb Mode", 1.0f / 64},
    {"Reverb Mix", 0.6f}, {"DlyOn", 1},     {"DlyMix", 0.5f},
    {"ChrsOn", 1},        {"Volume", 0.8f}};

TEST(Lv2State, SavedStateIsTheVstBankChunk) {
    TLv2Host lv2(BRINDLE_LV2_PATH, Options());
    TVstHost vst(BRINDLE_SO_PATH, Options());
    vst.Open();
    lv2.StartSession();
    vst.StartSession();
    Apply(lv2, kChain);
    Apply(vst, kChain);
    Render(lv2, 1); // the ports reach the plug-in in a run
    const std::vector<std::uint8_t> state = lv2.SaveState();
    EXPECT_GT(state.size(), 1000u);
    EXPECT_EQ(state, vst.SaveState());
}

TEST(Lv2State, StateSavedThroughLilvRestoresIntoANewInstanceWithTheSameSound) {
    TLv2Host first(BRINDLE_LV2_PATH, Options());
    first.StartSession();
    Apply(first, kChain);
    Render(first, 1);
    const std::string text = first.SaveStateText();
    EXPECT_NE(text.find("urn:zentrope:brindle#bank"), std::string::npos) << text.substr(0, 2000);

    TLv2Host second(BRINDLE_LV2_PATH, Options());
    second.StartSession();
    second.RestoreStateText(text);
    EXPECT_EQ(second.SaveState(), first.SaveState());
    for (int p = 0; p < first.ParamCount(); ++p)
        EXPECT_EQ(second.GetParameter(p), first.GetParameter(p)) << first.ParamName(p);
    // From the restored state on, both sound the same (the first after its state was saved).
    TLv2Host reference(BRINDLE_LV2_PATH, Options());
    reference.StartSession();
    reference.LoadState(first.SaveState());
    const auto restored = Render(second, 60), loaded = Render(reference, 60);
    EXPECT_GT(Energy(restored), 1.0);
    EXPECT_EQ(FirstDifference(restored, loaded), kSame);
}

TEST(Lv2State, ARestoredStateStandsAgainstPortsTheHostLeftAsTheyWere) {
    // The host's port says Volume 0.2; the state says 0.8. The port did not move after the
    // restore, so the state's value holds.
    TLv2Host saver(BRINDLE_LV2_PATH, Options());
    saver.StartSession();
    Apply(saver, {{"Volume", 0.8f}, {"FxPower", 1}, {"ChrsOn", 1}});
    Render(saver, 1);
    TLv2Host host(BRINDLE_LV2_PATH, Options());
    host.StartSession();
    Apply(host, {{"Volume", 0.2f}});
    Render(host, 1);
    host.LoadState(saver.SaveState());
    const std::vector<std::uint8_t> restored = host.SaveState();
    Render(host, 2);
    EXPECT_EQ(host.SaveState(), restored);
    EXPECT_EQ(restored, saver.SaveState());
    // A port the host moves afterwards applies again.
    Apply(host, {{"Volume", 0.3f}});
    Render(host, 1);
    EXPECT_NE(host.SaveState(), restored);
}

TEST(Lv2State, BadStateIsRefusedAndChangesNothing) {
    TLv2Host lv2(BRINDLE_LV2_PATH, Options());
    lv2.StartSession();
    Apply(lv2, {{"Reverb Time", 0.3f}});
    Render(lv2, 1);
    const std::vector<std::uint8_t> before = lv2.SaveState();
    for (const auto& bytes : std::vector<std::vector<std::uint8_t>>{
             {}, {1, 2, 3}, std::vector<std::uint8_t>(5000, 0xEE)})
        EXPECT_THROW(lv2.LoadState(bytes), cli::THostError) << bytes.size() << " bytes";
    EXPECT_EQ(lv2.SaveState(), before);
}

// ---------------------------------------------------------------------------------------------
// Presets.

TEST(Lv2Presets, TheFactoryProgramsByNameInOrder) {
    TLv2Host lv2(BRINDLE_LV2_PATH, Options());
    TVstHost vst(BRINDLE_SO_PATH, Options());
    vst.Open();
    const auto presets = lv2.Presets();
    ASSERT_EQ(presets.size(), 128u);
    for (int n = 0; n < 128; ++n) {
        char uri[64];
        std::snprintf(uri, sizeof uri, "urn:zentrope:brindle#program%03d", n + 1);
        EXPECT_EQ(presets[std::size_t(n)].first, uri);
        char name[64] = {};
        vst.Dispatch(vst::effGetProgramNameIndexed, n, -1, name);
        EXPECT_EQ(presets[std::size_t(n)].second, name) << n;
    }
}

class Lv2Preset : public ::testing::TestWithParam<int> {};

// The program the instances are on, and edit, before the preset.
constexpr std::size_t kEditedProgram = 2;

TEST_P(Lv2Preset, APresetAppliedThroughLilvSoundsAsTheVstProgram) {
    const int program = GetParam();
    TLv2Host lv2(BRINDLE_LV2_PATH, Options());
    TVstHost vst(BRINDLE_SO_PATH, Options());
    vst.Open();
    lv2.StartSession();
    vst.StartSession();
    // Both start from another program, edited alike (as a user moves from one sound to the
    // next): the preset brings the program's values and the same history of sound.
    lv2.ApplyPreset(lv2.Presets().at(kEditedProgram).first);
    vst.Dispatch(vst::effSetProgram, 0, kEditedProgram);
    for (TPluginHost* host : std::initializer_list<TPluginHost*>{&lv2, &vst}) {
        Apply(*host, {{"FxPower", 1}, {"DlyOn", 1}, {"DlyMix", 0.9f}, {"Volume", 0.3f}});
        Render(*host, 1);
    }
    lv2.ApplyPreset(lv2.Presets().at(std::size_t(program)).first);
    vst.Dispatch(vst::effSetProgram, 0, program);
    const auto a = Render(vst, 60), b = Render(lv2, 60);
    EXPECT_EQ(FirstDifference(a, b), kSame) << "program " << program;
    EXPECT_EQ(lv2.SaveState(), vst.SaveState()) << "program " << program;
}

INSTANTIATE_TEST_SUITE_P(Programs, Lv2Preset, ::testing::Values(0, 1, 5, 17, 64, 127));

} // namespace
} // namespace brindle::test
