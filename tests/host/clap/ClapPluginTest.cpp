// brindle.clap as CLAP hosts see it, through the command's own CLAP host (dlopen, clap_entry, the
// factory, the plug-in table and its extensions), checked against brindle.so loaded as a VST 2.x
// host loads it: the same parameters, texts, state, latency and, block for block, the same
// sound, with parameter changes inside blocks and with MIDI.

#include "tools/brindle/ClapHost.h"
#include "tools/brindle/VstHost.h"

#include "host/FormatCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

namespace brindle::test {
namespace {

using cli::TClapHost;
using cli::TPluginHost;
using cli::TVstHost;

// A parameter change or a MIDI message at a frame of the render.
struct TChange {
    long long Frame;
    std::string Name; // empty for MIDI
    float Value;      // normalised
    std::uint8_t Midi[3];
};

TChange Param(long long frame, const char* name, float value) {
    return {frame, name, value, {0, 0, 0}};
}
TChange Midi(long long frame, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    return {frame, "", 0.0f, {status, d1, d2}};
}

// A stereo test signal: two detuned saws with bursts, the same for every run.
float Input(int channel, long long frame) {
    const double t = double(frame) / 44100.0;
    const double saw = std::fmod(t * (220.0 + 3.0 * channel), 1.0) * 2.0 - 1.0;
    const double burst = (frame / 4410) % 3 == 0 ? 1.0 : 0.2;
    return float(0.4 * saw * burst);
}

// Renders Frames frames in blocks of Block. The VST 2.x host applies a change inside a block
// between two process calls cut at its frame; the CLAP host sends it as an event at that frame
// of one process call. MIDI goes with the block (the piece of a cut block) it falls in.
std::vector<float> Render(TPluginHost& host, std::vector<TChange> changes, long long frames,
                          int block) {
    auto* clap = dynamic_cast<TClapHost*>(&host);
    std::vector<float> out;
    const std::size_t size = std::size_t(block);
    std::vector<float> inL(size), inR(size), outL(size), outR(size);
    std::size_t next = 0;
    for (long long position = 0; position < frames; position += block) {
        const int n = int(std::min<long long>(block, frames - position));
        for (int i = 0; i < n; ++i) {
            inL[std::size_t(i)] = Input(0, position + i);
            inR[std::size_t(i)] = Input(1, position + i);
        }
        int pieceStart = 0;
        auto runPiece = [&](int end) {
            if (end <= pieceStart)
                return;
            float* in[2] = {inL.data() + pieceStart, inR.data() + pieceStart};
            float* o[2] = {outL.data() + pieceStart, outR.data() + pieceStart};
            host.Process(in, o, end - pieceStart);
            pieceStart = end;
        };
        for (; next < changes.size() && changes[next].Frame < position + n; ++next) {
            const TChange& change = changes[next];
            const int at = int(change.Frame - position);
            if (change.Name.empty()) {
                host.QueueMidi(at - (clap ? 0 : pieceStart), change.Midi[0], change.Midi[1],
                               change.Midi[2]);
                continue;
            }
            const int p = PositionOf(host, change.Name);
            if (clap) {
                const auto& info = clap->ParamInfo(p);
                clap->QueueParamValue(at, p,
                                      info.min_value +
                                          double(change.Value) * (info.max_value - info.min_value));
            } else {
                runPiece(at);
                host.SetParameter(p, change.Value);
            }
        }
        runPiece(n);
        for (int i = 0; i < n; ++i) {
            out.push_back(outL[std::size_t(i)]);
            out.push_back(outR[std::size_t(i)]);
        }
    }
    return out;
}

std::vector<float> RenderWith(const char* path, const std::vector<TChange>& setup,
                              const std::vector<TChange>& changes, long long frames, int block) {
    std::unique_ptr<TPluginHost> host = cli::LoadPlugin(path, Options(44100.0f, block));
    host->Open();
    host->StartSession();
    for (const TChange& change : setup)
        host->SetParameter(PositionOf(*host, change.Name), change.Value);
    return Render(*host, changes, frames, block);
}

// ---------------------------------------------------------------------------------------------
// Entry, factory and ports.

TEST(ClapEntry, OneBrindleInTheFactoryWithItsFeatures) {
    // Kept in memory after dlclose, as hosts keep plug-in code (the drawing libraries it pulls in
    // keep their start-up allocations).
    void* library = dlopen(BRINDLE_CLAP_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto* entry = static_cast<const clap::clap_plugin_entry*>(dlsym(library, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->clap_version.major, 1u);
    ASSERT_TRUE(entry->init(BRINDLE_CLAP_PATH));
    EXPECT_EQ(entry->get_factory("clap.no-such-factory"), nullptr);
    const auto* factory =
        static_cast<const clap::clap_plugin_factory*>(entry->get_factory("clap.plugin-factory"));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap::clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    // Reverse-domain id: at least three dot-separated lower-case parts.
    const std::string id = d->id;
    EXPECT_EQ(std::count(id.begin(), id.end(), '.'), 2) << id;
    EXPECT_EQ(id, "net.zentrope.brindle");
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f; ++f)
        features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "stereo", "multi-effects"}));
    // A wrong id or no host creates nothing.
    EXPECT_EQ(factory->create_plugin(factory, nullptr, d->id), nullptr);
    entry->deinit();
    dlclose(library);
}

TEST(ClapEntry, StereoAudioPortsAndOneMidiInput) {
    TClapHost host(BRINDLE_CLAP_PATH, Options());
    const auto* audio = host.Extension<clap::clap_plugin_audio_ports>(clap::kExtAudioPorts);
    ASSERT_NE(audio, nullptr);
    for (bool input : {true, false}) {
        ASSERT_EQ(audio->count(&host.Plugin(), input), 1u);
        clap::clap_audio_port_info info{};
        ASSERT_TRUE(audio->get(&host.Plugin(), 0, input, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        EXPECT_TRUE(info.flags & clap::kAudioPortIsMain);
        EXPECT_FALSE(audio->get(&host.Plugin(), 1, input, &info));
    }
    const auto* notes = host.Extension<clap::clap_plugin_note_ports>(clap::kExtNotePorts);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->count(&host.Plugin(), true), 1u);
    EXPECT_EQ(notes->count(&host.Plugin(), false), 0u);
    clap::clap_note_port_info info{};
    ASSERT_TRUE(notes->get(&host.Plugin(), 0, true, &info));
    EXPECT_TRUE(info.supported_dialects & clap::kNoteDialectMidi);
    EXPECT_EQ(info.preferred_dialect, clap::kNoteDialectMidi);
    for (const char* id : {clap::kExtGui, clap::kExtState, clap::kExtLatency, clap::kExtRender,
                           clap::kExtTimerSupport, clap::kExtPosixFdSupport, clap::kExtParams})
        EXPECT_NE(host.Plugin().get_extension(&host.Plugin(), id), nullptr) << id;
    EXPECT_EQ(host.Plugin().get_extension(&host.Plugin(), "clap.no-such-extension"), nullptr);
}

TEST(ClapEntry, LatencyIsTheVstLagAtEachRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        TClapHost clap(BRINDLE_CLAP_PATH, Options(rate));
        TVstHost vst(BRINDLE_SO_PATH, Options(rate));
        clap.StartSession();
        vst.Open();
        vst.StartSession();
        EXPECT_EQ(clap.Latency(), vst.Latency()) << rate;
        EXPECT_EQ(clap.Latency(), int(std::lround(rate / 1000.0f))) << rate;
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters.

TEST(ClapParams, EveryVstParameterButTheReservedOnesWithItsNameRangeAndDefault) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    TVstHost vst(BRINDLE_SO_PATH, Options());
    vst.Open();
    ASSERT_EQ(clap.ParamCount(), vst.ParamCount() - 5);
    std::vector<int> ids;
    for (int p = 0; p < clap.ParamCount(); ++p) {
        const clap::clap_param_info& info = clap.ParamInfo(p);
        ids.push_back(int(info.id));
        ASSERT_LT(int(info.id), vst.ParamCount());
        EXPECT_FALSE(info.id >= 5 && info.id <= 9) << info.id;
        EXPECT_EQ(std::string(info.name), vst.ParamName(int(info.id))) << info.id;
        EXPECT_LT(info.min_value, info.max_value) << info.name;
        EXPECT_TRUE(info.flags & clap::kParamIsAutomatable);
        // The default is the value a fresh instance holds, in both formats.
        double value = 0.0;
        ASSERT_TRUE(clap.Extension<clap::clap_plugin_params>(clap::kExtParams)
                        ->get_value(&clap.Plugin(), info.id, &value));
        EXPECT_DOUBLE_EQ(value, info.default_value) << info.name;
        EXPECT_FLOAT_EQ(clap.GetParameter(p), vst.GetParameter(int(info.id))) << info.name;
    }
    // Ids are the VST indices in order, stable from instance to instance.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    TClapHost second(BRINDLE_CLAP_PATH, Options());
    for (int p = 0; p < clap.ParamCount(); ++p)
        EXPECT_EQ(second.ParamInfo(p).id, clap.ParamInfo(p).id);
}

TEST(ClapParams, SwitchesAndListsAreSteppedWithTheirRealRanges) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    const std::map<std::string, std::pair<double, double>> ranges = {
        {"Volume", {0, 127}}, {"Bypass", {0, 1}}, {"Reverb Mode", {0, 64}}, {"Reverb On", {0, 1}}};
    for (const auto& [name, range] : ranges) {
        const auto& info = clap.ParamInfo(PositionOf(clap, name));
        EXPECT_TRUE(info.flags & clap::kParamIsStepped) << name;
        EXPECT_EQ(info.min_value, range.first) << name;
        EXPECT_EQ(info.max_value, range.second) << name;
    }
    EXPECT_TRUE(clap.ParamInfo(PositionOf(clap, "Bypass")).flags & clap::kParamIsBypass);
    EXPECT_FALSE(clap.ParamInfo(PositionOf(clap, "Volume")).flags & clap::kParamIsBypass);
}

TEST(ClapParams, ValueToTextIsTheVstDisplayOfEveryParameterAtFiveValues) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    TVstHost vst(BRINDLE_SO_PATH, Options());
    vst.Open();
    const auto* params = clap.Extension<clap::clap_plugin_params>(clap::kExtParams);
    int compared = 0;
    for (int p = 0; p < clap.ParamCount(); ++p) {
        const clap::clap_param_info& info = clap.ParamInfo(p);
        for (float n : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            vst.SetParameter(int(info.id), n);
            // A trigger ("FX Reset") falls back at once: its display is of the value it holds.
            const float held = vst.GetParameter(int(info.id));
            const double value = info.min_value + double(held) * (info.max_value - info.min_value);
            char text[256] = {};
            ASSERT_TRUE(params->value_to_text(&clap.Plugin(), info.id, value, text, sizeof text));
            EXPECT_EQ(std::string(text), vst.ParamDisplay(int(info.id)))
                << info.name << " at " << n;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 5 * clap.ParamCount());
}

TEST(ClapParams, TextToValueReadsEveryDisplayItShowsBack) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    const auto* params = clap.Extension<clap::clap_plugin_params>(clap::kExtParams);
    for (int p = 0; p < clap.ParamCount(); ++p) {
        const clap::clap_param_info& info = clap.ParamInfo(p);
        for (double n : {0.0, 0.5, 1.0}) {
            // Values the parameter can hold: stepped ones on their whole steps.
            double value = info.min_value + n * (info.max_value - info.min_value);
            if (info.flags & clap::kParamIsStepped)
                value = std::floor(value);
            char text[256] = {}, again[256] = {};
            ASSERT_TRUE(params->value_to_text(&clap.Plugin(), info.id, value, text, sizeof text));
            if (!*text)
                continue; // selector kinds show nothing
            // A plain number on the parameter's grid reads as real units, as `brindle params`
            // reads it ("1.000" of a 0..127 gain is 1); every other text is the display's.
            char* end = nullptr;
            const double number = std::strtod(text, &end);
            if (end != text && *end == '\0' && number >= info.min_value &&
                number <= info.max_value && number == std::floor(number))
                continue;
            double read = -1e300;
            ASSERT_TRUE(params->text_to_value(&clap.Plugin(), info.id, text, &read))
                << info.name << ": '" << text << "'";
            ASSERT_TRUE(params->value_to_text(&clap.Plugin(), info.id, read, again, sizeof again));
            EXPECT_STREQ(again, text) << info.name;
        }
    }
}

TEST(ClapParams, TextToValueTakesRealUnitsNamesAndPercentAndRefusesTheRest) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    const auto* params = clap.Extension<clap::clap_plugin_params>(clap::kExtParams);
    struct TCase {
        const char* Name;
        const char* Text;
        bool Accepted;
        double Value;
    };
    const TCase cases[] = {
        {"Reverb Time", "900", true, 900},  {"Reverb Mode", "Big1", true, -1},
        {"Reverb On", "on", true, 1},       {"Reverb Mix", "50%", true, -1},
        {"Volume", "127", true, 127},       {"Volume", "128", false, 0},
        {"Reverb Mode", "Huge9", false, 0}, {"Volume", "", false, 0},
        {"Volume", "loud", false, 0},
    };
    for (const TCase& c : cases) {
        const clap::clap_id id = clap.ParamInfo(PositionOf(clap, c.Name)).id;
        double value = -1;
        EXPECT_EQ(params->text_to_value(&clap.Plugin(), id, c.Text, &value), c.Accepted)
            << c.Name << " '" << c.Text << "'";
        if (c.Accepted && c.Value >= 0) {
            EXPECT_EQ(value, c.Value) << c.Name << " '" << c.Text << "'";
        }
    }
    // Unknown and reserved ids are refused by every call.
    double value = 0;
    char text[32];
    for (clap::clap_id id : {5u, 9u, 100000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(params->get_value(&clap.Plugin(), id, &value)) << id;
        EXPECT_FALSE(params->value_to_text(&clap.Plugin(), id, 0.0, text, sizeof text)) << id;
        EXPECT_FALSE(params->text_to_value(&clap.Plugin(), id, "1", &value)) << id;
    }
}

TEST(ClapParams, FlushAppliesValuesWhileNotProcessing) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    const int p = PositionOf(clap, "Reverb Time");
    clap.SetParameter(p, 0.25f); // through params.flush
    EXPECT_FLOAT_EQ(clap.GetParameter(p), 0.25f);
    clap.StartSession();
    clap.SetParameter(p, 0.75f);
    EXPECT_FLOAT_EQ(clap.GetParameter(p), 0.75f);
}

// ---------------------------------------------------------------------------------------------
// Sound: the same samples as the VST 2.x build.

const std::vector<TChange> kDemoChain = {
    Param(0, "FxPower", 1.0f),         Param(0, "Reverb On", 1.0f), Param(0, "Reverb Mix", 0.6f),
    Param(0, "ChrsOn", 1.0f),          Param(0, "ChrsMix", 0.8f),   Param(0, "DlyOn", 1.0f),
    Param(0, "DlyMix", 0.5f),          Param(0, "DlyLFBK", 0.8f),   Param(0, "PhsOn", 1.0f),
    Param(0, "EQ Power Switch", 1.0f),
};

struct TSoundCase {
    const char* Name;
    std::vector<TChange> Setup;
    std::vector<TChange> Changes;
    int Block;
};

class ClapSound : public ::testing::TestWithParam<int> {};

const std::vector<TSoundCase>& SoundCases() {
    static const std::vector<TSoundCase> cases = {
        {"defaults", {}, {}, 512},
        {"demo chain", kDemoChain, {}, 512},
        {"demo chain, odd blocks", kDemoChain, {}, 333},
        {"distortion and filter",
         {Param(0, "FxPower", 1), Param(0, "Dist Power Switch", 1), Param(0, "XFilter On/Off", 1),
          Param(0, "Volume", 0.9f)},
         {},
         1024},
        {"automation inside blocks",
         kDemoChain,
         {Param(100, "Reverb Mix", 0.1f), Param(700, "Volume", 0.3f), Param(701, "Pan", 0.9f),
          Param(5000, "DlyMix", 0.0f), Param(5003, "Reverb Time", 0.9f),
          Param(9000, "Bypass", 1.0f), Param(12000, "Bypass", 0.0f), Param(15000, "ChrsOn", 0.0f)},
         512},
        {"MIDI controllers",
         kDemoChain,
         {Midi(10, 0xB0, 7, 20), Midi(3000, 0xB0, 10, 100), Midi(3001, 0xB0, 1, 64),
          Midi(8000, 0x90, 60, 100), Midi(9000, 0xB0, 7, 127), Midi(12000, 0xE0, 0, 90)},
         512},
        {"MIDI and automation in the same blocks",
         kDemoChain,
         {Midi(50, 0xB0, 7, 40), Param(300, "Reverb Mix", 0.2f), Midi(400, 0xB0, 7, 90),
          Param(6000, "Volume", 0.5f), Midi(6100, 0xB0, 10, 10)},
         256},
    };
    return cases;
}

TEST_P(ClapSound, RendersExactlyWhatTheVstBuildRenders) {
    const TSoundCase& c = SoundCases()[std::size_t(GetParam())];
    constexpr long long kFrames = 44100 / 2;
    const std::vector<float> vst =
        RenderWith(BRINDLE_SO_PATH, c.Setup, c.Changes, kFrames, c.Block);
    const std::vector<float> clap =
        RenderWith(BRINDLE_CLAP_PATH, c.Setup, c.Changes, kFrames, c.Block);
    ASSERT_EQ(vst.size(), clap.size());
    EXPECT_GT(Energy(vst), 1.0) << c.Name << ": the case must make sound";
    EXPECT_EQ(FirstDifference(vst, clap), std::size_t(-1)) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClapSound, ::testing::Range(0, 7));

TEST(ClapSoundChanges, AChangeInsideABlockActsFromItsFrameOn) {
    // The same change at frame 0 of the next block and at frame 300 of the block before differ
    // from each other, and only after frame 300: events are not moved to block edges.
    constexpr long long kFrames = 2048;
    const auto early =
        RenderWith(BRINDLE_CLAP_PATH, kDemoChain, {Param(300, "Volume", 0.0f)}, kFrames, 1024);
    const auto late =
        RenderWith(BRINDLE_CLAP_PATH, kDemoChain, {Param(1024, "Volume", 0.0f)}, kFrames, 1024);
    const std::size_t first = FirstDifference(early, late);
    ASSERT_NE(first, std::size_t(-1));
    EXPECT_GE(first / 2, 300u);
    EXPECT_LT(first / 2, 300u + 2 * 44u + 3 * 44u); // within the lag and the volume ramp
}

// ---------------------------------------------------------------------------------------------
// State.

// A new instance, made as a host reopens a project (state first, then activation).
std::unique_ptr<TPluginHost> Restored(const char* path, const std::vector<std::uint8_t>& state) {
    std::unique_ptr<TPluginHost> host = cli::LoadPlugin(path, Options());
    host->Open();
    host->LoadState(state);
    host->StartSession();
    return host;
}

TEST(ClapState, SavedStateIsTheVstBankChunk) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    TVstHost vst(BRINDLE_SO_PATH, Options());
    vst.Open();
    clap.StartSession();
    vst.StartSession();
    for (const TChange& change : kDemoChain) {
        clap.SetParameter(PositionOf(clap, change.Name), change.Value);
        vst.SetParameter(PositionOf(vst, change.Name), change.Value);
    }
    const std::vector<std::uint8_t> state = clap.SaveState();
    EXPECT_GT(state.size(), 1000u);
    EXPECT_EQ(state, vst.SaveState());
    // Either format reads the other's state into the same sound.
    const auto fromClap = Render(*Restored(BRINDLE_SO_PATH, state), {}, 20000, 512);
    const auto intoClap = Render(*Restored(BRINDLE_CLAP_PATH, vst.SaveState()), {}, 20000, 512);
    EXPECT_GT(Energy(fromClap), 1.0);
    EXPECT_EQ(FirstDifference(fromClap, intoClap), std::size_t(-1));
}

class ClapStateRestore : public ::testing::TestWithParam<int> {};

// Units whose restored sound is the saving instance's from the first sample on. The reverb runs
// in "Big2": "Big1" draws its line lengths from a running random source each time the reverb is
// tuned, so its sound depends on how often an instance was tuned, in either format.
const std::vector<std::vector<TChange>> kRestoredChains = {
    {Param(0, "FxPower", 1.0f), Param(0, "Reverb On", 1.0f), Param(0, "Reverb Mode", 1.0f / 64),
     Param(0, "Reverb Mix", 0.6f)},
    {Param(0, "FxPower", 1.0f), Param(0, "DlyOn", 1.0f), Param(0, "DlyMix", 0.5f),
     Param(0, "DlyLFBK", 0.8f)},
    {Param(0, "FxPower", 1.0f), Param(0, "ChrsOn", 1.0f), Param(0, "ChrsMix", 0.8f)},
    {Param(0, "FxPower", 1.0f), Param(0, "PhsOn", 1.0f), Param(0, "EQ Power Switch", 1.0f),
     Param(0, "Volume", 0.8f), Param(0, "Pan", 0.2f)},
};

TEST_P(ClapStateRestore, ANewInstanceRestoredFromTheStateSoundsTheSame) {
    const std::vector<TChange>& chain = kRestoredChains[std::size_t(GetParam())];
    TClapHost first(BRINDLE_CLAP_PATH, Options());
    first.StartSession();
    for (const TChange& change : chain)
        first.SetParameter(PositionOf(first, change.Name), change.Value);
    const std::vector<std::uint8_t> state = first.SaveState();
    std::unique_ptr<TPluginHost> second = Restored(BRINDLE_CLAP_PATH, state);
    for (int p = 0; p < first.ParamCount(); ++p)
        EXPECT_EQ(second->GetParameter(p), first.GetParameter(p)) << first.ParamName(p);
    const auto saved = Render(first, {}, 30000, 512);
    const auto restored = Render(*second, {}, 30000, 512);
    EXPECT_GT(Energy(saved), 1.0);
    EXPECT_EQ(FirstDifference(saved, restored), std::size_t(-1));
}

INSTANTIATE_TEST_SUITE_P(Chains, ClapStateRestore, ::testing::Range(0, 4));

TEST(ClapState, BadStateIsRefusedAndChangesNothing) {
    TClapHost clap(BRINDLE_CLAP_PATH, Options());
    const int p = PositionOf(clap, "Reverb Time");
    clap.SetParameter(p, 0.3f);
    const std::vector<std::uint8_t> before = clap.SaveState();
    std::vector<std::uint8_t> cut(before.begin(),
                                  before.begin() + std::ptrdiff_t(before.size() / 2));
    const std::vector<std::vector<std::uint8_t>> bad = {
        {}, {1, 2, 3}, std::vector<std::uint8_t>(5000, 0xEE)};
    for (const auto& bytes : bad)
        EXPECT_THROW(clap.LoadState(bytes), cli::THostError) << bytes.size() << " bytes";
    EXPECT_FLOAT_EQ(clap.GetParameter(p), 0.3f);
    EXPECT_EQ(clap.SaveState(), before);
    // A state cut short keeps what it holds, as the VST 2.x entry reads it; it is no error.
    EXPECT_NO_THROW(clap.LoadState(cut));
}

} // namespace
} // namespace brindle::test
