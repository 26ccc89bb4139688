// Suspend and resume as a transport stop and start: after effMainsChanged 0 then 1 an instance's
// output depends on its settings and its input only. Two instances with different histories
// (other programs, inputs, block lengths and parameter storms) are given the same chunk, program
// and all 327 parameter values, suspended and resumed, and then play the same input: their
// outputs are equal sample for sample. Without the suspend and resume they are not, which shows
// how much of the history the resume clears.

#include "host/PluginHarness.h"
#include "soak/SoakSession.h"

#include <gtest/gtest.h>

#include <random>

namespace brindle::test {
namespace {

constexpr int kRate = 44100;
// The wave parameters of every LFO (effect LFOs, chorus and phaser modulators): their noise
// waves draw from a random source of the process, so they are set to the sine here.
constexpr int kWaveParams[] = {98, 99, 147, 148, 149, 150, 246, 247, 248, 249, 250, 251};
constexpr float kSineWave = 6.0f / 127.0f;

class Resume : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
        Host().Reset();
    }
    static TRecordingHost& Host() { return TRecordingHost::Instance(); }

    static std::unique_ptr<TInstance> Open() {
        auto plugin = std::make_unique<TInstance>();
        plugin->Dispatch(effOpen);
        plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
        plugin->Dispatch(effSetBlockSize, 0, 4096);
        plugin->Dispatch(effMainsChanged, 0, 1);
        return plugin;
    }

    // Plays `frames` of the generator's signal in blocks of the given lengths, in turn.
    static std::vector<float> Play(TInstance& plugin, int frames, std::mt19937& generator,
                                   double amplitude, const std::vector<int>& blocks) {
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<float> out;
        std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
        for (int done = 0, b = 0; done < frames; ++b) {
            const int n = std::min(blocks[std::size_t(b) % blocks.size()], frames - done);
            for (int i = 0; i < n; ++i) {
                inL[std::size_t(i)] = float(amplitude) * noise(generator);
                inR[std::size_t(i)] = float(amplitude) * noise(generator);
            }
            float* in[2] = {inL.data(), inR.data()};
            float* o[2] = {outL.data(), outR.data()};
            plugin.ProcessReplacing(in, o, n);
            for (int i = 0; i < n; ++i) {
                out.push_back(outL[std::size_t(i)]);
                out.push_back(outR[std::size_t(i)]);
            }
            done += n;
        }
        return out;
    }

    // A history of its own: a program, random parameter storms between blocks, noise.
    static void History(TInstance& plugin, std::uint32_t seed, const std::vector<int>& blocks) {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        plugin.Dispatch(effSetProgram, 0, std::intptr_t(seed % 128));
        for (auto [index, value] : soak::HeavyRackHolds())
            plugin.Set(index, value);
        for (int round = 0; round < 8; ++round) {
            for (int i = 0; i < 40; ++i)
                plugin.Set(10 + int(generator() % 317), unit(generator));
            for (auto [index, value] : soak::HeavyRackHolds())
                plugin.Set(index, value);
            Play(plugin, kRate / 4, generator, 0.2 + 0.1 * round, blocks);
        }
    }

    // The same settings for both: the chunk, the program, then every parameter's value.
    static void Settle(TInstance& plugin, const std::vector<std::uint8_t>& chunk, int program,
                       const std::vector<float>& values) {
        plugin.Dispatch(effSetChunk, 0, std::intptr_t(chunk.size()),
                        const_cast<std::uint8_t*>(chunk.data()));
        plugin.Dispatch(effSetProgram, 0, program);
        for (int i = 0; i < int(values.size()); ++i)
            plugin.Set(i, values[std::size_t(i)]);
    }

    // A factory program with the heavy rack on, its 16 modulation slots sending the six LFOs
    // (on sine waves) to random destinations at the full amount, the reverb on its random
    // tuning: a chunk and 327 values taken from a third instance.
    void MakeSettings(std::vector<std::uint8_t>& chunk, std::vector<float>& values) {
        auto source = Open();
        source->Dispatch(effSetProgram, 0, 5);
        std::mt19937 generator(77);
        for (auto [index, value] : soak::HeavyRackHolds())
            source->Set(index, value);
        for (int slot = 0; slot < 16; ++slot) {
            source->Set(253 + 3 * slot, float(1 + generator() % 133) / 256.0f);
            source->Set(254 + 3 * slot, 2502.0f / 3004.0f); // amount 1000
        }
        for (int index : kWaveParams)
            source->Set(index, kSineWave);
        source->Set(27, 0.0f); // "Reverb Mode" Big1: lengths drawn at random
        void* data = nullptr;
        const std::intptr_t size = source->Dispatch(effGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        chunk.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        values.clear();
        for (int i = 0; i < 327; ++i)
            values.push_back(source->Get(i));
    }

    // The two instances after their histories and the same settings, with or without a
    // suspend and resume, playing the same second of noise in the same uneven blocks.
    void Compare(bool resume, std::vector<float>& a, std::vector<float>& b) {
        std::vector<std::uint8_t> chunk;
        std::vector<float> values;
        MakeSettings(chunk, values);
        auto first = Open(), second = Open();
        History(*first, 3, {512});
        History(*second, 8, {1, 700, 33, 4096, 129});
        for (TInstance* plugin : {first.get(), second.get()}) {
            Settle(*plugin, chunk, 5, values);
            if (resume) {
                plugin->Dispatch(effMainsChanged, 0, 0);
                plugin->Dispatch(effMainsChanged, 0, 1);
            }
        }
        std::mt19937 inputA(21), inputB(21);
        a = Play(*first, kRate, inputA, 0.5, {300, 17, 1024});
        b = Play(*second, kRate, inputB, 0.5, {300, 17, 1024});
    }
};

TEST_F(Resume, SameSettingsAndInputGiveTheSameOutputWhateverCameBefore) {
    std::vector<float> a, b;
    Compare(true, a, b);
    ASSERT_EQ(a.size(), b.size());
    double peak = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << "frame " << i / 2 << (i % 2 ? " right" : " left");
        peak = std::max(peak, std::fabs(double(a[i])));
    }
    EXPECT_GT(peak, 0.01); // the rack sounds: the comparison is of signals, not of silences
}

TEST_F(Resume, WithoutItTheHistoriesStillSound) {
    std::vector<float> a, b;
    Compare(false, a, b);
    ASSERT_EQ(a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i];
    EXPECT_GT(differing, a.size() / 2);
}

// Hosts may send effMainsChanged 1 twice without a 0: the second one interrupts nothing.
TEST_F(Resume, ResumeWithoutSuspendChangesNothing) {
    auto plain = Open(), resumed = Open();
    for (TInstance* plugin : {plain.get(), resumed.get()})
        for (auto [index, value] : soak::HeavyRackHolds())
            plugin->Set(index, value);
    std::mt19937 inputA(4), inputB(4);
    std::vector<float> a = Play(*plain, kRate / 2, inputA, 0.5, {512});
    std::vector<float> b = Play(*resumed, kRate / 2, inputB, 0.5, {512});
    resumed->Dispatch(effMainsChanged, 0, 1);
    const std::vector<float> c = Play(*plain, kRate / 2, inputA, 0.5, {512});
    const std::vector<float> d = Play(*resumed, kRate / 2, inputB, 0.5, {512});
    EXPECT_EQ(a, b);
    EXPECT_EQ(c, d);
}

} // namespace
} // namespace brindle::test
