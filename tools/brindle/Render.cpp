/*
 * Implements the render verb: parses its command line, loads the plug-in at the input's sample
 * rate, applies the demo chain and the --set settings, then pushes the input through the plug-in
 * in host-sized blocks followed by a tail. With --tail the tail has a fixed length, otherwise it
 * ends after 100 ms of near silence or 30 s. Rendered audio is checked for non-finite samples
 * before the file is written, and a summary with peak level and speed goes to standard output.
 * Usage errors exit with 2 before anything is loaded; failures while rendering exit with 1.
 */
#include "tools/brindle/Render.h"

#include "engine/EngineParamTable.h"
#include "tools/brindle/AudioFile.h"
#include "tools/brindle/PluginHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace brindle::cli {

const char* const kRenderUsage = "render [OPTIONS] [IN] OUT";
const char* const kRenderSummary = "run an audio file (or the built-in demo) through the plug-in";
const char* const kRenderDetails =
    "Loads the plug-in as a host does, sets the file's sample rate, runs IN through it in host "
    "blocks, lets the tail ring out and writes OUT (format from the extension: .wav .aiff "
    ".flac .ogg). Without IN it renders a generated stereo demo loop through a chain of "
    "reverb, chorus, delay, phaser and EQ. Parameters are set by name or index, in real units "
    "with --set \"Reverb Time=900\" or normalised with --set-norm 23=0.5. The output file "
    "appears only when it is complete.";

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr double kDefaultDemoSeconds = 8.0;
constexpr double kMaxTailSeconds = 30.0;
// At 44100 Hz the silence window is 4410 frames and the longest default tail 1,323,000 frames.
constexpr double kSilenceSeconds = 0.1;
constexpr float kSilenceLevel = 1e-5f; // -100 dB

const char* const kRenderOptions =
    "Options:\n"
    "  --plugin PATH        plug-in library (default: brindle.so beside this command)\n"
    "  --block N            host block size in frames (default 512)\n"
    "  --tail SECONDS       render exactly this much tail; default: until the output has\n"
    "                       been silent for 100 ms, at most 30 s\n"
    "  --set NAME=VALUE     set a parameter (name or index) in its real units; repeatable\n"
    "  --set-norm NAME=V    set a parameter (name or index) normalised, 0..1; repeatable\n"
    "  --tempo BPM          tempo the host reports (default 120)\n"
    "  --demo-seconds S     length of the demo loop when IN is not given (default 8)\n"
    "  --float | --pcm24 | --pcm16   output sample format (default float; FLAC 24-bit)\n"
    "  -h, --help           show this help\n";

// Normalized tells whether Value is already 0..1 or in the parameter's real units.
struct TSetting {
    std::string Name;
    std::string Value;
    bool Normalized;
};

// Tail stays empty unless --tail is given, which switches the tail from silence detection to a
// fixed length; Settings are applied in the order given, so a later one for the same parameter
// wins.
struct TRenderOptions {
    std::string PluginPath;
    std::string Input;
    std::string Output;
    int Block = 512;
    std::optional<double> Tail;
    double Tempo = 120.0;
    double DemoSeconds = kDefaultDemoSeconds;
    SampleFormat Format = SampleFormat::Float32;
    bool FormatGiven = false;
    std::vector<TSetting> Settings;
};

// The demo chain: effects on, five units with audible settings, output at unity.
const TSetting kDemoChain[] = {
    {"Volume", "127", false},       {"FxPower", "1", false},         {"Reverb On", "1", false},
    {"Reverb Mix", "60", false},    {"Reverb Time", "800", false},   {"ChrsOn", "1", false},
    {"ChrsMix", "80", false},       {"DlyOn", "1", false},           {"DlyMix", "50", false},
    {"DlyLFBK", "60", false},       {"DlyRFBK", "60", false},        {"PhsOn", "1", false},
    {"PhsMix", "60", false},        {"EQ Power Switch", "1", false}, {"EQ Left-Low", "150", false},
    {"EQ Right-Low", "150", false},
};

// Copied because strtod needs a NUL-terminated string; the whole text must be consumed and the
// result finite, so "", "12x", "inf" and "nan" fail while "1e3" gives 1000.
bool parseNumber(std::string_view text, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return end != copy.c_str() && *end == '\0' && std::isfinite(value);
}

// /proc/self/exe names the running command, so the default is brindle.so in its folder; if the
// link cannot be read the bare name is used.
std::string defaultPluginPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("brindle.so") : (self.parent_path() / "brindle.so").string();
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "brindle: render: %s\nTry 'brindle help render'.\n", message.c_str());
    return kExitUsage;
}

// Answers an exit status when parsing ends the command, or nothing to go on.
std::optional<int> parseOptions(int argc, char** argv, TRenderOptions& options) {
    std::vector<std::string> positional;
    // Options and positional arguments may come in any order; value() consumes the next argument
    // by advancing i, so an option's value is never taken as positional.
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        auto number = [&](double& out) {
            std::string text;
            return value(text) && parseNumber(text, out);
        };
        // Help ends parsing at once with status 0, ignoring anything after it.
        if (arg == "-h" || arg == "--help") {
            std::printf("Usage: brindle %s\n\n%s\n\n%s", kRenderUsage, kRenderDetails,
                        kRenderOptions);
            return 0;
        }
        double n = 0.0;
        std::string text;
        if (arg == "--plugin") {
            if (!value(options.PluginPath))
                return usageError("--plugin needs a path");
        } else if (arg == "--block") {
            // Requires a whole number, so "512.5" and "0" are refused.
            if (!number(n) || n < 1 || n > 65536 || n != std::floor(n))
                return usageError("--block needs a whole number of frames, 1 to 65536");
            options.Block = int(n);
        } else if (arg == "--tail") {
            if (!number(n) || n < 0 || n > 3600)
                return usageError("--tail needs seconds, 0 to 3600");
            options.Tail = n;
        } else if (arg == "--tempo") {
            if (!number(n) || n <= 0 || n > 999)
                return usageError("--tempo needs beats per minute above 0");
            options.Tempo = n;
        } else if (arg == "--demo-seconds") {
            if (!number(n) || n <= 0 || n > 600)
                return usageError("--demo-seconds needs seconds, up to 600");
            options.DemoSeconds = n;
        } else if (arg == "--set" || arg == "--set-norm") {
            if (!value(text) || text.find('=') == std::string::npos)
                return usageError(std::string(arg) + " needs NAME=VALUE");
            // Splits at the last '=', so "A=B=3" sets the parameter named "A=B" to 3.
            const std::size_t eq = text.rfind('=');
            options.Settings.push_back(
                {text.substr(0, eq), text.substr(eq + 1), arg == "--set-norm"});
        } else if (arg == "--float" || arg == "--pcm24" || arg == "--pcm16") {
            options.Format = arg == "--float"   ? SampleFormat::Float32
                             : arg == "--pcm24" ? SampleFormat::Pcm24
                                                : SampleFormat::Pcm16;
            options.FormatGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + std::string(arg) + "'");
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.empty())
        return usageError("missing OUT (usage: brindle " + std::string(kRenderUsage) + ")");
    if (positional.size() > 2)
        return usageError("too many arguments (usage: brindle " + std::string(kRenderUsage) + ")");
    // One positional is OUT; with two the first is IN. OUT's extension is checked here so a wrong
    // name fails before the plug-in is loaded.
    options.Output = positional.back();
    if (positional.size() == 2)
        options.Input = positional.front();
    if (!IsKnownAudioExtension(options.Output))
        return usageError(options.Output +
                          ": unknown output format (use .wav, .aiff, .flac or .ogg)");
    if (options.PluginPath.empty())
        options.PluginPath = defaultPluginPath();
    return std::nullopt;
}

// Plug-in index of a parameter given by name or by index.
int findParameter(TPluginHost& host, const std::string& name) {
    const int count = host.Effect().numParams;
    double n = 0.0;
    // A whole number is always an index, so "7" never matches a parameter named "7", while "7.5"
    // is looked up by name; the name search takes the first exact match.
    if (parseNumber(name, n) && n == std::floor(n)) {
        if (n < 0 || n >= count)
            throw std::runtime_error("parameter index " + name + " out of range 0.." +
                                     std::to_string(count - 1));
        return int(n);
    }
    for (int i = 0; i < count; ++i)
        if (host.Text(vst::effGetParamName, i) == name)
            return i;
    throw std::runtime_error("unknown parameter '" + name + "'");
}

std::string formatRange(double min, double max) {
    char text[64];
    std::snprintf(text, sizeof text, "%g..%g", min, max);
    return text;
}

// Real range of a parameter of this plug-in: the standard ones and the engine's rows.
bool realRange(int index, double& min, double& max) {
    // Indices 0 and 1 run 0..127 and those below the engine offset 0..1; higher ones take their
    // range from the engine table row EngineNumberOf gives, if any.
    if (index == 0 || index == 1) { // "Volume", "Pan"
        min = 0;
        max = 127;
        return true;
    }
    if (index >= 2 && index < kEngineParamOffset) {
        min = 0;
        max = 1;
        return true;
    }
    const int number = EngineNumberOf(index);
    if (number < 0)
        return false;
    const TEngineParamDesc& row = param_table::kEngineParams[std::size_t(number)];
    min = row.Min;
    max = row.Max;
    return true;
}

void applySetting(TPluginHost& host, const TSetting& setting, bool isBrindle) {
    const int index = findParameter(host, setting.Name);
    double value = 0.0;
    if (!parseNumber(setting.Value, value))
        throw std::runtime_error("'" + setting.Value + "' is not a number (" + setting.Name + ")");
    double normalized = value;
    if (!setting.Normalized) {
        double min = 0.0, max = 1.0;
        if (!isBrindle || !realRange(index, min, max))
            throw std::runtime_error("real units are known only for Brindle's parameters; use "
                                     "--set-norm for '" +
                                     setting.Name + "'");
        if (value < min || value > max)
            throw std::runtime_error(setting.Name + " = " + setting.Value + " is out of range " +
                                     formatRange(min, max));
        normalized = (value - min) / (max - min);
    } else if (value < 0.0 || value > 1.0) {
        throw std::runtime_error(setting.Name + " = " + setting.Value +
                                 " is out of the normalised range 0..1");
    }
    host.SetParameter(index, float(normalized));
}

class TProgress {
public:
    explicit TProgress(bool enabled) : Enabled(enabled) {}
    // Redraws only when the whole percentage changes, at most 101 times; the bar is 40 characters,
    // so 50% fills 20 with '#', and the carriage return makes each draw overwrite the last.
    void Show(double done, double total) {
        if (!Enabled || total <= 0)
            return;
        const int percent = int(std::min(1.0, done / total) * 100.0);
        if (percent == Last)
            return;
        Last = percent;
        const int width = 40, filled = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(width - filled), ' ').c_str(), percent);
    }
    void Finish() {
        if (Enabled && Last >= 0)
            std::fprintf(stderr, "\n");
    }

private:
    bool Enabled;
    int Last = -1;
};

int render(const TRenderOptions& options) {
    // The demo loop is generated at 44100 Hz; a file keeps its own rate, which becomes the
    // plug-in's sample rate.
    AudioData input = options.Input.empty() ? MakeDemoLoop(44100, options.DemoSeconds)
                                            : ReadAudioFile(options.Input);
    const long long inputFrames = input.Frames();
    THostOptions hostOptions;
    hostOptions.SampleRate = float(input.SampleRate);
    hostOptions.BlockSize = options.Block;
    TPluginHost host(options.PluginPath, hostOptions);
    if (host.Effect().numOutputs < 2)
        throw THostError(options.PluginPath + ": the plug-in has fewer than two outputs");
    host.TimeInfo().tempo = options.Tempo;
    host.Open();
    host.StartSession();
    // Brindle is recognised by its unique ID; only then are real-unit settings allowed.
    const bool isBrindle = host.Effect().uniqueID == vst::FourCC('B', 'R', 'D', 'L');
    // The demo chain comes before the user's settings so --set can change any of its values.
    if (options.Input.empty())
        for (const TSetting& setting : kDemoChain)
            applySetting(host, setting, isBrindle);
    for (const TSetting& setting : options.Settings)
        applySetting(host, setting, isBrindle);

    const int block = options.Block;
    const long long maxTail = (long long)(std::llround(
        (options.Tail ? *options.Tail : kMaxTailSeconds) * input.SampleRate));
    const long long silenceNeeded = (long long)(kSilenceSeconds * input.SampleRate);
    const std::size_t frames = std::size_t(block);
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    AudioData output;
    output.SampleRate = input.SampleRate;
    output.Channels = 2;
    // Reserving input plus the longest tail avoids regrowth during a full-length render.
    output.Interleaved.reserve(std::size_t(inputFrames + maxTail) * 2);

    TProgress progress(isatty(fileno(stderr)) != 0);
    const auto start = std::chrono::steady_clock::now();
    long long position = 0, silentRun = 0;
    float peak = 0.0f;
    while (true) {
        // Stopping is considered only once the input is used up: at the tail limit, or without
        // --tail when the last silenceNeeded frames were all below the silence level. silentRun
        // also counts during the input, so output already silent at its end stops the tail at
        // once.
        const long long tailDone = std::max(0LL, position - inputFrames);
        if (position >= inputFrames) {
            if (tailDone >= maxTail)
                break;
            if (!options.Tail && silentRun >= silenceNeeded)
                break;
        }
        // A block never straddles the input's end: with 1000 input frames and blocks of 512,
        // blocks are 512 and 488, then tail blocks of up to 512 that stop exactly at the limit.
        const int n = int(std::min<long long>(block, position < inputFrames ? inputFrames - position
                                                                            : maxTail - tailDone));
        for (int i = 0; i < n; ++i) {
            const long long frame = position + i;
            // Past the input the plug-in gets zeros; a mono file feeds its one channel to both
            // inputs, and files with more channels give only their first two.
            const bool inside = frame < inputFrames;
            const std::size_t base = std::size_t(frame) * std::size_t(input.Channels);
            inL[std::size_t(i)] = inside ? input.Interleaved[base] : 0.0f;
            inR[std::size_t(i)] =
                inside ? input.Interleaved[base + (input.Channels > 1 ? 1 : 0)] : 0.0f;
        }
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        host.ProcessReplacing(inputs, outputs, n);
        for (int i = 0; i < n; ++i) {
            const float l = outL[std::size_t(i)], r = outR[std::size_t(i)];
            output.Interleaved.push_back(l);
            output.Interleaved.push_back(r);
            const float level = std::max(std::fabs(l), std::fabs(r));
            peak = std::max(peak, level);
            silentRun = level < kSilenceLevel ? silentRun + 1 : 0;
        }
        position += n;
        // With --tail the total includes the tail; without it the total is the input alone and the
        // bar stays at 100% through the tail.
        progress.Show(double(position), double(inputFrames + (options.Tail ? maxTail : 0)));
    }
    progress.Finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host.StopSession();

    // Checked before writing, so a NaN or infinity leaves no output file.
    for (float sample : output.Interleaved)
        if (!std::isfinite(sample))
            throw std::runtime_error("the plug-in produced a sample that is not a number");
    WriteAudioFile(options.Output, output, options.Format);
    const double audioSeconds = double(output.Frames()) / output.SampleRate;
    // Tail frames are output minus input; a silent render reports -inf dBFS, and speed is audio
    // seconds per wall-clock second.
    std::printf("rendered %lld frames (%.2f s, %lld of tail) at %d Hz to %s: peak %.1f dBFS, "
                "%.1fx realtime\n",
                output.Frames(), audioSeconds, output.Frames() - inputFrames, output.SampleRate,
                options.Output.c_str(), peak > 0 ? 20.0 * std::log10(peak) : -INFINITY,
                seconds > 0 ? audioSeconds / seconds : 0.0);
    return 0;
}

} // namespace

int RunRenderCommand(int argc, char** argv) {
    TRenderOptions options;
    if (const std::optional<int> done = parseOptions(argc, argv, options))
        return *done;
    try {
        return render(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brindle: render: %s\n", error.what());
        return kExitFailure;
    }
}

} // namespace brindle::cli
