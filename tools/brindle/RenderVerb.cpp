#include "tools/brindle/RenderVerb.h"

#include "engine/EngineParamTable.h"
#include "tools/brindle/AudioFile.h"
#include "tools/brindle/PluginHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace brindle::cli {

namespace {

constexpr double kDefaultDemoSeconds = 8.0;
constexpr double kMaxTailSeconds = 30.0;
constexpr double kSilenceSeconds = 0.1;
constexpr float kSilenceLevel = 1e-5f; // -100 dB

bool IsAssignment(std::string_view text) {
    return text.find('=') != std::string_view::npos;
}

const TOption kTailOption = {"--tail",
                             "SECONDS",
                             "render exactly this much tail; default: until the output has\n"
                             "been silent for 100 ms, at most 30 s",
                             true,
                             0,
                             3600,
                             false,
                             "seconds, 0 to 3600"};
const TOption kSetOption = {"--set",
                            "NAME=VALUE",
                            "set a parameter (name or index) in its real units; repeatable",
                            false,
                            0,
                            0,
                            false,
                            "NAME=VALUE",
                            IsAssignment};
const TOption kSetNormOption = {"--set-norm",
                                "NAME=V",
                                "set a parameter (name or index) normalised, 0..1; repeatable",
                                false,
                                0,
                                0,
                                false,
                                "NAME=VALUE",
                                IsAssignment};
const TOption kTempoOption = {"--tempo",
                              "BPM",
                              "tempo the host reports (default 120)",
                              true,
                              1e-3,
                              999,
                              false,
                              "beats per minute above 0"};
const TOption kDemoSecondsOption = {"--demo-seconds",
                                    "S",
                                    "length of the demo loop when IN is not given (default 8)",
                                    true,
                                    1e-3,
                                    600,
                                    false,
                                    "seconds, up to 600"};
const TOption kFloatOption = {"--float", nullptr, "32-bit float output (the default; FLAC 24-bit)"};
const TOption kPcm24Option = {"--pcm24", nullptr, "24-bit integer output"};
const TOption kPcm16Option = {"--pcm16", nullptr, "16-bit integer output"};

const TOption* const kFormatOptions[] = {&kFloatOption, &kPcm24Option, &kPcm16Option};

// The render options, in the order the help lists them. A step's options go here too.
const TOption* const kRenderOptions[] = {
    &kPluginOption, &kBlockSizeOption, &kHostVersionOption, &kTailOption,
    &kSetOption,    &kSetNormOption,   &kTempoOption,       &kDemoSecondsOption,
    &kFloatOption,  &kPcm24Option,     &kPcm16Option,
};

struct TSetting {
    std::string Name;
    std::string Value;
    bool Normalized;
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

// Plug-in index of a parameter given by name or by index.
int findParameter(TPluginHost& host, const std::string& name) {
    const int count = host.Effect().numParams;
    double n = 0.0;
    if (ParseNumber(name, n) && n == std::floor(n)) {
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
    if (!ParseNumber(setting.Value, value))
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

void ApplyDemoChain(TRenderJob& job) {
    if (job.Demo)
        for (const TSetting& setting : kDemoChain)
            applySetting(job.Host, setting, job.IsBrindle);
}

TSetting SplitSetting(const std::string& text, bool normalized) {
    const std::size_t eq = text.rfind('=');
    return {text.substr(0, eq), text.substr(eq + 1), normalized};
}

// --set and --set-norm, in the order given.
void ApplySettings(TRenderJob& job) {
    for (const std::string& text : job.Line.All(kSetOption))
        applySetting(job.Host, SplitSetting(text, false), job.IsBrindle);
    for (const std::string& text : job.Line.All(kSetNormOption))
        applySetting(job.Host, SplitSetting(text, true), job.IsBrindle);
}

// The steps around the core, in the order they prepare.
const TRenderStep kRenderSteps[] = {
    {ApplyDemoChain, nullptr},
    {ApplySettings, nullptr},
};

class TProgress {
public:
    explicit TProgress(bool enabled) : Enabled(enabled) {}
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

int RunRender(const TCommandLine& line) {
    const std::string inputPath = line.Arguments.size() == 2 ? line.Arguments[0] : "";
    const std::string outputPath = line.Arguments.back();
    if (!IsKnownAudioExtension(outputPath)) {
        std::fprintf(stderr,
                     "brindle: render: %s: unknown output format (use .wav, .aiff, .flac or "
                     ".ogg)\nTry 'brindle help render'.\n",
                     outputPath.c_str());
        return kExitUsage;
    }
    const std::optional<double> tail = line.Number(kTailOption);
    const TOption* format = line.Last(kFormatOptions);
    const SampleFormat sampleFormat = format == &kPcm24Option   ? SampleFormat::Pcm24
                                      : format == &kPcm16Option ? SampleFormat::Pcm16
                                                                : SampleFormat::Float32;

    AudioData input =
        inputPath.empty()
            ? MakeDemoLoop(44100, line.Number(kDemoSecondsOption).value_or(kDefaultDemoSeconds))
            : ReadAudioFile(inputPath);
    const long long inputFrames = input.Frames();
    THostOptions hostOptions = line.Host();
    hostOptions.SampleRate = float(input.SampleRate);
    const std::string pluginPath = line.PluginPath();
    TPluginHost host(pluginPath, hostOptions);
    if (host.Effect().numOutputs < 2)
        throw THostError(pluginPath + ": the plug-in has fewer than two outputs");
    host.TimeInfo().tempo = line.Number(kTempoOption).value_or(120.0);
    host.Open();
    host.StartSession();
    TRenderJob job{line,
                   host,
                   host.Effect().uniqueID == vst::FourCC('B', 'R', 'D', 'L'),
                   inputPath.empty(),
                   input.SampleRate,
                   inputFrames,
                   {}};
    for (const TRenderStep& step : kRenderSteps)
        if (step.Prepare)
            step.Prepare(job);

    const int block = hostOptions.BlockSize;
    const long long maxTail =
        (long long)(std::llround((tail ? *tail : kMaxTailSeconds) * input.SampleRate));
    const long long silenceNeeded = (long long)(kSilenceSeconds * input.SampleRate);
    const std::size_t frames = std::size_t(block);
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    AudioData output;
    output.SampleRate = input.SampleRate;
    output.Channels = 2;
    output.Interleaved.reserve(std::size_t(inputFrames + maxTail) * 2);

    TProgress progress(isatty(fileno(stderr)) != 0);
    const auto start = std::chrono::steady_clock::now();
    long long position = 0, silentRun = 0;
    float peak = 0.0f;
    while (true) {
        const long long tailDone = std::max(0LL, position - inputFrames);
        if (position >= inputFrames) {
            if (tailDone >= maxTail)
                break;
            if (!tail && silentRun >= silenceNeeded)
                break;
        }
        const int n = int(std::min<long long>(block, position < inputFrames ? inputFrames - position
                                                                            : maxTail - tailDone));
        for (int i = 0; i < n; ++i) {
            const long long frame = position + i;
            const bool inside = frame < inputFrames;
            const std::size_t base = std::size_t(frame) * std::size_t(input.Channels);
            inL[std::size_t(i)] = inside ? input.Interleaved[base] : 0.0f;
            inR[std::size_t(i)] =
                inside ? input.Interleaved[base + (input.Channels > 1 ? 1 : 0)] : 0.0f;
        }
        for (const auto& hook : job.BeforeBlock)
            hook(position, n);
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
        progress.Show(double(position), double(inputFrames + (tail ? maxTail : 0)));
    }
    progress.Finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const TRenderStep& step : kRenderSteps)
        if (step.Finish)
            step.Finish(job);
    host.StopSession();

    for (float sample : output.Interleaved)
        if (!std::isfinite(sample))
            throw std::runtime_error("the plug-in produced a sample that is not a number");
    WriteAudioFile(outputPath, output, sampleFormat);
    const double audioSeconds = double(output.Frames()) / output.SampleRate;
    std::printf("rendered %lld frames (%.2f s, %lld of tail) at %d Hz to %s: peak %.1f dBFS, "
                "%.1fx realtime\n",
                output.Frames(), audioSeconds, output.Frames() - inputFrames, output.SampleRate,
                outputPath.c_str(), peak > 0 ? 20.0 * std::log10(peak) : -INFINITY,
                seconds > 0 ? audioSeconds / seconds : 0.0);
    return 0;
}

} // namespace

const TVerb kRenderVerb = {
    "render",
    "render [OPTIONS] [IN] OUT",
    "run an audio file (or the built-in demo) through the plug-in",
    "Loads the plug-in as a host does, sets the file's sample rate, runs IN through it in host "
    "blocks, lets the tail ring out and writes OUT (format from the extension: .wav .aiff "
    ".flac .ogg). Without IN it renders a generated stereo demo loop through a chain of "
    "reverb, chorus, delay, phaser and EQ. Parameters are set by name or index, in real units "
    "with --set \"Reverb Time=900\" or normalised with --set-norm 23=0.5. The output file "
    "appears only when it is complete.",
    kRenderOptions,
    1,
    2,
    RunRender,
};

} // namespace brindle::cli
