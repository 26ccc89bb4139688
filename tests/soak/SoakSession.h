#pragma once
// A seeded soak of one brindle.so instance, driven as a long and busy host session would drive
// it: the heavy rack switched on (every unit with its filters, 8 combs and 4 all-passes, a
// 64-stage phaser, 4 XFilter slots per channel, the 16 modulation slots, limiter and output
// filter), three random parameter changes before every host call on every parameter that does
// not hold that rack up, now and then a random program, the state chunk saved and loaded again
// every second of audio, host blocks of 1 to 4096 frames (log-uniform, so short blocks and many
// calls are common) and 0.5-amplitude white noise with silent stretches.
//
// The session watches the output for values that are not finite, and for loud moments: the
// parameter values of a loud moment are loaded into a fresh instance, which then plays the
// same kind of noise for a few seconds (a minute when it still climbs then); its output must
// stay finite and must not keep growing (KeepsGrowing).
// The same seed always plays the same session.
//
// Used by the bounded soak of the test suite and by the brindle_soak program of scripts/soak.

#include "host/AEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace brindle::soak {

using namespace brindle::vst;

inline constexpr int kParamCount = 327;
inline constexpr int kRate = 44100;
inline constexpr int kMaxBlock = 4096;
// Output above this peak (+40 dBFS) counts as a loud moment worth checking in a fresh instance.
inline constexpr double kLoudPeak = 100.0;

// A host that answers the version and a steady 120 BPM; it records nothing, so a session of any
// length keeps its memory.
inline std::intptr_t SoakHostCallback(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                                      void*, float) {
    static VstTimeInfo time = [] {
        VstTimeInfo t{};
        t.sampleRate = kRate;
        t.tempo = 120.0;
        t.flags = kVstTempoValid;
        return t;
    }();
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<std::intptr_t>(&time);
    return 0;
}

// One instance of the library's entry, opened for 44100 Hz and running.
class TSoakInstance {
public:
    explicit TSoakInstance(PluginEntryProc entry) : Effect(entry(&SoakHostCallback)) {
        if (!Effect)
            return;
        Dispatch(effOpen);
        Dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
        Dispatch(effSetBlockSize, 0, kMaxBlock);
        Dispatch(effMainsChanged, 0, 1);
    }
    ~TSoakInstance() {
        if (Effect)
            Dispatch(effClose);
    }
    TSoakInstance(const TSoakInstance&) = delete;
    TSoakInstance& operator=(const TSoakInstance&) = delete;

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) {
        return Effect->dispatcher(Effect, opcode, index, value, ptr, opt);
    }
    void Set(int index, float value) { Effect->setParameter(Effect, index, value); }
    float Get(int index) { return Effect->getParameter(Effect, index); }
    void Process(float** in, float** out, int frames) {
        Effect->processReplacing(Effect, in, out, frames);
    }
    std::array<float, kParamCount> Values() {
        std::array<float, kParamCount> values{};
        for (int i = 0; i < kParamCount; ++i)
            values[std::size_t(i)] = Get(i);
        return values;
    }
    void SetValues(const std::array<float, kParamCount>& values) {
        for (int i = 0; i < kParamCount; ++i)
            Set(i, values[std::size_t(i)]);
    }

    AEffect* Effect;
};

// The parameters that hold the heavy rack up, with their normalised values. Plug-in indices:
// 0 volume, 2 mute, 3 solo, 4 bypass; the units' on switches; every filter switch; the comb and
// all-pass counts of the reverb (8 of 0..128, 4 of 0..128), the phaser's stages (64 of 1..100),
// the XFilter's slot count (4 of 1..8), the modulation switch, the limiter, the output filter,
// "FX Reset" left alone, and each modulation slot's source (LFO 1 to 6 in turn, of 0..12).
inline std::vector<std::pair<int, float>> HeavyRackHolds() {
    std::vector<std::pair<int, float>> holds = {{0, 1.0f},
                                                {2, 0.0f},
                                                {3, 0.0f},
                                                {4, 0.0f},
                                                {10, 1.0f},
                                                {22, 1.0f},
                                                {34, 1.0f},
                                                {39, 1.0f},
                                                {45, 1.0f},
                                                {53, 1.0f},
                                                {58, 1.0f},
                                                {63, 1.0f},
                                                {68, 1.0f},
                                                {84, 1.0f},
                                                {104, 63.0f / 99.0f},
                                                {105, 63.0f / 99.0f},
                                                {109, 1.0f},
                                                {121, 1.0f},
                                                {125, 1.0f},
                                                {134, 1.0f},
                                                {163, 1.0f},
                                                {164, 3.0f / 7.0f},
                                                {215, 1.0f},
                                                {233, 1.0f},
                                                {301, 0.0f},
                                                {306, 1.0f},
                                                {308, 1.0f},
                                                {321, 8.0f / 128.0f},
                                                {322, 4.0f / 128.0f}};
    for (int slot = 0; slot < 16; ++slot)
        holds.push_back({252 + 3 * slot, float(1 + slot % 6) / 12.0f});
    return holds;
}

// A loud moment and what its settings did in a fresh instance.
struct TLoudCheck {
    double Second = 0.0;     // when, in seconds of audio
    double Peak = 0.0;       // the session's peak at that moment
    bool FreshFinite = true; // the fresh instance's output stayed finite
    bool FreshGrowing = false;
    std::vector<double> FreshRms; // the deciding play's RMS, second by second (CheckFresh)
    std::array<float, kParamCount> Values{};
};

struct TSoakReport {
    std::uint32_t Seed = 0;
    double Seconds = 0.0;
    long Calls = 0;
    long ParameterChanges = 0;
    int ProgramChanges = 0;
    int ChunkRoundTrips = 0;
    long NonFiniteSamples = 0;
    double FirstNonFiniteSecond = -1.0;
    std::array<float, kParamCount> NonFiniteValues{}; // settings at the first non-finite block
    double Peak = 0.0;
    std::vector<TLoudCheck> LoudChecks;
    long ResidentStartKiB = 0, ResidentEndKiB = 0; // held (HeldKiB) after 5 s and at the end

    int GrowingCount() const {
        return int(std::count_if(LoudChecks.begin(), LoudChecks.end(), [](const TLoudCheck& c) {
            return c.FreshGrowing || !c.FreshFinite;
        }));
    }
};

// Resident memory of this process, in KiB (0 where /proc is missing).
inline long ResidentKiB() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Resident memory once the allocator has handed its free pages back to the system, in KiB:
// what the process holds in blocks still allocated. The C library keeps the pages of freed
// blocks for later allocations, and after every instance (about 50 MB of lines and buffers)
// the pages it keeps grow with the way the heap happens to be cut up; that retention is the
// allocator's and says nothing about what the plug-in holds.
inline long HeldKiB() {
    malloc_trim(0);
    return ResidentKiB();
}

// Plays Values in a fresh instance on 0.5-amplitude noise (blocks of 512) for `seconds` and
// reports the RMS of every second; false when an output sample is not finite.
inline bool PlayFresh(PluginEntryProc entry, const std::array<float, kParamCount>& values,
                      int seconds, std::uint32_t noiseSeed, std::vector<double>& rms) {
    TSoakInstance fresh(entry);
    fresh.SetValues(values);
    std::mt19937 noise(noiseSeed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    constexpr int kBlock = 512;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    rms.assign(std::size_t(seconds), 0.0);
    bool finite = true;
    for (int second = 0; second < seconds; ++second) {
        double sum = 0.0;
        for (int done = 0; done < kRate; done += kBlock) {
            const int n = std::min(kBlock, kRate - done);
            for (int i = 0; i < n; ++i) {
                inL[std::size_t(i)] = uniform(noise);
                inR[std::size_t(i)] = uniform(noise);
            }
            fresh.Process(in, out, n);
            for (int i = 0; i < n; ++i) {
                const double l = outL[std::size_t(i)], r = outR[std::size_t(i)];
                if (!std::isfinite(l) || !std::isfinite(r))
                    finite = false;
                else
                    sum += l * l + r * r;
            }
        }
        rms[std::size_t(second)] = std::sqrt(sum / (2.0 * kRate));
    }
    return finite;
}

// Whether a level measured second by second (RMS) keeps growing: the loudest second of the last
// sixth is above +40 dBFS and more than twice (+6 dB) the loudest second of the sixth that ends
// halfway. Echoes, tails and loops take a while to build up, so nothing before the middle counts;
// a loop that settles at its saturation ceiling stays level from then on (within a tenth of a dB
// on noise), however slowly it got there, where a runaway gains decibels every second.
inline bool KeepsGrowing(const std::vector<double>& rms) {
    const std::size_t n = rms.size(), window = std::max<std::size_t>(n / 6, 1);
    if (n < 4)
        return false;
    const double last = *std::max_element(rms.end() - std::ptrdiff_t(window), rms.end());
    const auto middle = rms.begin() + std::ptrdiff_t(n / 2);
    const double earlier = *std::max_element(middle - std::ptrdiff_t(window), middle);
    return last > kLoudPeak && last > 2.0 * earlier;
}

// A loop fed slowly (a long delay, a small input amount) can take ten seconds and more to reach
// its ceiling, so a short play that still climbs is decided by a long one.
inline constexpr int kLongFreshSeconds = 60;

// Plays the values in a fresh instance for `seconds`, and for kLongFreshSeconds when the short
// play still grows: finite (every sample), the RMS by second of the play that decided, and
// whether that one kept growing.
inline void CheckFresh(PluginEntryProc entry, const std::array<float, kParamCount>& values,
                       int seconds, std::uint32_t noiseSeed, bool& finite, bool& growing,
                       std::vector<double>& rms) {
    finite = PlayFresh(entry, values, seconds, noiseSeed, rms);
    growing = finite && KeepsGrowing(rms);
    if (growing && seconds < kLongFreshSeconds) {
        finite = PlayFresh(entry, values, kLongFreshSeconds, noiseSeed, rms);
        growing = KeepsGrowing(rms);
    }
}

struct TSoakOptions {
    std::uint32_t Seed = 1;
    double Seconds = 60.0;
    int FreshSeconds = 12;      // length of a loud moment's check in a fresh instance
    double LoudCooldown = 10.0; // seconds of audio between two checks of loud moments
    int ChangesPerCall = 3;
    double ProgramChangeChance = 0.005; // per host call
    // Called once per second of audio with the seconds played (progress, memory samples).
    std::function<void(double)> EverySecond;
};

// Plays one seeded session; the entry is the library's VSTPluginMain.
inline TSoakReport RunSoak(PluginEntryProc entry, const TSoakOptions& options) {
    TSoakReport report;
    report.Seed = options.Seed;
    std::mt19937_64 random(options.Seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);

    TSoakInstance plugin(entry);
    if (!plugin.Effect)
        return report;
    const std::vector<std::pair<int, float>> holds = HeavyRackHolds();
    std::vector<bool> held(kParamCount, false);
    for (auto [index, value] : holds)
        held[std::size_t(index)] = true;
    std::vector<int> free;
    for (int i = 0; i < kParamCount; ++i)
        if (!held[std::size_t(i)])
            free.push_back(i);
    const auto holdRack = [&] {
        for (auto [index, value] : holds)
            plugin.Set(index, value);
    };
    holdRack();

    std::vector<float> inL(kMaxBlock), inR(kMaxBlock), outL(kMaxBlock), outR(kMaxBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    std::vector<std::uint8_t> chunk;
    const long total = long(options.Seconds * kRate);
    long played = 0, nextSecond = kRate, silentUntil = 0, nextSilence = 0;
    double lastLoudCheck = -1e9;
    while (played < total) {
        for (int c = 0; c < options.ChangesPerCall; ++c) {
            const int index = free[std::size_t(random() % free.size())];
            plugin.Set(index, float(unit(random)));
            ++report.ParameterChanges;
        }
        if (unit(random) < options.ProgramChangeChance) {
            plugin.Dispatch(effSetProgram, 0, std::intptr_t(random() % 128));
            holdRack();
            ++report.ProgramChanges;
        }
        // Log-uniform block lengths: 1 .. 4096 frames.
        const int frames = std::clamp(int(std::exp(unit(random) * std::log(4097.0))), 1, kMaxBlock);
        const int n = int(std::min<long>(frames, total - played));
        // Silent stretches of 0.1 .. 4 s start about every 8 s of audio.
        if (played >= nextSilence && played >= silentUntil) {
            if (unit(random) < 0.25)
                silentUntil = played + long((0.1 + 3.9 * unit(random)) * kRate);
            nextSilence = played + long(2.0 * kRate);
        }
        for (int i = 0; i < n; ++i) {
            const bool silent = played + i < silentUntil;
            inL[std::size_t(i)] = silent ? 0.0f : noise(random);
            inR[std::size_t(i)] = silent ? 0.0f : noise(random);
        }
        plugin.Process(in, out, n);
        ++report.Calls;
        double peak = 0.0;
        long bad = 0;
        for (int i = 0; i < n; ++i) {
            const double l = outL[std::size_t(i)], r = outR[std::size_t(i)];
            if (!std::isfinite(l) || !std::isfinite(r))
                ++bad;
            else
                peak = std::max({peak, std::fabs(l), std::fabs(r)});
        }
        const double second = double(played) / kRate;
        if (bad > 0 && report.NonFiniteSamples == 0) {
            report.FirstNonFiniteSecond = second;
            report.NonFiniteValues = plugin.Values();
        }
        report.NonFiniteSamples += bad;
        report.Peak = std::max(report.Peak, peak);
        if (peak > kLoudPeak && second - lastLoudCheck >= options.LoudCooldown) {
            lastLoudCheck = second;
            TLoudCheck check;
            check.Second = second;
            check.Peak = peak;
            check.Values = plugin.Values();
            CheckFresh(entry, check.Values, options.FreshSeconds,
                       options.Seed ^ std::uint32_t(played), check.FreshFinite, check.FreshGrowing,
                       check.FreshRms);
            report.LoudChecks.push_back(std::move(check));
        }
        played += n;
        if (played >= nextSecond) {
            nextSecond += kRate;
            // The state chunk out and back in: the bank form, every other second one program.
            const std::int32_t programOnly = std::int32_t(report.ChunkRoundTrips % 2);
            void* data = nullptr;
            const std::intptr_t size = plugin.Dispatch(effGetChunk, programOnly, 0, &data);
            if (data && size > 0) {
                chunk.assign(static_cast<std::uint8_t*>(data),
                             static_cast<std::uint8_t*>(data) + size);
                plugin.Dispatch(effSetChunk, programOnly, std::intptr_t(chunk.size()),
                                chunk.data());
                ++report.ChunkRoundTrips;
            }
            if (report.ResidentStartKiB == 0 && played >= 5L * kRate)
                report.ResidentStartKiB = HeldKiB();
            if (options.EverySecond)
                options.EverySecond(double(played) / kRate);
        }
    }
    report.Seconds = double(played) / kRate;
    report.ResidentEndKiB = HeldKiB();
    return report;
}

// The values as a C++ table row: {index, value} for every parameter.
inline std::string ValuesText(const std::array<float, kParamCount>& values) {
    std::string text;
    char item[48];
    for (int i = 0; i < kParamCount; ++i) {
        std::snprintf(item, sizeof item, "%s%.9g", i ? ", " : "", double(values[std::size_t(i)]));
        text += item;
    }
    return text;
}

} // namespace brindle::soak
