// Whole-plug-in figures of one run, with brindle.so loaded through dlopen as a DAW loads it:
// the realtime factor of a heavy and a typical rack, a sox effect chain on the same audio, the
// throughput of N instances on N threads against one instance, the resident memory an instance
// adds at 44100 and 96000 Hz, and the CPU time of a first instance's start.
// Usage: bench_session [PATH/TO/brindle.so]   (a release build; default: this tree's)

#include "engine/EngineParamTable.h"
#include "tools/brindle/VstHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace brindle;
using namespace brindle::cli;

namespace {

constexpr int kBlock = 512;

std::string pluginPath;

using TSettings = std::vector<std::pair<std::string, double>>; // name, real value

// The racks of bench/racks.sh. typical: the units the sox chain has; heavy: the typical rack
// with the costlier settings and the instance units on.
TSettings typicalRack() {
    return {
        {"FxPower", 1},       {"Reverb On", 1},       {"Reverb Mode", 2}, {"Dist Power Switch", 1},
        {"PhsOn", 1},         {"DlyOn", 1},           {"ChrsOn", 1},      {"XFilter On/Off", 1},
        {"XFilter Count", 2}, {"EQ Power Switch", 1}, {"Volume", 127}};
}

TSettings heavyRack() {
    TSettings s = typicalRack();
    s.insert(s.end(), {{"Dist Type Left", 3},
                       {"Dist Type Right", 5},
                       {"DstLF1On", 1},
                       {"PhsStrL", 64},
                       {"PhsStrR", 64},
                       {"XFilter Count", 4},
                       {"FXMod On/Off", 1},
                       {"Limiter Enabled", 1},
                       {"Out Filter On", 1}});
    for (int slot = 1; slot <= 16; ++slot) {
        s.push_back({"FXMod Src" + std::to_string(slot), (slot - 1) % 6 + 1});
        s.push_back({"FX Mod Dst" + std::to_string(slot), 1 + 8 * (slot - 1) % 120});
    }
    return s;
}

// The reverb with the longest lines ("Big2" at the largest room, the deepest lines) at its
// longest pre-delay, for the memory figures.
TSettings largestReverb() {
    TSettings s = heavyRack();
    s.push_back({"Reverb Depth 1", 8});
    s.push_back({"Reverb Depth 2", 4});
    s.push_back({"Reverb Mode", 1});
    s.push_back({"Reverb Size", 1270});
    s.push_back({"Reverb Delay", 1270});
    return s;
}

void apply(TVstHost& host, const TSettings& settings) {
    const int count = host.Effect().numParams;
    for (const auto& [name, real] : settings) {
        int index = -1;
        for (int i = 0; i < count && index < 0; ++i)
            if (host.Text(vst::effGetParamName, i) == name)
                index = i;
        if (index < 0) {
            std::fprintf(stderr, "bench_session: no parameter \"%s\"\n", name.c_str());
            std::exit(1);
        }
        double min = 0, max = 1;
        if (index <= 1)
            max = 127;
        else if (const int n = EngineNumberOf(index); n >= 0) {
            min = param_table::kEngineParams[std::size_t(n)].Min;
            max = param_table::kEngineParams[std::size_t(n)].Max;
        }
        host.SetParameter(index, float((real - min) / (max - min)));
    }
}

// Stereo test audio: pink-ish noise plus a swept sine, never silent.
struct TAudio {
    std::vector<float> L, R;
    explicit TAudio(int frames) : L(std::size_t(frames)), R(std::size_t(frames)) {
        std::uint32_t state = 1;
        double pink = 0;
        for (int i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            pink = 0.97 * pink + 0.03 * ((state >> 8) / double(1 << 24) - 0.5);
            const double sweep =
                0.2 * std::sin(2 * M_PI * (220.0 + 660.0 * (i % 441000) / 441000.0) * i / 44100.0);
            L[std::size_t(i)] = float(pink * 2 + sweep);
            R[std::size_t(i)] = float(pink * 2 - sweep);
        }
    }
};

std::unique_ptr<TVstHost> start(float rate, const TSettings& settings) {
    THostOptions options;
    options.SampleRate = rate;
    options.BlockSize = kBlock;
    auto host = std::make_unique<TVstHost>(pluginPath, options);
    host->Open();
    host->StartSession();
    apply(*host, settings);
    return host;
}

void process(TVstHost& host, const TAudio& audio) {
    std::vector<float> outL(kBlock), outR(kBlock);
    const int frames = int(audio.L.size());
    for (int pos = 0; pos + kBlock <= frames; pos += kBlock) {
        float* in[2] = {const_cast<float*>(&audio.L[std::size_t(pos)]),
                        const_cast<float*>(&audio.R[std::size_t(pos)])};
        float* out[2] = {outL.data(), outR.data()};
        host.ProcessReplacing(in, out, kBlock);
    }
}

double secondsOf(const auto& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Every wall-clock figure is the best of this many runs: on a shared machine other work only
// ever slows a run down, so the fastest run is the one closest to what the code costs.
constexpr int kRuns = 5;

double fastestOf(const auto& work) {
    double best = secondsOf(work);
    for (int run = 1; run < kRuns; ++run)
        best = std::min(best, secondsOf(work));
    return best;
}

double realtimeFactor(const TSettings& settings, const TAudio& audio) {
    double seconds = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto host = start(44100.0f, settings);
        const double s = secondsOf([&] { process(*host, audio); });
        seconds = run == 0 ? s : std::min(seconds, s);
    }
    return double(audio.L.size()) / 44100.0 / seconds;
}

// Realtime factor of a sox chain of reverb, chorus, echo, phaser, equaliser and overdrive on a
// generated file of the same length, or 0 without sox.
double soxFactor(double audioSeconds) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        return 0;
    char folder[] = "/tmp/brindle-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    const std::string in = std::string(folder) + "/in.wav", out = std::string(folder) + "/out.wav";
    const std::string make = "sox -n -r 44100 -c 2 -b 16 " + in + " synth " +
                             std::to_string(audioSeconds) + " pinknoise synth " +
                             std::to_string(audioSeconds) +
                             " sine mix 220-880 tremolo 3 40 gain -6";
    const std::string chain = "sox " + in + " " + out +
                              " reverb chorus 0.7 0.9 55 0.4 0.25 2 -t echo 0.8 0.88 60 0.4 "
                              "phaser 0.89 0.85 1 0.24 2 -t equalizer 1000 1q 3 overdrive 10";
    double seconds = 0;
    if (std::system(make.c_str()) == 0)
        seconds = fastestOf([&] { [[maybe_unused]] int rc = std::system(chain.c_str()); });
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return seconds > 0 ? audioSeconds / seconds : 0;
}

// Audio seconds processed per wall second by N instances, each on its own thread.
double throughput(int n, const TAudio& audio) {
    std::vector<std::unique_ptr<TVstHost>> hosts;
    for (int i = 0; i < n; ++i)
        hosts.push_back(start(44100.0f, heavyRack()));
    const double seconds = fastestOf([&] {
        std::vector<std::thread> threads;
        for (auto& host : hosts)
            threads.emplace_back([&host, &audio] { process(*host, audio); });
        for (auto& thread : threads)
            thread.join();
    });
    return n * (double(audio.L.size()) / 44100.0) / seconds;
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    return 0;
}

// Memory one instance adds with the largest reverb running: bytes allocated (glibc's count,
// reserved line memory included) and resident (pages touched), over four instances.
std::pair<double, double> memoryPerInstance(float rate) {
    constexpr int kInstances = 4;
    const auto allocated = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd);
    };
    const double allocatedBefore = allocated();
    const long residentBefore = statusKiB("VmRSS:");
    std::vector<std::unique_ptr<TVstHost>> hosts;
    const TAudio audio(int(rate) * 2);
    for (int i = 0; i < kInstances; ++i) {
        hosts.push_back(start(rate, largestReverb()));
        process(*hosts.back(), audio);
    }
    return {(allocated() - allocatedBefore) / 1048576.0 / kInstances,
            double(statusKiB("VmRSS:") - residentBefore) / 1024.0 / kInstances};
}

// Each rate's figures come from a child process of its own, started before anything else runs,
// so no memory freed by another measurement is reused and hides the growth.
void reportMemory() {
    for (float rate : {44100.0f, 96000.0f}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const auto [allocated, resident] = memoryPerInstance(rate);
            std::printf("memory per instance at %5.0f Hz: %7.1f MiB allocated, %7.1f MiB "
                        "resident\n",
                        rate, allocated, resident);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// CPU time and page faults of a first instance's start in a process that has not loaded the
// plug-in yet: loading the library (with the libraries it needs), making the instance, turning
// the chorus on and 0.1 s of audio, split into the load and the rest. Each run is a child process
// of its own; the figures are those of the run with the least CPU time.
void reportStart() {
    constexpr int kStarts = 7;
    const TAudio audio(4410 / kBlock * kBlock + kBlock);
    const TSettings chorus = {{"FxPower", 1}, {"ChrsOn", 1}};
    struct TFigures {
        double Load, Total;
        long LoadFaults, TotalFaults;
    } best{1e9, 1e9, 0, 0};
    for (int run = 0; run < kStarts; ++run) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            const double cpu0 = cpuSeconds();
            const long faults0 = pageFaults();
            void* library = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            const TFigures loaded{cpuSeconds() - cpu0, 0, pageFaults() - faults0, 0};
            if (!library)
                _exit(1);
            auto host = start(44100.0f, chorus);
            process(*host, audio);
            const TFigures figures{loaded.Load, cpuSeconds() - cpu0, loaded.LoadFaults,
                                   pageFaults() - faults0};
            [[maybe_unused]] const auto written = write(pipeEnds[1], &figures, sizeof figures);
            _exit(0);
        }
        close(pipeEnds[1]);
        TFigures figures{};
        const bool got = read(pipeEnds[0], &figures, sizeof figures) == sizeof figures;
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got && figures.Total < best.Total)
            best = figures;
    }
    std::printf("first instance's start (chorus on, 0.1 s of audio): %.2f ms CPU, %ld page "
                "faults; of these, loading the library: %.2f ms, %ld page faults\n",
                1000.0 * best.Total, best.TotalFaults, 1000.0 * best.Load, best.LoadFaults);
}

} // namespace

int main(int argc, char** argv) {
    pluginPath = argc > 1 ? argv[1] : BRINDLE_SO_PATH;
    std::printf("brindle.so: %s\n", pluginPath.c_str());
    reportStart();
    reportMemory();
    {
        // Load once before measuring, so the first figure does not include the library load.
        auto warm = start(44100.0f, typicalRack());
    }
    const double audioSeconds = 20;
    const TAudio audio(int(44100 * audioSeconds));
    const double sox = soxFactor(audioSeconds);
    const double heavy = realtimeFactor(heavyRack(), audio);
    const double typical = realtimeFactor(typicalRack(), audio);
    std::printf("%-34s %8.1fx realtime\n", "sox chain", sox);
    std::printf("%-34s %8.1fx realtime  (%.2fx the sox chain)\n", "heavy rack", heavy,
                sox > 0 ? heavy / sox : 0.0);
    std::printf("%-34s %8.1fx realtime  (%.2fx the sox chain)\n", "typical rack", typical,
                sox > 0 ? typical / sox : 0.0);
    // The 64-stage phaser is one chain of dependent operations per sample (its feedback joins
    // the samples): the split shows how much of the heavy rack it is.
    TSettings phaserOff = heavyRack();
    phaserOff.push_back({"PhsOn", 0});
    const double withoutPhaser = realtimeFactor(phaserOff, audio);
    std::printf("%-34s %8.1fx realtime  (the phaser: %.1f ms per second of audio)\n",
                "heavy rack without the phaser", withoutPhaser,
                1000.0 * (1.0 / heavy - 1.0 / withoutPhaser));

    const TAudio part(int(44100 * 5));
    const double one = throughput(1, part);
    for (int n : {1, 2, 4, 8})
        std::printf("%d instance(s) on %d thread(s): %6.2fx the throughput of one\n", n, n,
                    throughput(n, part) / one);
    return 0;
}
