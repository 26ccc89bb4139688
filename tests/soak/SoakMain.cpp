// brindle_soak: long seeded soaks of brindle.so (scripts/soak runs it from a release tree).
//
//   brindle_soak [--plugin PATH] [--seeds FIRST..LAST | --seeds N] [--seconds S] [--minimize]
//   brindle_soak [--plugin PATH] --replay FIXTURE [--seconds S] [--noise-seed N]
//
// Plays one session per seed (SoakSession.h) and prints a line per seed: calls, parameter and
// program changes, chunk round trips, non-finite samples, the peak, the loud moments checked in
// a fresh instance and how many of those kept growing or went non-finite, and the memory the
// process holds (HeldKiB: resident once the heap's free pages went back) after 5 s, at the end
// and once the seed's instances are closed. The last line gives the growth per seed of the
// latter after the first seed, with its bound. With --minimize, the settings of every failure are
// reduced towards a fresh instance's values, parameter by parameter, as long as the fresh instance
// still fails, and printed as {index, value} pairs. Exit status 1 when any seed failed or the
// memory held after close grew beyond its bound.
//
// --replay plays such pairs in a fresh instance for S seconds of noise (seed N) and prints the
// RMS of every second and the verdict: a loop that settles, or one that keeps growing.

#include "soak/SoakSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace brindle::soak;

namespace {

// Growth per seed allowed in what the process holds after a seed's instances closed, in KiB.
// An instance takes about 50 MB; what one leaked per seed would be far above this.
constexpr double kClosedGrowthBoundKiB = 64.0;

struct TArguments {
    std::string Plugin = BRINDLE_SO_PATH;
    std::uint32_t FirstSeed = 1, LastSeed = 20;
    double Seconds = 600.0;
    bool Minimize = false;
    std::string Replay;
    std::uint32_t NoiseSeed = 1;
};

bool parse(int argc, char** argv, TArguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--plugin" && hasValue) {
            args.Plugin = argv[++i];
        } else if (arg == "--seeds" && hasValue) {
            const std::string value = argv[++i];
            const std::size_t dots = value.find("..");
            if (dots == std::string::npos) {
                args.FirstSeed = 1;
                args.LastSeed = std::uint32_t(std::stoul(value));
            } else {
                args.FirstSeed = std::uint32_t(std::stoul(value.substr(0, dots)));
                args.LastSeed = std::uint32_t(std::stoul(value.substr(dots + 2)));
            }
        } else if (arg == "--seconds" && hasValue) {
            args.Seconds = std::stod(argv[++i]);
        } else if (arg == "--replay" && hasValue) {
            args.Replay = argv[++i];
        } else if (arg == "--noise-seed" && hasValue) {
            args.NoiseSeed = std::uint32_t(std::stoul(argv[++i]));
        } else if (arg == "--minimize") {
            args.Minimize = true;
        } else {
            return false;
        }
    }
    return args.FirstSeed <= args.LastSeed && args.Seconds > 0.0;
}

// Fails: the fresh instance goes non-finite or keeps growing with these values.
bool fails(PluginEntryProc entry, const std::array<float, kParamCount>& values) {
    std::vector<double> rms;
    bool finite = true, growing = false;
    CheckFresh(entry, values, TSoakOptions{}.FreshSeconds, 1, finite, growing, rms);
    return !finite || growing;
}

// Greedy reduction: runs of parameters, then single ones, go back to the fresh instance's
// values while the failure stays.
std::array<float, kParamCount> minimize(PluginEntryProc entry,
                                        std::array<float, kParamCount> values) {
    TSoakInstance reference(entry);
    const std::array<float, kParamCount> defaults = reference.Values();
    for (int run : {64, 16, 4, 1}) {
        for (int first = 0; first < kParamCount; first += run) {
            std::array<float, kParamCount> trial = values;
            bool changed = false;
            for (int i = first; i < std::min(first + run, kParamCount); ++i) {
                changed |= trial[std::size_t(i)] != defaults[std::size_t(i)];
                trial[std::size_t(i)] = defaults[std::size_t(i)];
            }
            if (changed && fails(entry, trial))
                values = trial;
        }
    }
    return values;
}

// "{index, value}, ..." pairs over a fresh instance's values; false when the text is not that.
bool parseFixture(const std::string& text, std::array<float, kParamCount>& values) {
    std::size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
        int index = -1;
        float value = 0.0f;
        if (std::sscanf(text.c_str() + at, "{%d , %ff }", &index, &value) != 2 || index < 0 ||
            index >= kParamCount)
            return false;
        values[std::size_t(index)] = value;
        ++at;
    }
    return true;
}

int replay(PluginEntryProc entry, const TArguments& args) {
    std::array<float, kParamCount> values = TSoakInstance(entry).Values();
    if (!parseFixture(args.Replay, values)) {
        std::fprintf(stderr, "brindle_soak: --replay takes {index, value} pairs\n");
        return 2;
    }
    std::vector<double> rms;
    const bool finite = PlayFresh(entry, values, int(args.Seconds), args.NoiseSeed, rms);
    const bool growing = KeepsGrowing(rms);
    std::printf("%s%s; RMS by second:", finite ? "finite" : "non-finite",
                growing ? ", keeps growing" : "");
    for (double r : rms)
        std::printf(" %.1f", 20.0 * std::log10(std::max(r, 1e-12)));
    std::printf(" dBFS\n");
    return finite && !growing ? 0 : 1;
}

void printFixture(PluginEntryProc entry, const std::array<float, kParamCount>& values) {
    TSoakInstance reference(entry);
    const std::array<float, kParamCount> defaults = reference.Values();
    std::printf("    fixture (differences from a fresh instance):");
    for (int i = 0; i < kParamCount; ++i)
        if (values[std::size_t(i)] != defaults[std::size_t(i)])
            std::printf(" {%d, %.9gf},", i, double(values[std::size_t(i)]));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    TArguments args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: brindle_soak [--plugin PATH] [--seeds N | --seeds FIRST..LAST]"
                             " [--seconds S] [--minimize]\n");
        return 2;
    }
    void* library = dlopen(args.Plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "brindle_soak: %s\n", dlerror());
        return 2;
    }
    const auto entry = reinterpret_cast<PluginEntryProc>(dlsym(library, "VSTPluginMain"));
    if (!entry) {
        std::fprintf(stderr, "brindle_soak: %s has no VSTPluginMain\n", args.Plugin.c_str());
        return 2;
    }
    if (!args.Replay.empty())
        return replay(entry, args);
    int failed = 0;
    long firstClosedKiB = 0, closedKiB = 0;
    for (std::uint32_t seed = args.FirstSeed; seed <= args.LastSeed; ++seed) {
        TSoakOptions options;
        options.Seed = seed;
        options.Seconds = args.Seconds;
        const TSoakReport report = RunSoak(entry, options);
        const int growing = report.GrowingCount();
        closedKiB = HeldKiB(); // every instance of the seed closed
        if (seed == args.FirstSeed)
            firstClosedKiB = closedKiB;
        std::printf(
            "seed %u: %.0f s, %ld calls, %ld parameter changes, %d programs, %d chunks, "
            "%ld non-finite samples%s, peak %.1f dBFS, %zu loud moments checked, %d "
            "growing or non-finite in a fresh instance, held %ld -> %ld KiB, %ld KiB after "
            "close\n",
            report.Seed, report.Seconds, report.Calls, report.ParameterChanges,
            report.ProgramChanges, report.ChunkRoundTrips, report.NonFiniteSamples,
            report.NonFiniteSamples
                ? (" (first at " + std::to_string(report.FirstNonFiniteSecond) + " s)").c_str()
                : "",
            20.0 * std::log10(std::max(report.Peak, 1e-12)), report.LoudChecks.size(), growing,
            report.ResidentStartKiB, report.ResidentEndKiB, closedKiB);
        for (const TLoudCheck& check : report.LoudChecks) {
            if (!check.FreshGrowing && check.FreshFinite)
                continue;
            std::printf("  loud at %.1f s (peak %.1f dBFS): fresh instance %s; RMS by second:",
                        check.Second, 20.0 * std::log10(check.Peak),
                        check.FreshFinite ? "keeps growing" : "goes non-finite");
            for (double r : check.FreshRms)
                std::printf(" %.1f", 20.0 * std::log10(std::max(r, 1e-12)));
            std::printf(" dBFS\n");
            if (args.Minimize)
                printFixture(entry, minimize(entry, check.Values));
        }
        if (report.NonFiniteSamples > 0) {
            std::printf("  settings at the first non-finite block:\n");
            if (args.Minimize && fails(entry, report.NonFiniteValues))
                printFixture(entry, minimize(entry, report.NonFiniteValues));
            else
                printFixture(entry, report.NonFiniteValues);
        }
        std::fflush(stdout);
        if (report.NonFiniteSamples > 0 || growing > 0)
            ++failed;
    }
    // What the process holds once a seed's instances are closed grows by at most
    // kClosedGrowthBoundKiB per seed after the first (caches filled once, allocator books).
    const std::uint32_t later = args.LastSeed - args.FirstSeed;
    const double perSeed = later ? double(closedKiB - firstClosedKiB) / later : 0.0;
    const bool memoryGrew = perSeed > kClosedGrowthBoundKiB;
    std::printf("held after close: %ld KiB after the first seed, %ld KiB after the last: %+.1f "
                "KiB per seed after the first (bound %.0f KiB)%s\n",
                firstClosedKiB, closedKiB, perSeed, kClosedGrowthBoundKiB,
                memoryGrew ? ": growing" : "");
    std::printf("%d of %u seeds failed\n", failed, args.LastSeed - args.FirstSeed + 1);
    return failed || memoryGrew ? 1 : 0;
}
