#include "tools/brindle/RenderVerb.h"

#include "engine/EngineParamTable.h"
#include "tools/brindle/AudioFile.h"
#include "tools/brindle/MidiStep.h"
#include "tools/brindle/PluginHost.h"
#include "tools/brindle/PresetSteps.h"
#include "tools/brindle/SettingOptions.h"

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

namespace {

constexpr double kDefaultDemoSeconds = 8.0;
constexpr double kMaxTailSeconds = 30.0;
constexpr double kSilenceSeconds = 0.1;
constexpr float kSilenceLevel = 1e-5f; // -100 dB

const TOption kTailOption = {.Name = "--tail",
                             .Value = "SECONDS",
                             .Help =
                                 "render exactly this much tail; default: until the output has\n"
                                 "been silent for 100 ms, at most --max-tail",
                             .Numeric = true,
                             .Max = 3600,
                             .Needs = "seconds, 0 to 3600"};
const TOption kMaxTailOption = {.Name = "--max-tail",
                                .Value = "SECONDS",
                                .Help = "longest tail when --tail is not given (default 30)",
                                .Numeric = true,
                                .Max = 3600,
                                .Needs = "seconds, 0 to 3600"};
const TOption kTempoOption = {.Name = "--tempo",
                              .Value = "BPM",
                              .Help = "tempo the host reports (default 120)",
                              .Numeric = true,
                              .Min = 1e-3,
                              .Max = 999,
                              .Needs = "beats per minute above 0"};
const TOption kDemoSecondsOption = {.Name = "--demo-seconds",
                                    .Value = "S",
                                    .Help =
                                        "length of the demo loop when IN is not given (default 8)",
                                    .Numeric = true,
                                    .Min = 1e-3,
                                    .Max = 600,
                                    .Needs = "seconds, up to 600"};
const TOption kForceOption = {.Name = "--force",
                              .Help = "let the demo form (OUT only) replace an existing file"};
const TOption kFloatOption = {.Name = "--float",
                              .Help = "32-bit float output (the default; FLAC 24-bit)"};
const TOption kPcm24Option = {.Name = "--pcm24", .Help = "24-bit integer output"};
const TOption kPcm16Option = {.Name = "--pcm16", .Help = "16-bit integer output"};

const TOption* const kFormatOptions[] = {&kFloatOption, &kPcm24Option, &kPcm16Option};

// The render options, in the order the help lists them. A step's options go here too.
const TOption* const kRenderOptions[] = {
    &kPluginOption, &kBlockSizeOption, &kHostVersionOption, &kTailOption,        &kMaxTailOption,
    &kSetOption,    &kSetNormOption,   &kTempoOption,       &kDemoSecondsOption, &kForceOption,
    &kFloatOption,  &kPcm24Option,     &kPcm16Option,       &kProgramOption,     &kFxbOption,
    &kFxpOption,    &kSaveFxpOption,   &kMidiOption,        &kCcOption,          &kMapOption,
};

// The demo chain: effects on, five units with audible settings, output at unity.
const char* const kDemoChain[][2] = {
    {"Volume", "127"},       {"FxPower", "On"},         {"Reverb On", "On"},
    {"Reverb Mix", "60"},    {"Reverb Time", "800"},    {"ChrsOn", "On"},
    {"ChrsMix", "80"},       {"DlyOn", "On"},           {"DlyMix", "50"},
    {"DlyLFBK", "60"},       {"DlyRFBK", "60"},         {"PhsOn", "On"},
    {"PhsMix", "60"},        {"EQ Power Switch", "On"}, {"EQ Left-Low", "150"},
    {"EQ Right-Low", "150"},
};

void ApplyDemoChain(TRenderJob& job) {
    if (job.Demo && job.Params.IsBrindle() && !ChoosesPreset(job.Line))
        for (const auto& [name, value] : kDemoChain)
            ApplySetting(job.Params, std::string(name) + "=" + value, false);
}

// --set and --set-norm, in the order given.
void ApplySettingOptions(TRenderJob& job) {
    ApplySettings(job.Line, job.Params);
}

// Brindle's units make no sound while "FxPower" is off: say so when one is switched on.
void WarnUnitsWithoutPower(TRenderJob& job) {
    if (!job.Params.IsBrindle())
        return;
    int power = -1;
    std::string on;
    for (int number = 0; number < kEngineParamCount; ++number) {
        const TEngineParamDesc& row = param_table::kEngineParams[std::size_t(number)];
        const int index = PluginIndexOf(number);
        if (row.Target == TParamTarget::FxPower)
            power = index;
        else if (row.Target == TParamTarget::SetEnabled && job.Params.RealValue(index) >= 0.5)
            on += (on.empty() ? "\"" : ", \"") + job.Params.Entry(index).Name + "\"";
    }
    if (power >= 0 && !on.empty() && job.Params.RealValue(power) < 0.5)
        job.Warn("\"" + job.Params.Entry(power).Name + "\" is Off, so the units switched on (" +
                 on + ") change nothing; add --set " + job.Params.Entry(power).Name + "=On");
}

// The steps around the core, in the order they prepare.
const TRenderStep kRenderSteps[] = {
    {LoadPresets, nullptr}, {ApplyDemoChain, nullptr},        {ApplySettingOptions, nullptr},
    {SavePreset, nullptr},  {WarnUnitsWithoutPower, nullptr}, {PrepareMidi, nullptr},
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

// Why writing Output would lose a file the user did not ask to replace; empty when it would
// not. The input is never overwritten (also not through a link), and the demo form, whose one
// file name is easily an input given without its output, replaces nothing without --force.
std::string FileAtRisk(const std::string& input, const std::string& output, bool force) {
    std::error_code error;
    if (!input.empty() && std::filesystem::equivalent(input, output, error))
        return output + " is the input file" + (input == output ? "" : " " + input) +
               "; give another output file name";
    if (input.empty() && !force && std::filesystem::exists(output, error))
        return output +
               " exists; with one file name render writes the demo loop there (to "
               "render a file give IN and OUT, to replace " +
               output + " add --force)";
    return "";
}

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
    if (const std::string risk = FileAtRisk(inputPath, outputPath, line.Has(kForceOption));
        !risk.empty()) {
        Report(kRenderVerb, risk);
        return kExitFailure;
    }
    const std::optional<double> tail = line.Number(kTailOption);
    const double tailCap = tail ? *tail : line.Number(kMaxTailOption).value_or(kMaxTailSeconds);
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
    TParamCatalog params(host);
    TRenderJob job{line, host, params, inputPath.empty(), input.SampleRate, inputFrames, {}};
    if (!job.Demo && inputFrames == 0)
        job.Warn(inputPath + " holds no audio frames; the output is only the plug-in's tail");
    for (const TRenderStep& step : kRenderSteps)
        if (step.Prepare)
            step.Prepare(job);

    const int block = hostOptions.BlockSize;
    const long long maxTail = (long long)(std::llround(tailCap * input.SampleRate));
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
    if (!tail && position - inputFrames >= maxTail && silentRun < silenceNeeded)
        job.Warn("the tail was cut at its " + FormatReal(tailCap) +
                 " s cap while still sounding; give --max-tail or --tail SECONDS for a longer "
                 "one");
    if (peak > 1.0f) {
        char level[32];
        std::snprintf(level, sizeof level, "%+.1f dBFS", 20.0 * std::log10(peak));
        job.Warn(std::string("the output peaks at ") + level + ", above full scale (" +
                 (sampleFormat == SampleFormat::Float32 ? "kept in the float file, clipped by "
                                                          "most players"
                                                        : "clipped in the integer file") +
                 "); lower \"Volume\" or the units' gains");
    }
    return kExitSuccess;
}

} // namespace

void TRenderJob::Warn(const std::string& Message) const {
    Report(kRenderVerb, "warning: " + Message);
}

const TVerb kRenderVerb = {
    "render",
    "render [OPTIONS] [IN] OUT",
    "run an audio file (or the built-in demo) through the plug-in",
    "Loads the plug-in as a host does, sets the file's sample rate, runs IN through it in host "
    "blocks, lets the tail ring out and writes OUT (format from the extension: .wav .aiff "
    ".flac .ogg). Without IN it renders a generated stereo demo loop through a chain of "
    "reverb, chorus, delay, phaser and EQ. Parameters are set by name or index, in real units "
    "or the display's words with --set (\"Reverb Time=900\", \"Reverb Mode=Big1\", "
    "\"Reverb Mix=50%\") or normalised with --set-norm 23=0.5; `brindle params` lists them. "
    "The output file appears only when it is complete; it never replaces IN, and with OUT "
    "alone (the demo) it replaces no existing file unless --force is given. Warnings on stderr "
    "tell about a result that would surprise: units switched on while \"FxPower\" is off, an "
    "input without frames, a tail cut at its cap, an output above full scale. The sound can "
    "come from a program (--program, by number or name), a bank (--fxb) or a preset (--fxp) "
    "instead of the demo chain, and --save-fxp keeps the sound that was set up as a preset. A "
    "bank restores the program it was saved with (bank list marks it with *), so --fxb renders "
    "that program unless --program names another. MIDI reaches the "
    "plug-in as a host sends it, through effProcessEvents before each block: the events of a "
    "standard MIDI file with --midi, single controllers with --cc 1:7=64@2.5 (channel 1, "
    "controller 7, value 64, at 2.5 s), after a controller map loaded with --map.",
    kRenderOptions,
    1,
    2,
    RunRender,
};

} // namespace brindle::cli
